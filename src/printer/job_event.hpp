#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/instant.hpp"
#include "base/json_coding.hpp"
#include "base/uuid.hpp"
#include "printer/printer_snapshot.hpp"

namespace tintwell {

enum class EventKind { job, alert };
std::string_view rawValue(EventKind kind);
std::optional<EventKind> eventKindFromRawValue(std::string_view text);

// One entry of the activity feed: a job started, finished or failed, a nozzle check, ...
struct JobEvent {
  UUID id;
  Instant date{};
  std::string title;   // "Job failed"
  std::string detail;  // the job name, or a task id, " · " and more
  EventKind kind = EventKind::job;
  std::optional<std::string> taskID;

  // Puts the job's name in place of its task id in `detail` ("T42 · Started" becomes
  // "Mug · Started"), filling in `taskID` when it was missing. True when `detail` changed.
  bool applyJobName(const JobNames& jobNames);

  // "id", "date", "title" and "detail" are required; a missing "kind" is `alert` for the
  // title "Alarm" and `job` otherwise; another kind text fails.
  static JobEvent fromJSON(const JSONValue& json, DateCoding coding);
  JSONValue toJSON(DateCoding coding) const;

  bool operator==(const JobEvent&) const = default;
};

}  // namespace tintwell
