/*
 * Takes one pushed message apart and turns it into calls on the state machine, the job process
 * state and the owner's effects. A report is matched entry by entry on its endpoint path, a
 * notification on its name, and a device process step then goes either to the nozzle-check tracker
 * or to the print job actions. A pause is reported in two stages: the owner holds it back and
 * later calls in again, and a shared flag remembers whether it went out. State is applied before
 * the snapshot is yielded, so the owner sees the finished result of a message.
 */
#include "printer/push_router.hpp"

#include <optional>
#include <utility>

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"
#include "printer/snapshot_display.hpp"

namespace tintwell {
namespace {

// The endpoint paths of the printer's reports.
namespace reports {
constexpr std::string_view deviceState = "/v1/platform/device/state";
constexpr std::string_view alarm = "/v1/platform/device/alarm";
constexpr std::string_view frontDoor = "/v1/project/peripheral/front_door";
constexpr std::string_view rearDoor = "/v1/project/peripheral/rear_door";
constexpr std::string_view lid = "/v1/project/peripheral/lid";
constexpr std::string_view wasteTank = "/v1/project/peripheral/waste_tank_status";
constexpr std::string_view inkTank = "/v1/project/peripheral/ink_tank_status";
constexpr std::string_view moistureTank = "/v1/project/peripheral/moisture_tank_status";
constexpr std::string_view tempHumidity = "/v1/project/peripheral/temp_humity";
constexpr std::string_view deviceInfo = "/v1/project/device/info";
constexpr std::string_view airPurifier = "/v1/project/peripheral/air_purifier_run_time";
}  // namespace reports

// The names of the printer's notifications.
namespace notifications {
constexpr std::string_view printingTaskUpdate = "/v1/project/task/printing-task-update";
constexpr std::string_view deviceProcess = "/v1/platform/device/process";
constexpr std::string_view cleanStart = "/v1/project/clean/start";
constexpr std::string_view taskListUpdate = "/v1/project/task/task-list-update";
}  // namespace notifications

// Stands between the job name and the duration in a "Job finished" detail, and is added only when
// both have text.
constexpr std::string_view separator = " \u00B7 ";

// Null stands for an absent member as well as for one that gives no string, so callers need a
// single check.
const std::string* stringMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member ? member->stringValue() : nullptr;
}

std::optional<std::int64_t> intMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member ? member->intValue() : std::nullopt;
}

std::optional<bool> boolMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member ? member->boolValue() : std::nullopt;
}

// A door report in the shape of the polled door list.
JSONValue doorList(int type, bool open) {
  JSONValue door =
      JSONValue::object({{"type", JSONValue::number(type)}, {"status", JSONValue::boolean(open)}});
  return JSONValue::object({{"doors", JSONValue::array({std::move(door)})}});
}

}  // namespace

// All four are kept as references and must outlive the router. What has to survive from one
// message to the next lives in `machine` and `jobs`, never in the router.
PushRouter::PushRouter(PrinterStateMachine& machine, JobProcessState& jobs, PushEffects& effects,
                       const UUIDSource& newEventID)
    : machine_(machine), jobs_(jobs), effects_(effects), newEventID_(newEventID) {}

void PushRouter::handlePush(const JSONValue& message) {
  const std::string* method = stringMember(message, "method");
  // A message without a method is dropped here, before anything is applied and without a snapshot.
  if (method == nullptr) return;
  const JSONValue* data = message.member("data");
  if (*method == "REPORT") {
    const JSONValue::Object* entries = data ? data->objectValue() : nullptr;
    // Data of the wrong shape also ends the handling before the snapshot, since nothing can have
    // changed.
    if (entries == nullptr) return;
    for (const auto& [url, value] : *entries) applyReport(url, value);
    // One snapshot for the whole report, after its last entry, so no half-applied report is shown.
    // It goes out even when no entry matched a known path.
    effects_.yieldSnapshot();
  } else if (*method == "NOTIFY" || *method == "NOTIFY-RECORD") {
    const JSONValue::Array* elements = data ? data->arrayValue() : nullptr;
    if (elements == nullptr) return;
    for (const JSONValue& notification : *elements) applyNotification(notification);
    effects_.yieldSnapshot();
  }
}

