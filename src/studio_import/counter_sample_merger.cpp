#include "studio_import/counter_sample_merger.hpp"

#include <algorithm>
#include <iterator>

#include "history/time_window.hpp"

namespace tintwell {

void CounterSampleMerger::merge(const MaintenanceCounterSample& sample) {
  const auto byDate = [](const MaintenanceCounterSample& x, Instant d) { return x.date < d; };
  const auto dateBelow = [](Instant d, const MaintenanceCounterSample& x) { return d < x.date; };
  const Instant date = sample.date;
  if (!list_.empty() && collapseIntoNewest(list_.back(), sample)) return;
  // The first sample from the start that lies within 5 s: in date order, the first one after
  // those 5 s or more before.
  const auto close = std::partition_point(list_.begin(), list_.end(), [&](const auto& x) {
    return x.date < date && !closerThan(x.date, date, kCounterSampleReplaceWindow);
  });
  if (close != list_.end() && closerThan(close->date, date, kCounterSampleReplaceWindow)) {
    // Replaced, then put where a stable sort by date puts it: after the earlier dates, and
    // among equal dates where it stood.
    const auto at = static_cast<std::size_t>(close - list_.begin());
    list_.erase(close);
    const auto lo = static_cast<std::size_t>(
        std::lower_bound(list_.begin(), list_.end(), date, byDate) - list_.begin());
    const auto hi = static_cast<std::size_t>(
        std::upper_bound(list_.begin(), list_.end(), date, dateBelow) - list_.begin());
    list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(std::clamp(at, lo, hi)), sample);
    return;
  }
  list_.insert(std::upper_bound(list_.begin(), list_.end(), date, dateBelow), sample);
  while (list_.size() > kMaxCounterSamples) list_.pop_front();
}

std::vector<MaintenanceCounterSample> CounterSampleMerger::finish() && {
  return std::vector<MaintenanceCounterSample>(std::make_move_iterator(list_.begin()),
                                               std::make_move_iterator(list_.end()));
}

}  // namespace tintwell
