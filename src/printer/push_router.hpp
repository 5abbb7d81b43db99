#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "base/json_value.hpp"
#include "base/uuid.hpp"
#include "history/completed_job_record.hpp"
#include "printer/job_event.hpp"
#include "printer/nozzle_check_tracker.hpp"
#include "printer/printer_state_machine.hpp"

namespace tintwell {

// What routing the printer's pushes asks of the printer session that owns it.
class PushEffects {
 public:
  virtual Instant now() const = 0;
  virtual void yieldSnapshot() = 0;
  virtual void yieldJobEvent(JobEvent event) = 0;
  virtual void yieldCompletedJobs(std::vector<CompletedJobRecord> records) = 0;
  // Replaces any pending delayed "Job paused" by a new one; when its delay has passed
  // uncancelled, the owner calls `PushRouter::emitPausedEvent` with the same task id.
  virtual void schedulePausedEvent(std::string taskID) = 0;
  // Drops the pending delayed "Job paused", if any: it must not fire afterwards, even when its
  // delay has already run out.
  virtual void cancelPausedEvent() = 0;
  // A full refresh at the poll loop's next step.
  virtual void requestFullRefresh() = 0;

 protected:
  ~PushEffects() = default;
};

// What the job process events remember between pushes; it lives as long as the session,
// across restarts and reconnects.
struct JobProcessState {
  // A "Job paused" went out and no start, finish, cancel or resume has followed yet.
  bool userPaused = false;
  NozzleCheckTracker nozzleChecks;

  bool operator==(const JobProcessState&) const = default;
};

// Routes what the printer pushes on its own ("REPORT", "NOTIFY", "NOTIFY-RECORD") to the
// state machine's appliers, to the job process events and to the nozzle-check tracker, and
// hands the resulting events to its owner in the order they arise. Bad input of any shape is
// ignored entry by entry; nothing here throws.
//
// Made per message on the session's link thread; it keeps nothing itself.
class PushRouter {
 public:
  PushRouter(PrinterStateMachine& machine, JobProcessState& jobs, PushEffects& effects,
             const UUIDSource& newEventID);

  // One message that is not a response.
  void handlePush(const JSONValue& message);
  // One entry of a report: an endpoint path and its new state.
  void applyReport(std::string_view url, const JSONValue& value);
  // One element of a notification array.
  void applyNotification(const JSONValue& notification);
  // A step of a print job: "start", "finish", "cancel", "pause", "resume" (exact); `taskID`
  // may be empty.
  void handleProcessAction(std::string_view action, const std::string& taskID);
  // A step of a nozzle check, which the printer reports under its own task id.
  void handleNozzleCheckProcess(std::string_view action);
  // The delayed "Job paused" of `taskID` is due.
  void emitPausedEvent(const std::string& taskID);

 private:
  void applyJobProcess(const JSONValue& content);
  JobEvent makeEvent(std::string title, std::string detail, const std::string& taskID) const;
  CompletedJobRecord endedJobRecord(const std::string& taskID, std::string status) const;

  PrinterStateMachine& machine_;
  JobProcessState& jobs_;
  PushEffects& effects_;
  const UUIDSource& newEventID_;
};

}  // namespace tintwell
