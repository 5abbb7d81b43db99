#pragma once

// The records that single Studio log lines and objects carry. None of these fails: what
// cannot be read is left out. The line's time stamp may be passed in when the caller has
// read it already; otherwise each reads it itself.

#include <optional>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "history/alarm_record.hpp"
#include "history/cartridge_serial_diff.hpp"
#include "history/completed_job_record.hpp"
#include "history/waste_tank_change_detector.hpp"

namespace tintwell {

// Ink cartridges (an object with a serial and a colour) and moisturizing-fluid bottles (a
// serial and an index, in an object with "full_ml" or on a "moisturizing" line), one per
// innermost object; dated at the distant past when the line has no time stamp.
std::vector<CartridgeSerialDiff::Observation> parseCartridgeObservations(std::string_view line);
std::vector<CartridgeSerialDiff::Observation> parseCartridgeObservations(
    std::string_view line, std::optional<Instant> stamp);

// Every "waste: {... exist: true|false" of a dated line (any letter case).
std::vector<WasteTankChangeDetector::PresenceSample> parseWasteTankEvents(std::string_view line);
std::vector<WasteTankChangeDetector::PresenceSample> parseWasteTankEvents(
    std::string_view line, std::optional<Instant> stamp);

// The sum of the "remain_ml" values above zero of an "inkRoad" line; nothing without one.
std::optional<double> parseRemainMl(std::string_view line);

// The job of one task object with an id and a terminal status.
std::optional<CompletedJobRecord> parseJobRecord(std::string_view object);

// The JSON text of an "Alarm info:" line: a quoted argument followed by true, in single or
// double quotes, or a bare array.
std::optional<std::string_view> alarmInfoPayload(std::string_view line);

// The alarms that an "Alarm info:" line lists, dated at the line's time (or the distant past).
std::vector<AlarmRecord> parseAlarmInfoLine(std::string_view line);
std::vector<AlarmRecord> parseAlarmInfoLine(std::string_view line, std::optional<Instant> stamp);

// The alarm of an "AlarmInfo ... step:dispatch ... title:" line.
std::optional<AlarmRecord> parseDispatchAlarmLine(std::string_view line);
std::optional<AlarmRecord> parseDispatchAlarmLine(std::string_view line,
                                                  std::optional<Instant> stamp);

}  // namespace tintwell
