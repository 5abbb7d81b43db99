/*
 * Merges new job events into a list without near duplicates. Each incoming event is checked
 * against the list as it grows, and the sort and the cut run only if something was added.
 */
#include "model/activity_events.hpp"

#include <algorithm>
#include <chrono>

namespace tintwell::model {
namespace {

constexpr auto duplicateWindow = std::chrono::seconds(5);

bool repeats(const JobEvent& incoming, const JobEvent& listed) {
  if (incoming.title != listed.title || incoming.detail != listed.detail) return false;
  // Dates are whole microseconds of a bounded range, so the difference cannot overflow.
  const auto gap = incoming.date - listed.date;
  // Both ends count: dates exactly 5 s apart still repeat, 5 s and one microsecond do not.
  return gap <= duplicateWindow && gap >= -duplicateWindow;
}

}  // namespace

void sortNewestFirst(std::vector<JobEvent>& events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const JobEvent& a, const JobEvent& b) { return a.date > b.date; });
}

int mergeEvents(const std::vector<JobEvent>& incoming, std::vector<JobEvent>& list, int limit) {
  int added = 0;
  for (const JobEvent& event : incoming) {
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&](const JobEvent& listed) { return repeats(event, listed); });
    if (known) continue;
    list.push_back(event);
    ++added;
  }
  if (added == 0) return 0;
  // Must come before the cut, which removes from the end: only in this order are the oldest events
  // the ones dropped.
  sortNewestFirst(list);
  const auto cap = static_cast<std::size_t>(std::max(limit, 0));
  if (list.size() > cap) list.resize(cap);
  return added;
}

}  // namespace tintwell::model
