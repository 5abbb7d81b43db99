/*
 * Derives waste tank changes from alarms and presence samples in two steps. events turns both
 * inputs into one unsorted list, and changes sorts that list and runs it through a small state
 * machine that reports a change once full, removed and installed have followed in that order.
 */
#include "history/waste_tank_change_detector.hpp"

#include <algorithm>

#include "base/unicode_text.hpp"

namespace tintwell::WasteTankChangeDetector {

std::vector<Event> events(const std::vector<AlarmRecord>& alarms,
                          const std::vector<PresenceSample>& presence) {
  std::vector<Event> out;
  for (const auto& alarm : alarms) {
    std::string code = trimmed(alarm.code);
    if (code == "5027") {
      out.push_back({Event::Kind::full, alarm.date});
    } else if (code == "5028") {
      out.push_back({Event::Kind::removed, alarm.date});
    }
  }
  std::vector<PresenceSample> samples = presence;
  std::stable_sort(
      samples.begin(), samples.end(),
      [](const PresenceSample& a, const PresenceSample& b) { return a.date < b.date; });
  // Starts at 1 because an installation needs a sample before it; a first sample with the tank
  // present proves no change.
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (!samples[i - 1].present && samples[i].present) {
      out.push_back({Event::Kind::installed, samples[i].date});
    }
  }
  return out;
}

std::vector<CartridgeChangeRecord> changes(const std::vector<Event>& events) {
  std::vector<Event> ordered = events;
  std::stable_sort(ordered.begin(), ordered.end(), [](const Event& a, const Event& b) {
    if (a.date != b.date) return a.date < b.date;
    return a.kind < b.kind;
  });
  std::vector<CartridgeChangeRecord> found;
  bool sawFull = false;
  bool sawRemoved = false;
  for (const Event& e : ordered) {
    switch (e.kind) {
      case Event::Kind::full:
        sawFull = true;
        break;
      case Event::Kind::removed:
        // A removal before any full alarm is ignored.
        if (sawFull) sawRemoved = true;
        break;
      case Event::Kind::installed:
        if (sawFull && sawRemoved) {
          found.push_back(wasteTankChangeRecord(e.date));
          // Both flags start over, so the next record needs a new full alarm and removal.
          sawFull = sawRemoved = false;
        }
        break;
    }
  }
  return found;
}

}  // namespace tintwell::WasteTankChangeDetector
