#pragma once
#include <vector>

#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"

namespace tintwell::WasteTankChangeDetector {

struct Event {
  // The order of the kinds breaks ties between events of one instant.
  enum class Kind { full, removed, installed };
  Kind kind = Kind::full;
  Instant date{};
  friend bool operator==(const Event&, const Event&) = default;
};

// Whether the waste tank was in place at an instant.
struct PresenceSample {
  Instant date{};
  bool present = false;
  friend bool operator==(const PresenceSample&, const PresenceSample&) = default;
};

// The full and removed events of the alarms (in alarm order), then an installed event for
// each sample that finds the tank in place after one that did not (in date order).
std::vector<Event> events(const std::vector<AlarmRecord>& alarms,
                          const std::vector<PresenceSample>& presence);

// One record for each full, then removed, then installed sequence; oldest first.
std::vector<CartridgeChangeRecord> changes(const std::vector<Event>& events);

}  // namespace tintwell::WasteTankChangeDetector
