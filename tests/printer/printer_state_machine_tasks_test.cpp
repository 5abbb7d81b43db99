// Task lists, task updates, the running job and its progress, and the records of ended jobs.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "printer/printer_state_machine.hpp"
#include "state_machine_test_support.hpp"

namespace tintwell {
namespace {

using test_support::at;
using test_support::countedUUID;
using test_support::json;
using test_support::loggedInMachine;

// The job values of a snapshot gathered for one comparison. A test that expects JobFields{} claims
// that all of them are absent, so a single value left over from an earlier job is enough to fail
// it.
struct JobFields {
  std::optional<std::string> name;
  std::optional<double> progress;
  std::optional<std::int64_t> remaining;
  std::optional<std::int64_t> taskTime;
  // Doubles are compared exactly, without a tolerance. That holds because the machine rounds
  // progress to one decimal, so 1 of 3 passes must give the very double written as 33.3.
  friend bool operator==(const JobFields&, const JobFields&) = default;
};

// Fills the struct by position. The last two members share a type, so reordering them in JobFields
// would swap them here and in the expected values without a compiler error.
JobFields jobFieldsOf(const PrinterSnapshot& s) {
  return {s.jobName, s.jobProgress, s.jobTimeRemaining, s.taskTime};
}

// The common starting point of many tests. The second task is the running one: 3 of 8 passes give
// 37.5 percent, and 600 - 120 leaves 480 seconds. The spaces in " Cup " are deliberate: they show
// where a name is kept as reported and where it is trimmed.
const char* const mugAndCup =
    R"({"print_tasks":[{"id":"A","name":"Mug","status":"WAITING"},)"
    R"({"id":"B","name":" Cup ","status":"PRINTING","currentPrintPass":3,"totalPrintPass":8,)"
    R"("processingTime":120,"estimateTime":600}]})";

TEST(PrinterStateMachineTasks, ThePrintingTaskIsTheRunningOne) {
  PrinterStateMachine machine = loggedInMachine();
  const auto records = machine.applyTaskLists(json(mugAndCup), at(1));
  EXPECT_TRUE(records.empty());
  const PrinterSnapshot& s = machine.snapshot();
  EXPECT_EQ(s.queuedJobs, 2);
  // The job name keeps its spaces while the remembered names below are trimmed. The extra
  // parentheses are needed because the macro would otherwise split the braced list at its commas.
  EXPECT_EQ(jobFieldsOf(s), (JobFields{" Cup ", 37.5, 480, 120}));
  const JobNames names{{"A", "Mug"}, {"B", "Cup"}};
  EXPECT_EQ(s.jobNames, names);
  EXPECT_EQ(machine.jobNameByID(), names);
  EXPECT_EQ(machine.active().id, "B");
  // A task list counts as a successful check but not as sensor data, so only the first of these
  // two times is set.
  EXPECT_EQ(s.lastSuccessfulCheck, at(1));
  EXPECT_EQ(s.lastSensorUpdate, std::nullopt);
  EXPECT_EQ(s.statusMessage, "");
}

// The running task is chosen by the exact spelling of its status. If no status matches, the first
// task in the list is taken instead, whatever its own status is.
TEST(PrinterStateMachineTasks, RunningStatusesAreCaseSensitive) {
  struct Case {
    const char* second;
    const char* runningID;
  };
  const Case cases[] = {{"printing", "A"},
                        {"PAUSED", "B"},
                        {"RIP_PROCESSING", "B"},
                        {"Printing", "A"},
                        {"FINISHED", "A"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    PrinterStateMachine machine = loggedInMachine();
    // Task A has no status, so it can only be chosen as the fallback. An expected "A" therefore
    // means that the status of B was not accepted as a running one.
    machine.applyTaskLists(json(std::string(R"({"print_tasks":[{"id":"A","name":"Mug"},)") +
                                R"({"id":"B","name":"Cup","status":")" + c.second + R"("}]})"),
                           at(1));
    EXPECT_EQ(machine.active().id, c.runningID);
  }
  // A first element that is not an object is still the running task: nothing to read in it.
  PrinterStateMachine machine = loggedInMachine();
  // The list still counts two entries, since the queue length is the length of the array and not
  // the number of readable tasks. B is not chosen although it is the only object, because it has
  // no running status.
  machine.applyTaskLists(json(R"({"print_tasks":["A",{"id":"B"}]})"), at(1));
  EXPECT_EQ(machine.active(), ActiveJob{});
  EXPECT_EQ(machine.snapshot().queuedJobs, 2);
}

TEST(PrinterStateMachineTasks, AnEmptyPrintListClearsTheJob) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyTaskLists(json(mugAndCup), at(1));
  // An empty array is a statement that nothing is queued, so the count becomes 0 rather than
  // unknown and the job values are dropped.
  machine.applyTaskLists(json(R"({"print_tasks":[]})"), at(2));
  EXPECT_EQ(machine.snapshot().queuedJobs, 0);
  EXPECT_EQ(jobFieldsOf(machine.snapshot()), JobFields{});
  EXPECT_EQ(machine.active(), ActiveJob{});
  // The names stay.
  EXPECT_EQ(machine.jobName("B"), "Cup");

  // Without a "print_tasks" list nothing about the job changes.
  machine.applyTaskLists(json(mugAndCup), at(3));
  // The key is present but holds an object, which is treated like a missing list: the count and
  // the job from the list before it stay.
  machine.applyTaskLists(json(R"({"print_tasks":{}})"), at(4));
  EXPECT_EQ(machine.snapshot().queuedJobs, 2);
  EXPECT_EQ(machine.snapshot().jobName, " Cup ");
}

// Passes and times are merged over what the list reported, and a value that is missing or no
// integer leaves the old one in force. Progress is limited to 0 to 100 and rounded to one decimal;
// the remaining time is the estimate less the processing time, held between 0 and the largest
// 64-bit value.
TEST(PrinterStateMachineTasks, ProgressAndRemainingTime) {
  struct Case {
    // Raw JSON members that are spliced into the update, times as well as passes, so each text
    // must be valid between a comma and a closing brace.
    const char* passes;
    std::optional<double> progress;
    std::optional<std::int64_t> remaining;
  };
  // Each case follows a task at 3 of 8 passes, 120 of 600 s.
  const Case cases[] = {
      {R"("currentPrintPass":1,"totalPrintPass":3)", 33.3, 480},
      {R"("currentPrintPass":2,"totalPrintPass":3)", 66.7, 480},
      {R"("currentPrintPass":9,"totalPrintPass":8)", 100.0, 480},
      {R"("currentPrintPass":1,"totalPrintPass":0)", 37.5, 480},
      {R"("currentPrintPass":-1,"totalPrintPass":8)", 0.0, 480},
      {R"("currentPrintPass":1.5,"totalPrintPass":4)", 75.0, 480},  // 1.5 is no integer
      {R"("processingTime":700)", 37.5, 0},
      {R"("estimateTime":900)", 37.5, 780},
      // 9223372036854774784 is the largest double below 2^63.
      {R"("processingTime":-4096,"estimateTime":9223372036854774784)", 37.5,
       std::numeric_limits<std::int64_t>::max()},
      {R"("processingTime":-1,"estimateTime":9223372036854775807)", 37.5, 601},  // 2^63: no integer
      {R"("processingTime":1,"estimateTime":-9223372036854775808)", 37.5, 0},
      {R"("processingTime":-9223372036854775808,"estimateTime":1)", 37.5,
       std::numeric_limits<std::int64_t>::max()},
  };
  // A new machine for each case keeps the values of one case from being the starting point of the
  // next. For example, 1.5 of 4 passes gives 75 only because the 3 from the list is still there,
  // and an estimate of 900 gives 780 only because 120 is.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    PrinterStateMachine machine = loggedInMachine();
    machine.applyTaskLists(json(mugAndCup), at(1));
    // The id must be that of the running task. Another id would start a fresh job, and the 120 and
    // 600 seconds from the list would not be merged.
    machine.applyTaskUpdate(json(std::string(R"({"id":"B","status":"PRINTING",)") + c.passes + "}"),
                            at(2));
    EXPECT_EQ(machine.snapshot().jobProgress, c.progress);
    EXPECT_EQ(machine.snapshot().jobTimeRemaining, c.remaining);
  }
}

// The finished task with the greatest updatedAt gives the time, and on a tie the earlier entry
// stays. A missing or textual updatedAt does not beat another entry without a number. If the
// latest task has no processingTime the result is empty; it does not fall back to the older task's
// 50.
TEST(PrinterStateMachineTasks, LastJobTimeFromTheLatestFinishedHistoryTask) {
  struct Case {
    const char* history;
    std::optional<std::int64_t> lastJobTime;
  };
  const Case cases[] = {
      {R"([{"id":"1","status":"FINISHED","updatedAt":10,"processingTime":50},)"
       R"({"id":"2","status":"FINISHED","updatedAt":20,"processingTime":70}])",
       70},
      {R"([{"id":"1","status":"FINISHED","updatedAt":20,"processingTime":50},)"
       R"({"id":"2","status":"FINISHED","updatedAt":20,"processingTime":70}])",
       50},
      {R"([{"id":"1","status":"FINISHED","updatedAt":10,"processingTime":50},)"
       R"({"id":"2","status":"Finished","updatedAt":20,"processingTime":70}])",
       50},
      {R"([{"id":"1","status":"FINISHED","processingTime":50},)"
       R"({"id":"2","status":"FINISHED","updatedAt":"20","processingTime":70}])",
       50},
      {R"([{"id":"1","status":"FINISHED","updatedAt":10,"processingTime":50},)"
       R"({"id":"2","status":"FINISHED","updatedAt":20}])",
       std::nullopt},
      {R"([{"id":"1","status":"FAILED","updatedAt":10,"processingTime":50}])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.history);
    PrinterStateMachine machine = loggedInMachine();
    machine.applyTaskLists(json(std::string(R"({"history_tasks":)") + c.history + "}"), at(1));
    EXPECT_EQ(machine.snapshot().lastJobTime, c.lastJobTime);
  }
}

// The order of the records follows the two history lists and not the finish times. Entries that
// have not ended, such as H2, and entries that are no objects give no record, and tasks in the
// print list only add their names.
TEST(PrinterStateMachineTasks, TaskListRecordsHistoryFirstThenDeviceHistory) {
  PrinterStateMachine machine = loggedInMachine();
  const auto records = machine.applyTaskLists(
      json(R"({"history_tasks":[{"id":"H1","name":" Mug ","status":"FINISHED"},)"
           R"({"id":"H2","status":"PRINTING"},{"id":"H3","status":"canceled"}],)"
           R"("deviceHisTasks":[{"id":"D1","name":"Plate","status":"FAILED"},"junk"],)"
           R"("print_tasks":[{"id":"P1","name":"Next"}]})"),
      at(1));
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r.taskID);
  EXPECT_EQ(ids, (std::vector<std::string>{"H1", "H3", "D1"}));
  // Index 1 is H3, since H2 was left out. Its "canceled" is matched regardless of case and stored
  // in one fixed spelling.
  EXPECT_EQ(records[1].status, "CANCELLED");
  EXPECT_EQ(machine.jobName("H1"), "Mug");
  EXPECT_EQ(machine.jobName("D1"), "Plate");
  EXPECT_EQ(machine.jobName("P1"), "Next");
  // H2 came without a name, so the lookup gives back the id it was asked for. An empty id likewise
  // comes back empty.
  EXPECT_EQ(machine.jobName("H2"), "H2");
  EXPECT_EQ(machine.jobName(""), "");
}

TEST(PrinterStateMachineTasks, JobNamesAreTrimmedAndNeedAnIdAndAName) {
  PrinterStateMachine machine = loggedInMachine();
  machine.rememberJobName(json(R"({"id":"T1","name":"\n Logo \t"})"));
  machine.rememberJobName(json(R"({"id":"T2","name":"   "})"));
  machine.rememberJobName(json(R"({"id":"","name":"Nameless"})"));
  machine.rememberJobName(json(R"({"id":3,"name":"Number"})"));
  machine.rememberJobName(json(R"({"id":"T1","name":"Logo 2"})"));
  const JobNames expected{{"T1", "Logo 2"}};
  // Comparing the whole map also proves that the refused entries left nothing behind. T2 is blank
  // once trimmed, the next id is empty and 3 is a number rather than text; the second name for T1
  // replaces the first.
  EXPECT_EQ(machine.snapshot().jobNames, expected);
}

TEST(PrinterStateMachineTasks, APrintingUpdateMovesTheJobOnly) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyTaskLists(json(mugAndCup), at(1));
  // The update leaves out the total passes and the estimate, so those of the list are used: 4 of 8
  // is 50 percent, and 600 - 200 is 400 seconds.
  const auto result = machine.applyTaskUpdate(
      json(R"({"id":"B","status":"PRINTING","currentPrintPass":4,"processingTime":200})"), at(2));
  EXPECT_EQ(result, TaskUpdateResult{});
  EXPECT_EQ(jobFieldsOf(machine.snapshot()), (JobFields{" Cup ", 50.0, 400, 200}));
  // Unlike a task list, a task update stamps the sensor time.
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(2));
  EXPECT_EQ(machine.snapshot().queuedJobs, 2);
}