void PushRouter::applyReport(std::string_view url, const JSONValue& value) {
  // Read once, so whatever this entry changes carries the same time.
  const Instant now = effects_.now();
  if (url == reports::deviceState) {
    const std::string* mode = stringMember(value, "mode");
    if (mode == nullptr) return;
    // The printer cleans its heads while a job is held; that is no pause worth reporting.
    if (*mode == "Clean") effects_.cancelPausedEvent();
    machine_.applyDeviceState(*mode, now);
  } else if (url == reports::alarm) {
    machine_.applyAlarms(value, now);
  } else if (url == reports::frontDoor || url == reports::rearDoor) {
    if (const auto open = boolMember(value, "state")) {
      // The push carries only a flag, so it is rebuilt as a list with one door: a rear door report
      // with state true becomes {"doors": [{"type": 2, "status": true}]}. The front door is type
      // 1.
      machine_.applyDoors(doorList(url == reports::frontDoor ? 1 : 2, *open), now);
    }
  } else if (url == reports::lid) {
    if (const auto open = boolMember(value, "state")) {
      // The lid goes through the same applier as the doors, but as a flag of its own beside where
      // the "doors" list would be.
      machine_.applyDoors(JSONValue::object({{"lid", JSONValue::boolean(*open)}}), now);
    }
  } else if (url == reports::wasteTank) {
    machine_.applyWasteTank(value, now);
  } else if (url == reports::inkTank) {
    const auto route = intMember(value, "route");
    const auto tankID = intMember(value, "tank_id");
    // The state machine refuses numbers outside the printer's range.
    if (route && tankID) machine_.applyInkTankStatus(*route, *tankID, value, now);
  } else if (url == reports::moistureTank) {
    machine_.applyMoistureTankStatus(value, now);
  } else if (url == reports::tempHumidity) {
    machine_.applyTempHumidity(value, now);
  } else if (url == reports::deviceInfo) {
    machine_.applyDeviceInfoReport(value, now);
  } else if (url == reports::airPurifier) {
    machine_.applyAirPurifierRunTime(value, now);
  }
}

void PushRouter::applyNotification(const JSONValue& notification) {
  const std::string* nameText = stringMember(notification, "name");
  // A missing name becomes an empty text, which equals none of the names below, so the
  // notification is ignored.
  const std::string_view name = nameText ? std::string_view(*nameText) : std::string_view();
  if (name == notifications::printingTaskUpdate) {
    const JSONValue* info = notification.member("info");
    if (info == nullptr) return;
    // The state is updated first and the result says what is to be announced; event and record are
    // each optional and are moved out, so `result` is spent afterwards.
    TaskUpdateResult result = machine_.applyTaskUpdate(*info, effects_.now());
    if (result.event) effects_.yieldJobEvent(std::move(*result.event));
    if (result.record) effects_.yieldCompletedJobs({std::move(*result.record)});
    // Yielded here as well as at the end of the array, so that the state belonging to this event
    // goes out before the next notification is applied.
    effects_.yieldSnapshot();
  } else if (name == notifications::deviceProcess) {
    if (const JSONValue* content = notification.member("content")) applyJobProcess(*content);
  } else if (name == notifications::cleanStart) {
    if (auto event = nozzleCleaningEvent(jobs_.nozzleChecks, effects_.now(), newEventID_)) {
      effects_.yieldJobEvent(std::move(*event));
    }
    // Done whether or not an event came out above: a cleaning that starts drops a waiting "Job
    // paused" in either case.
    effects_.cancelPausedEvent();
  } else if (name == notifications::taskListUpdate) {
    effects_.requestFullRefresh();
  }
}

// Settles which job the step belongs to before acting on it. The id may be a string or a number,
// so 42 and "42" name the same job; with neither, it stays empty and the step is still handled,
// without an id.
void PushRouter::applyJobProcess(const JSONValue& content) {
  std::string taskID;
  if (const std::string* text = stringMember(content, "taskId")) {
    taskID = *text;
  } else if (const auto number = intMember(content, "taskId")) {
    taskID = formatInteger(*number);
  }
  const std::string* actionText = stringMember(content, "action");
  const std::string_view action = actionText ? std::string_view(*actionText) : std::string_view();

  // Must come before the active job is set: a nozzle check runs under an ignored id, and making
  // that id active would displace the real print job.
  if (isIgnoredTaskID(taskID)) {
    handleNozzleCheckProcess(action);
    return;
  }
  // A different id starts a fresh active job, so it never inherits another job's progress.
  if (!taskID.empty()) machine_.setActiveJobID(taskID);
  // Runs after the id is made active, because a finish or cancel reads the elapsed time from the
  // active job.
  handleProcessAction(action, taskID);
}

