#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/maintenance_counter_sample.hpp"

namespace tintwell::store {

// Builds the stored text of the counter-sample list: the compact JSON array of the samples'
// own JSON texts. A new reading changes one or two samples of a long list, so the text of
// every sample is kept from the last build and only the samples not seen then are encoded.
// The text is the same, byte for byte, as encoding the whole list afresh.
class CounterSamplesText {
 public:
  // Nothing when a sample holds a value that could not be read back the same (a number that
  // is not finite), as for the whole list.
  std::optional<std::string> text(const std::vector<MaintenanceCounterSample>& samples);

  // How many samples the last build had to encode; the others came from the kept texts.
  std::size_t lastEncodedCount() const { return lastEncoded_; }

 private:
  std::vector<MaintenanceCounterSample> samples_;
  std::vector<std::optional<std::string>> texts_;
  std::size_t lastEncoded_ = 0;
};

}  // namespace tintwell::store
