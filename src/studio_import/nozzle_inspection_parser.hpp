#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/uuid.hpp"
#include "history/completed_job_record.hpp"
#include "printer/job_event.hpp"

namespace tintwell {

// The nozzle checks that Studio recorded in one log: the records (upserted as they were
// made) and the activity events, in line order, with ids from `newID`.
struct NozzleCheckParseResult {
  std::vector<CompletedJobRecord> jobs;
  std::vector<JobEvent> events;
  bool operator==(const NozzleCheckParseResult&) const = default;
};

NozzleCheckParseResult parseNozzleChecks(std::string_view log,
                                         const UUIDSource& newID = UUID::random);

// The text after the first `marker` of the line up to the first terminator (or the end);
// nothing when the marker is missing or that text is empty.
std::optional<std::string_view> fieldAfter(std::string_view marker, std::string_view line,
                                           std::string_view terminators);

// "Head n" for a "head: n" above 0 on the line, else "Print head inspection".
std::string headInspectionDetail(std::string_view line);

}  // namespace tintwell
