#pragma once

#include <deque>
#include <vector>

#include "history/maintenance_counter_sample.hpp"

namespace tintwell {

// Counter samples merged one at a time, each exactly as mergeCounterSamples would merge it on
// its own into the list so far, without sorting the whole list for every sample: a log holds
// thousands of maintenance lines, and the list up to 4000 samples.
class CounterSampleMerger {
 public:
  void merge(const MaintenanceCounterSample& sample);
  std::vector<MaintenanceCounterSample> finish() &&;

 private:
  std::deque<MaintenanceCounterSample> list_;  // in date order, as after every merge
};

}  // namespace tintwell