TEST(PrinterStateMachineTasks, AFailedUpdateGivesAnEventAndARecord) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyTaskLists(json(mugAndCup), at(1));
  const auto result = machine.applyTaskUpdate(json(R"({"id":"B","status":"FAILED"})"), at(5));

  JobEvent event;
  // The event must take the first id the machine draws. A draw made earlier, while the list was
  // applied, would shift the number and fail the comparison.
  event.id = countedUUID(1);
  event.date = at(5);
  event.title = "Job failed";
  event.detail = " Cup ";
  event.kind = EventKind::job;
  event.taskID = "B";
  EXPECT_EQ(result.event, event);

  // A fatal check, because the lines after it dereference the optional.
  ASSERT_TRUE(result.record);
  EXPECT_EQ(result.record->taskID, "B");
  EXPECT_EQ(result.record->status, "FAILED");
  EXPECT_EQ(machine.snapshot().queuedJobs, 1);
  EXPECT_EQ(machine.snapshot().lastJobTime, std::nullopt);
  EXPECT_EQ(jobFieldsOf(machine.snapshot()), JobFields{});
  EXPECT_EQ(machine.active(), ActiveJob{});
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(5));
}

// Ending a job ignores the case of the status, but two effects need the exact spelling: only
// "FAILED" gives an event, and only "FINISHED" sets the last job time. The queue falls from 2 to 1
// in each case, even when the ended task is C, which was not in the list.
TEST(PrinterStateMachineTasks, TerminalUpdates) {
  struct Case {
    const char* update;
    bool event;
    // The detail is the name as sent, even an empty one. Without a name the id stands in, and
    // without an id the running job's name is used.
    std::optional<std::string> eventDetail;
    std::optional<std::string> recordStatus;
    std::optional<std::int64_t> lastJobTime;
  };
  // Each case follows the Mug and Cup list, whose running task is B (" Cup ", 120 s).
  const Case cases[] = {
      {R"({"id":"B","status":"FINISHED","processingTime":130})", false, std::nullopt, "FINISHED",
       130},
      {R"({"status":"FINISHED"})", false, std::nullopt, "FINISHED", 120},
      {R"({"id":"B","status":"Finished"})", false, std::nullopt, "FINISHED", std::nullopt},
      {R"({"id":"B","status":"failed"})", false, std::nullopt, "FAILED", std::nullopt},
      {R"({"id":"B","status":"CANCELED"})", false, std::nullopt, "CANCELLED", std::nullopt},
      {R"({"id":"C","status":"FAILED"})", true, "C", "FAILED", std::nullopt},
      {R"({"id":"C","name":"","status":"FAILED"})", true, "", "FAILED", std::nullopt},
      {R"({"status":"FAILED"})", true, " Cup ", "FAILED", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    PrinterStateMachine machine = loggedInMachine();
    machine.applyTaskLists(json(mugAndCup), at(1));
    const auto result = machine.applyTaskUpdate(json(c.update), at(2));
    EXPECT_EQ(result.event.has_value(), c.event);
    if (result.event) {
      EXPECT_EQ(result.event->detail, c.eventDetail);
    }
    EXPECT_EQ(result.record ? std::optional(result.record->status) : std::nullopt, c.recordStatus);
    EXPECT_EQ(machine.snapshot().lastJobTime, c.lastJobTime);
    EXPECT_EQ(machine.snapshot().queuedJobs, 1);
    EXPECT_EQ(jobFieldsOf(machine.snapshot()), JobFields{});
  }
}

TEST(PrinterStateMachineTasks, ARecordFromTheActiveJobWhenTheTaskGivesNone) {
  // The update lacks an id, so the task object makes no record; the active job does.
  PrinterStateMachine machine = loggedInMachine();
  // No list has been applied, so the job is known only from this update. That leaves the queue
  // length unknown for the check further down.
  machine.applyTaskUpdate(json(R"({"id":"T9","status":"PRINTING","processingTime":40})"), at(1));
  auto result =
      machine.applyTaskUpdate(json(R"({"status":"CANCELED","processingTime":42})"), at(2));
  CompletedJobRecord expected;
  expected.taskID = "T9";
  expected.name = "T9";  // no name known: the id stands in
  expected.status = "CANCELLED";
  expected.finishTime = at(2);
  // The time in the ending update, 42, replaces the 40 reported while the job was running.
  expected.processingTime = 42;
  expected.inkUsedUl = InkAmounts{};
  expected.cleanInkUsedUl = InkAmounts{};
  EXPECT_EQ(result.record, expected);
  EXPECT_EQ(result.event, std::nullopt);
  // No queue was known, so none is lowered.
  EXPECT_EQ(machine.snapshot().queuedJobs, std::nullopt);

  // The active job's own name, as reported, wins over the remembered one.
  machine = loggedInMachine();
  machine.applyTaskLists(json(R"({"history_tasks":[{"id":"N1","name":"Named"}]})"), at(3));
  machine.applyTaskUpdate(json(R"({"id":"N1","status":"PRINTING","name":"Raw name "})"), at(4));
  result = machine.applyTaskUpdate(json(R"({"status":"FINISHED"})"), at(5));
  ASSERT_TRUE(result.record);
  EXPECT_EQ(result.record->taskID, "N1");
  EXPECT_EQ(result.record->name, "Raw name ");
  EXPECT_EQ(result.record->processingTime, std::nullopt);

  // No active id: no record at all.
  machine = loggedInMachine();
  result = machine.applyTaskUpdate(json(R"({"status":"FINISHED","processingTime":5})"), at(6));
  EXPECT_EQ(result, TaskUpdateResult{});
  // The last job time does not depend on a record: it is taken from the update even though there
  // is no id to file a record under.
  EXPECT_EQ(machine.snapshot().lastJobTime, 5);
}

// The job held by the machine is replaced as a whole, so nothing of B is left in it, while the
// snapshot is changed only where the new job has something to say or its name is concerned.
TEST(PrinterStateMachineTasks, ANewIdStartsAFreshJob) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyTaskLists(json(mugAndCup), at(1));
  machine.applyTaskUpdate(json(R"({"id":"C","status":"PRINTING"})"), at(2));
  ActiveJob expected;
  expected.id = "C";
  EXPECT_EQ(machine.active(), expected);
  // The snapshot's name follows the job; progress and times keep their last values.
  EXPECT_EQ(jobFieldsOf(machine.snapshot()), (JobFields{std::nullopt, 37.5, 480, 120}));
}

TEST(PrinterStateMachineTasks, AProcessStepWithAnotherIdStartsAFreshJob) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyTaskLists(json(mugAndCup), at(1));
  // Setting the id that is already active must keep the job, here its 120 elapsed seconds. An
  // empty id is ignored, and only a different one resets the job.
  machine.setActiveJobID("B");
  EXPECT_EQ(machine.active().elapsed, 120);
  machine.setActiveJobID("");
  EXPECT_EQ(machine.active().id, "B");
  machine.setActiveJobID("42");
  ActiveJob expected;
  expected.id = "42";
  EXPECT_EQ(machine.active(), expected);
}

}  // namespace
}  // namespace tintwell
