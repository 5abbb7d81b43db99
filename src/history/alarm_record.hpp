#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "base/json_coding.hpp"
#include "base/json_value.hpp"

namespace tintwell {

// One occurrence of a printer alarm, seen live or read from a Studio log.
struct AlarmRecord {
  std::string id;
  Instant date{};
  std::string code;
  std::string level;
  std::string message;
  std::string title;

  // A record whose id follows the id rule (code, message and local time stamp).
  static AlarmRecord make(Instant date, std::string code, std::string level, std::string message,
                          std::string title = {});

  // The stored form; reading fails with JSONDecodingError when a required key is missing or
  // holds the wrong kind of value. A missing id, or one without a "T", is rebuilt.
  static AlarmRecord fromJSON(const JSONValue& json, DateCoding coding);
  JSONValue toJSON(DateCoding coding) const;

  friend bool operator==(const AlarmRecord&, const AlarmRecord&) = default;
};

struct AlarmUpsertStats {
  std::int64_t added = 0;
  std::int64_t updated = 0;
  friend bool operator==(const AlarmUpsertStats&, const AlarmUpsertStats&) = default;
};

// The printer's alarm codes with their English messages.
const std::map<std::string, std::string, std::less<>>& alarmMessages();
// Looks the code up after trimming white space and line breaks.
std::optional<std::string> alarmMessage(std::string_view code);

// "yyyy-MM-dd'T'HH:mm:ss.SSS" in the current time zone; the fraction is cut, not rounded.
std::string alarmTimestampString(Instant date);
std::string alarmId(std::string_view code, std::string_view message, Instant date);

std::string alarmDisplayTitle(std::string_view code, std::string_view message,
                              std::optional<std::string_view> title);
std::string alarmSummaryLine(std::string_view code, std::string_view level,
                             std::string_view message, std::optional<std::string_view> title);

// Newest first; equal dates by id, greater first.
bool alarmSortsBefore(const AlarmRecord& a, const AlarmRecord& b);
void sortAlarms(std::vector<AlarmRecord>& list);

// Where upsertAlarm merges the record into the list: the stored record with its id, else the
// first of its code dated within 3 s of it; nothing when it would be appended.
std::optional<std::size_t> matchingAlarm(const AlarmRecord& incoming,
                                         const std::vector<AlarmRecord>& list);
// True when the record was appended, false when it was merged into a stored one.
bool upsertAlarm(const AlarmRecord& incoming, std::vector<AlarmRecord>& list);
AlarmUpsertStats upsertAlarms(const std::vector<AlarmRecord>& incoming,
                              std::vector<AlarmRecord>& list);

}  // namespace tintwell
