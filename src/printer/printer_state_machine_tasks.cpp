// PrinterStateMachine: task lists, task updates, the running job and its progress.

#include <limits>
#include <utility>

#include "base/unicode_text.hpp"
#include "printer/printer_state_machine.hpp"
#include "printer/printer_state_machine_internal.hpp"

namespace tintwell {

using namespace state_machine_detail;

namespace {

// max(0, estimate - elapsed), without overflow for values at the ends of the range.
std::int64_t remainingSeconds(std::int64_t estimate, std::int64_t elapsed) {
  // Past the overflow check the plain difference applies: an estimate of 100 with 130 elapsed
  // gives -30, returned as 0.
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(estimate, elapsed, &difference)) {
    // Only operands of opposite signs overflow; the sign of the estimate tells the direction.
    return estimate > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
  }
  return difference > 0 ? difference : 0;
}

// Matches exactly, including case. A task whose status is missing or is not a string does not
// count as running.
bool isRunningStatus(const JSONValue& task) {
  const std::string* status = stringMember(task, "status");
  return status && (*status == "PRINTING" || *status == "PAUSED" || *status == "RIP_PROCESSING");
}

}  // namespace

// Keeps a name by task id for later lookups through jobName. A blank name is ignored, so it can't
// wipe out one learned earlier, while a usable one replaces it.
void PrinterStateMachine::rememberJobName(const JSONValue& task) {
  const std::string* id = stringMember(task, "id");
  const std::string* name = stringMember(task, "name");
  if (id == nullptr || id->empty() || name == nullptr) return;
  std::string trimmedName = trimmed(*name);
  if (trimmedName.empty()) return;
  snapshot_.jobNames.insert_or_assign(*id, std::move(trimmedName));
}

// Merges one task into the running job: a member that is missing or of another type leaves the
// earlier value standing. Partial updates therefore add up, and a caller that moves to another job
// has to reset active_ first if old values must not carry over.
void PrinterStateMachine::updateActiveJob(const JSONValue& task) {
  if (const auto* id = nonEmptyStringMember(task, "id")) active_.id = *id;
  if (const auto* name = stringMember(task, "name")) active_.name = *name;
  rememberJobName(task);
  if (const auto done = intMember(task, "currentPrintPass")) active_.done = done;
  if (const auto total = intMember(task, "totalPrintPass")) active_.total = total;
  if (const auto elapsed = intMember(task, "processingTime")) active_.elapsed = elapsed;
  if (const auto estimate = intMember(task, "estimateTime")) active_.estimate = estimate;
}

// Publishes active_ to the snapshot. The name is copied even when absent, but progress and times
// are written only when known, so otherwise the snapshot keeps its last figures.
void PrinterStateMachine::syncActiveJob() {
  snapshot_.jobName = active_.name;
  // A total below 1 is skipped, which also avoids dividing by zero. With 1 of 3 passes the
  // progress becomes 33.3.
  if (active_.done && active_.total && *active_.total >= 1) {
    const double r =
        static_cast<double>(*active_.done) / static_cast<double>(*active_.total) * 100.0;
    snapshot_.jobProgress = r < 0 ? 0.0 : roundedToTenth(cappedAt100(r));
  }
  if (active_.elapsed) {
    snapshot_.taskTime = active_.elapsed;
    if (active_.estimate) {
      snapshot_.jobTimeRemaining = remainingSeconds(*active_.estimate, *active_.elapsed);
    }
  }
}

void PrinterStateMachine::clearJobFields() {
  snapshot_.jobName.reset();
  snapshot_.jobProgress.reset();
  snapshot_.jobTimeRemaining.reset();
  snapshot_.taskTime.reset();
}

// Falls back to the id itself, so the result is empty only for an empty id.
std::string PrinterStateMachine::jobName(std::string_view id) const {
  if (id.empty()) return {};
  const auto found = snapshot_.jobNames.find(id);
  return found == snapshot_.jobNames.end() ? std::string(id) : found->second;
}