// A pause is only scheduled here, and `userPaused` turns true when it is really announced. If a
// resume comes before the delay is over, the event is cancelled, the flag is still false and
// neither pause nor resume is reported. If it comes later, "Job resumed" follows. Actions other
// than the five are ignored.
void PushRouter::handleProcessAction(std::string_view action, const std::string& taskID) {
  const std::string name = machine_.jobName(taskID);
  if (action == "start") {
    effects_.cancelPausedEvent();
    // A new job must not inherit the flag, or its first resume would be announced without a
    // reported pause.
    jobs_.userPaused = false;
    effects_.yieldJobEvent(makeEvent("Job started", name, taskID));
  } else if (action == "finish") {
    effects_.cancelPausedEvent();
    jobs_.userPaused = false;
    std::string detail = name;
    // With the name "Poster" and 3725 seconds the detail reads "Poster · 1h 2m"; without a name it
    // is just "1h 2m", and without an elapsed time just the name.
    if (const auto elapsed = machine_.active().elapsed) {
      const std::string duration = formatDuration(*elapsed);
      if (!detail.empty() && !duration.empty()) detail += separator;
      detail += duration;
    }
    effects_.yieldJobEvent(makeEvent("Job finished", std::move(detail), taskID));
    // The record is merged by task id later, so a job without an id gets the event but no record.
    if (!taskID.empty()) effects_.yieldCompletedJobs({endedJobRecord(taskID, "FINISHED")});
  } else if (action == "cancel") {
    effects_.cancelPausedEvent();
    jobs_.userPaused = false;
    effects_.yieldJobEvent(makeEvent("Job cancelled", name, taskID));
    if (!taskID.empty()) effects_.yieldCompletedJobs({endedJobRecord(taskID, "CANCELLED")});
  } else if (action == "pause") {
    // Reported only when it lasts: a resume, an end or a cleaning soon after drops it.
    effects_.schedulePausedEvent(taskID);
  } else if (action == "resume") {
    // Cancelled before the flag is looked at, so that a pause still waiting cannot fire after the
    // job has resumed.
    effects_.cancelPausedEvent();
    if (jobs_.userPaused) {
      jobs_.userPaused = false;
      effects_.yieldJobEvent(makeEvent("Job resumed", name, taskID));
    }
  }
}

// Second stage of a pause, entered from the owner once the delay is over. Setting the flag here
// rather than when the pause is scheduled is what lets a later resume know that there is something
// to answer.
void PushRouter::emitPausedEvent(const std::string& taskID) {
  jobs_.userPaused = true;
  std::string detail = taskID.empty() ? "The printer paused the job." : machine_.jobName(taskID);
  effects_.yieldJobEvent(makeEvent("Job paused", std::move(detail), taskID));
}

// Leaves the active job, `userPaused` and any waiting pause alone. The tracker keeps its progress
// in `jobs_`, since a check spans several messages and the router does not.
void PushRouter::handleNozzleCheckProcess(std::string_view action) {
  NozzleCheckOutcome outcome = jobs_.nozzleChecks.handle(action, effects_.now(), newEventID_);
  if (outcome.event) effects_.yieldJobEvent(std::move(*outcome.event));
  if (outcome.record) effects_.yieldCompletedJobs({std::move(*outcome.record)});
}

JobEvent PushRouter::makeEvent(std::string title, std::string detail,
                               const std::string& taskID) const {
  JobEvent event;
  // Each event gets a fresh id, so two reports of the same step are two separate events.
  event.id = newEventID_();
  event.date = effects_.now();
  event.title = std::move(title);
  event.detail = std::move(detail);
  event.kind = EventKind::job;
  // An empty id is not copied, leaving the field at its default.
  if (!taskID.empty()) event.taskID = taskID;
  return event;
}

// The record of a job that the printer said has ended; its ink comes later from the task
// lists, merged by task id.
CompletedJobRecord PushRouter::endedJobRecord(const std::string& taskID, std::string status) const {
  CompletedJobRecord record;
  record.taskID = taskID;
  record.name = machine_.jobName(taskID);
  record.status = std::move(status);
  // The moment the push is handled, not a time taken from the printer's message.
  record.finishTime = effects_.now();
  // Taken from the active job, not looked up by `taskID`, so that job must already be the active
  // one.
  record.processingTime = machine_.active().elapsed;
  record.inkIsEstimate = false;
  return record;
}

}  // namespace tintwell
