#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/instant.hpp"
#include "base/uuid.hpp"
#include "history/completed_job_record.hpp"
#include "printer/job_event.hpp"

namespace tintwell {

struct NozzleCheckOutcome {
  std::optional<CompletedJobRecord> record;
  std::optional<JobEvent> event;
  bool operator==(const NozzleCheckOutcome&) const = default;
};

// Folds the printer's nozzle-check actions ("start", "finish", "cancel", "pause", "resume")
// into activity events and one history record per check: passes that follow within 30 s of
// the last finish belong to the same check and share its record id. All times come from the
// caller (the clock for the live printer, log time stamps for the Studio import).
struct NozzleCheckTracker {
  std::optional<Instant> currentStart;  // start of the check, kept between passes
  std::optional<Instant> lastFinish;    // end of the last pass while the check may go on
  std::optional<Instant> passStart;
  std::int64_t pass = 0;
  bool isRunning = false;

  // Actions are compared exactly; unknown ones change nothing. New events take their ids
  // from `newID`.
  NozzleCheckOutcome handle(std::string_view action, Instant at,
                            const UUIDSource& newID = UUID::random);

  bool operator==(const NozzleCheckTracker&) const = default;
};

// "Nozzle check cleaning" for the pass that is running, or nothing when none is.
std::optional<JobEvent> nozzleCleaningEvent(const NozzleCheckTracker& tracker, Instant at,
                                            const UUIDSource& newID = UUID::random);

}  // namespace tintwell