std::vector<CompletedJobRecord> PrinterStateMachine::applyTaskLists(const JSONValue& value,
                                                                    Instant now) {
  // A missing list leaves queue and running job alone, whereas an empty one means nothing is
  // queued and clears both.
  if (const auto* printTasks = arrayMember(value, "print_tasks")) {
    snapshot_.queuedJobs = static_cast<std::int64_t>(printTasks->size());
    if (printTasks->empty()) {
      active_ = ActiveJob{};
      clearJobFields();
    } else {
      for (const JSONValue& task : *printTasks) rememberJobName(task);
      // The first task stands in when none has a running status; otherwise the first running one
      // wins, wherever it is in the list.
      const JSONValue* running = &printTasks->front();
      for (const JSONValue& task : *printTasks) {
        if (isRunningStatus(task)) {
          running = &task;
          break;
        }
      }
      updateActiveJob(*running);
      syncActiveJob();
    }
  }

  std::vector<CompletedJobRecord> records;
  const auto collect = [&](const JSONValue::Array& tasks) {
    for (const JSONValue& task : tasks) {
      rememberJobName(task);
      if (auto record = CompletedJobRecord::fromTask(task)) records.push_back(std::move(*record));
    }
  };
  if (const auto* historyTasks = arrayMember(value, "history_tasks")) {
    collect(*historyTasks);
    const JSONValue* latest = nullptr;
    std::int64_t latestUpdate = 0;
    for (const JSONValue& task : *historyTasks) {
      const std::string* status = stringMember(task, "status");
      if (status == nullptr || *status != "FINISHED") continue;
      const std::int64_t updatedAt = intMember(task, "updatedAt").value_or(0);
      // The null test lets the first finished task in even with an updatedAt of 0 or less; on a
      // tie the earlier entry stays.
      if (latest == nullptr || updatedAt > latestUpdate) {
        latest = &task;
        latestUpdate = updatedAt;
      }
    }
    if (latest != nullptr) {
      if (const auto seconds = intMember(*latest, "processingTime"))
        snapshot_.lastJobTime = seconds;
    }
  }
  // These records follow those of history_tasks, and a job present in both lists is returned
  // twice.
  if (const auto* deviceTasks = arrayMember(value, "deviceHisTasks")) collect(*deviceTasks);

  snapshot_.lastSuccessfulCheck = now;
  confirmLink();
  return records;
}

TaskUpdateResult PrinterStateMachine::applyTaskUpdate(const JSONValue& task, Instant now) {
  // An update for another id starts from an empty job, so the previous one's passes and times
  // don't leak in. An update without an id counts towards the current job.
  if (const auto* id = nonEmptyStringMember(task, "id"); id && active_.id != *id) {
    active_ = ActiveJob{};
    active_.id = *id;
  }
  updateActiveJob(task);

  const std::string* status = stringMember(task, "status");
  if (status == nullptr || !isTerminalJobStatus(*status)) {
    syncActiveJob();
    snapshot_.lastSensorUpdate = now;
    return {};
  }

  TaskUpdateResult result;
  // Uses the merged time, so a final update that omits processingTime still yields the last one
  // reported.
  if (*status == "FINISHED" && active_.elapsed) snapshot_.lastJobTime = active_.elapsed;
  if (snapshot_.queuedJobs && *snapshot_.queuedJobs >= 1) --*snapshot_.queuedJobs;
  if (*status == "FAILED") {
    JobEvent event;
    event.id = newEventID_();
    event.date = now;
    event.title = "Job failed";
    event.detail = active_.name ? *active_.name : active_.id.value_or(std::string());
    event.kind = EventKind::job;
    event.taskID = active_.id;
    result.event = std::move(event);
  }
  result.record = CompletedJobRecord::fromTask(task);
  // When the update alone makes no record, one is built from what active_ gathered, with default
  // ink amounts.
  if (!result.record && active_.id && !active_.id->empty()) {
    CompletedJobRecord record;
    record.taskID = *active_.id;
    record.name = active_.name ? *active_.name : jobName(*active_.id);
    record.status = canonicalJobStatus(*status);
    record.finishTime = now;
    record.processingTime = active_.elapsed;
    record.inkUsedUl = InkAmounts{};
    record.cleanInkUsedUl = InkAmounts{};
    record.inkIsEstimate = false;
    result.record = std::move(record);
  }
  // Reset only now, because the event and the record above read active_.
  active_ = ActiveJob{};
  clearJobFields();
  snapshot_.lastSensorUpdate = now;
  return result;
}

void PrinterStateMachine::setActiveJobID(std::string_view taskID) {
  // Setting the same id again must keep the progress gathered so far.
  if (taskID.empty() || active_.id == taskID) return;
  active_ = ActiveJob{};
  active_.id = std::string(taskID);
}

}  // namespace tintwell
