/*
 * Follows a nozzle check through its passes, turning each recognised action into a feed event and,
 * on finish or cancel, a history record. A start either continues the open check or begins a new
 * one, depending on the time since the last finish. A finish leaves the check open for another
 * pass, while a cancel clears it. The cleaning event only reads this state.
 */
#include "printer/nozzle_check_tracker.hpp"

#include <algorithm>

#include "base/number_text.hpp"
#include "printer/snapshot_display.hpp"

namespace tintwell {
namespace {

constexpr Microseconds sameCheckWindow = std::chrono::seconds(30);

JobEvent makeEvent(const UUIDSource& newID, Instant at, std::string title, std::string detail) {
  JobEvent event;
  event.id = newID();
  event.date = at;
  event.title = std::move(title);
  event.detail = std::move(detail);
  event.kind = EventKind::job;
  return event;
}

std::string passText(std::int64_t pass) {
  return "Pass " + formatInteger(pass);
}

}  // namespace

NozzleCheckOutcome NozzleCheckTracker::handle(std::string_view action, Instant at,
                                              const UUIDSource& newID) {
  // The record of the check so far; `keepOpen` leaves it open for another pass.
  const auto recordStep = [&](std::string status, bool keepOpen) {
    // A finish or cancel with no known start counts as starting now, which gives a processing time
    // of 0.
    const Instant start = currentStart.value_or(at);
    CompletedJobRecord record;
    // The id comes from the start of the check, so a second pass yields a record with the same id
    // and a later finish time.
    record.taskID = nozzleCheckRecordID(start);
    record.name = "Nozzle check";
    record.status = std::move(status);
    record.processingMode = "NOZZLE_CHECK";
    record.createdAt = start;
    record.finishTime = at;
    // Measured from the start of the check, pauses between passes included; a time before the
    // start gives 0.
    record.processingTime = std::max<std::int64_t>(0, roundedSeconds(at - start));
    isRunning = false;
    passStart.reset();
    if (keepOpen) {
      currentStart = start;
      lastFinish = at;
    } else {
      currentStart.reset();
      lastFinish.reset();
      pass = 0;
    }
    return record;
  };

  if (action == "start") {
    // The limit is inclusive: after a finish at 12:00:00, a start at 12:00:30 is pass 2, but one
    // at 12:00:31 opens a new check at pass 1.
    if (lastFinish && currentStart && at - *lastFinish <= sameCheckWindow) {
      ++pass;
    } else {
      currentStart = at;
      pass = 1;
    }
    lastFinish.reset();
    passStart = at;
    isRunning = true;
    return {std::nullopt, makeEvent(newID, at, "Nozzle check started", passText(pass))};
  }
  if (action == "finish") {
    std::optional<std::int64_t> duration;
    // Must be taken before recordStep, which clears passStart.
    if (passStart) duration = std::max<std::int64_t>(0, roundedSeconds(at - *passStart));
    CompletedJobRecord record = recordStep("FINISHED", true);
    // A finish without a start finds pass at 0 and is shown as pass 1.
    std::string detail = passText(std::max<std::int64_t>(pass, 1));
    if (duration && *duration != 0) detail += " \u00B7 " + formatDuration(duration);
    return {std::move(record), makeEvent(newID, at, "Nozzle check finished", std::move(detail))};
  }
  if (action == "cancel") {
    CompletedJobRecord record = recordStep("CANCELLED", false);
    return {std::move(record), makeEvent(newID, at, "Nozzle check cancelled", "Nozzle check")};
  }
  if (action == "pause" || action == "resume") {
    // Pausing leaves isRunning set, so a later resume still gets its event.
    if (!isRunning) return {};
    return {std::nullopt,
            makeEvent(newID, at, action == "pause" ? "Nozzle check paused" : "Nozzle check resumed",
                      passText(pass))};
  }
  return {};
}

std::optional<JobEvent> nozzleCleaningEvent(const NozzleCheckTracker& tracker, Instant at,
                                            const UUIDSource& newID) {
  if (!tracker.isRunning) return std::nullopt;
  return makeEvent(newID, at, "Nozzle check cleaning",
                   "Print head cleaning \u00B7 " + passText(tracker.pass));
}

}  // namespace tintwell
