/*
 * Builds ready-made history records and printer alarms, so that a test states only the fields that
 * matter to it. Text is moved into the returned record and nothing is kept between calls. Dates
 * come from activityTime, which fixes the year and month, so the order of records depends on day
 * and clock time alone.
 */
#pragma once

// Events, alarms and cartridge changes for the Activity tab's tests and screenshots.

#include <string>
#include <utility>

#include "base/local_date.hpp"
#include "base/uuid.hpp"
#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"
#include "printer/job_event.hpp"
#include "printer/printer_snapshot.hpp"

namespace tintwell::views::history_fixtures {

inline Instant activityTime(int day, int hour, int minute, int second = 0) {
  // The result is dereferenced unchecked, so the arguments must name a real local time in that
  // month.
  return *instantFromLocal(LocalDate{2026, 3, day}, hour, minute, second);
}

inline UUID uuid(std::string_view text) {
  // The text must parse as a UUID, unlike the free-form ids of alarms and cartridge changes.
  return *UUID::fromString(text);
}

inline JobEvent jobEvent(std::string_view id, Instant date, std::string title,
                         std::string detail = {}, EventKind kind = EventKind::job) {
  JobEvent event;
  event.id = uuid(id);
  event.date = date;
  event.title = std::move(title);
  event.detail = std::move(detail);
  event.kind = kind;
  return event;
}

inline AlarmRecord alarm(std::string id, Instant date, std::string code, std::string level,
                         std::string message) {
  AlarmRecord record;
  record.id = std::move(id);
  record.date = date;
  record.code = std::move(code);
  record.level = std::move(level);
  record.message = std::move(message);
  return record;
}

inline CartridgeChangeRecord change(std::string id, Instant date, std::string displayName,
                                    std::string oldSerial, std::string newSerial) {
  CartridgeChangeRecord record;
  record.id = std::move(id);
  record.date = date;
  record.displayName = std::move(displayName);
  // Stays the same whatever displayName says, so a record for "Magenta" would carry this key too.
  record.colorKey = "UV-C";
  record.oldSerial = std::move(oldSerial);
  record.newSerial = std::move(newSerial);
  return record;
}

inline PrinterAlarm activeAlarm(std::string code, std::string level, std::string message) {
  return PrinterAlarm{std::move(code), std::move(level), std::move(message)};
}

}  // namespace tintwell::views::history_fixtures
