// Routing of pushed reports and notifications, and the job process events, without a link.

#include "printer/push_router.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "state_machine_test_support.hpp"

namespace tintwell {
namespace {

using test_support::at;
using test_support::countingUUIDs;
using test_support::json;
using test_support::loggedInMachine;

// Records every effect, as one short line each and as values; the clock is set by the test.
class Recorder final : public PushEffects {
 public:
  // Keeps a reference, so the machine must outlive the recorder. The reference lets a snapshot be
  // read at the moment the router asks for one.
  explicit Recorder(const PrinterStateMachine& machine) : machine_(machine) {}

  Instant now() const override { return clock; }
  // The call carries no data, so the state is copied here. Each stored snapshot shows what the
  // machine held at that step, even if a later entry of the same message changes it.
  void yieldSnapshot() override {
    lines.push_back("snapshot");
    snapshots.push_back(machine_.snapshot());
  }
  // The line is built before the event is moved into the list, since its texts may be gone
  // afterwards. A "-" marks an absent task id, which keeps it apart from an empty one.
  void yieldJobEvent(JobEvent event) override {
    lines.push_back("event " + event.title + "|" + event.detail + "|" + event.taskID.value_or("-"));
    events.push_back(std::move(event));
  }
  // One line for each call, however many records it carries, so that the trace also shows how
  // records were grouped.
  void yieldCompletedJobs(std::vector<CompletedJobRecord> list) override {
    std::string line = "records";
    for (const auto& r : list) line += " " + r.taskID + " " + r.status;
    lines.push_back(line);
    records.push_back(std::move(list));
  }
  // Only noted down: no timer runs in these tests. A test that wants the pause to fall due calls
  // emitPausedEvent itself.
  void schedulePausedEvent(std::string taskID) override { lines.push_back("pause " + taskID); }
  void cancelPausedEvent() override { lines.push_back("cancel pause"); }
  void requestFullRefresh() override { lines.push_back("refresh"); }

  // Drops what was recorded during the set-up of a test but leaves the clock as it was set.
  void clear() {
    lines.clear();
    snapshots.clear();
    events.clear();
    records.clear();
  }

  Instant clock = at(0);
  std::vector<std::string> lines;
  std::vector<PrinterSnapshot> snapshots;
  std::vector<JobEvent> events;
  std::vector<std::vector<CompletedJobRecord>> records;

 private:
  const PrinterStateMachine& machine_;
};

using Trace = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so the machine, the job state and the id count
// start afresh. Within one test they carry over from push to push.
class PushRouterTest : public ::testing::Test {
 protected:
  // Each message goes through a newly built router. Whatever must last from one message to the
  // next, such as a running nozzle check, therefore has to live in the objects passed to it.
  void push(std::string_view text) { router().handlePush(json(text)); }
  // The task id is inserted as raw JSON and needs its own quotes when it is a text, which lets
  // tests also send 42 or true. The action is quoted here and so can only be a text.
  void process(std::string_view taskID, std::string_view action) {
    push(
        R"({"method":"NOTIFY","data":[{"name":"/v1/platform/device/process","content":{"taskId":)" +
        std::string(taskID) + R"(,"action":")" + std::string(action) + R"("}}]})");
  }
  PushRouter router() { return PushRouter(machine, jobs, recorder, ids); }
  Trace trace() const { return recorder.lines; }

  // Declared ahead of the recorder, which refers to it: members are built in this order and
  // destroyed in the reverse one.
  PrinterStateMachine machine = loggedInMachine();
  JobProcessState jobs;
  Recorder recorder{machine};
  UUIDSource ids = countingUUIDs();
};

// --- Messages --------------------------------------------------------------------------------

TEST_F(PushRouterTest, MessagesWithoutAKnownMethodAndDataOfTheRightKindYieldNothing) {
  // Method names are compared exactly, so lower case or a trailing space is refused. A REPORT
  // needs an object as its data and the two NOTIFY methods need an array; with the wrong kind not
  // even a snapshot is yielded.
  for (const char* text : {
           R"([])",
           R"("REPORT")",
           R"(null)",
           R"({})",
           R"({"data":{}})",
           R"({"method":1,"data":{}})",
           R"({"method":"report","data":{}})",
           R"({"method":"NOTIFY ","data":[]})",
           R"({"method":"PUSH","data":[]})",
           R"({"method":"REPORT"})",
           R"({"method":"REPORT","data":[]})",
           R"({"method":"REPORT","data":"{}"})",
           R"({"method":"NOTIFY"})",
           R"({"method":"NOTIFY","data":{}})",
           R"({"method":"NOTIFY-RECORD","data":null})",
           R"({"type":"response","method":"REPORT"})",
       }) {
    push(text);
    // The trace is not cleared between texts. If one of them did yield something, the texts after
    // it would fail too, so the first one printed is the cause.
    EXPECT_EQ(trace(), Trace{}) << text;
  }
}

// Empty data of the right kind is a valid message, and it still ends with its one snapshot.
TEST_F(PushRouterTest, AnEmptyReportOrNotificationListYieldsOneUnchangedSnapshot) {
  const PrinterSnapshot before = machine.snapshot();
  push(R"({"method":"REPORT","data":{}})");
  push(R"({"method":"NOTIFY","data":[]})");
  push(R"({"method":"NOTIFY-RECORD","data":[]})");
  EXPECT_EQ(trace(), (Trace{"snapshot", "snapshot", "snapshot"}));
  for (const auto& s : recorder.snapshots) EXPECT_EQ(s, before);
}

TEST_F(PushRouterTest, IgnoredEntriesDoNotStopTheOthersNorTheFinalSnapshot) {
  // The unknown path and the door state that is a number are skipped one by one. The lid is still
  // applied, which shows that a bad entry does not end the loop.
  push(R"({"method":"REPORT","data":{"/v1/unknown":{"state":true},)"
       R"("/v1/project/peripheral/front_door":{"state":1},)"
       R"("/v1/project/peripheral/lid":{"state":true}}})");
  EXPECT_EQ(trace(), Trace{"snapshot"});
  EXPECT_EQ(machine.snapshot().coverOpen, true);
  EXPECT_EQ(machine.snapshot().frontDoorOpen, std::nullopt);

  recorder.clear();
  // The refresh is requested while the entries are worked through, so it comes before the snapshot
  // that closes the message.
  push(R"({"method":"NOTIFY","data":[7,{"name":"/v1/other"},{"name":3},)"
       R"({"name":"/v1/project/task/task-list-update"},{}]})");
  EXPECT_EQ(trace(), (Trace{"refresh", "snapshot"}));
}

// --- Report entries --------------------------------------------------------------------------

// Each report entry does what the matching applier does with the value the table names.
struct ReportCase {
  // The path is the key of the entry and is matched exactly: the last rows show that a capital
  // letter or a trailing slash makes it unknown.
  const char* url;
  // Raw JSON that is placed in the message as it stands.
  const char* value;
  void (*direct)(PrinterStateMachine&, Instant);  // nullptr: the entry changes nothing
};

// Several rows pair an accepted value with near misses, such as a number for a boolean or a
// fraction for an integer. Those rows have no function, and the test then expects an untouched
// machine.
const ReportCase reportCases[] = {
    {"/v1/platform/device/state", R"({"mode":"Work"})",
     [](PrinterStateMachine& m, Instant t) { m.applyDeviceState("Work", t); }},
    {"/v1/platform/device/state", R"({"mode":7})", nullptr},
    {"/v1/platform/device/state", R"("Work")", nullptr},
    {"/v1/platform/device/alarm", R"([{"info":{"code":"E1","message":"Lid"}}])",
     [](PrinterStateMachine& m, Instant t) {
       m.applyAlarms(json(R"([{"info":{"code":"E1","message":"Lid"}}])"), t);
     }},
    {"/v1/project/peripheral/front_door", R"({"state":true})",
     [](PrinterStateMachine& m, Instant t) {
       // The pushed path names the door, while the applier expects a list of typed doors. The
       // router has to translate: the front door is type 1, the rear door type 2, and "state"
       // becomes "status".
       m.applyDoors(json(R"({"doors":[{"type":1,"status":true}]})"), t);
     }},
    {"/v1/project/peripheral/front_door", R"({"state":1})", nullptr},
    {"/v1/project/peripheral/rear_door", R"({"state":false})",
     [](PrinterStateMachine& m, Instant t) {
       m.applyDoors(json(R"({"doors":[{"type":2,"status":false}]})"), t);
     }},
    {"/v1/project/peripheral/rear_door", R"({"state":"false"})", nullptr},
    {"/v1/project/peripheral/lid", R"({"state":true})",
     [](PrinterStateMachine& m, Instant t) { m.applyDoors(json(R"({"lid":true})"), t); }},
    {"/v1/project/peripheral/lid", R"({})", nullptr},
    {"/v1/project/peripheral/waste_tank_status", R"({"exist":true,"level":2})",
     [](PrinterStateMachine& m, Instant t) {
       m.applyWasteTank(json(R"({"exist":true,"level":2})"), t);
     }},
    {"/v1/project/peripheral/ink_tank_status",
     R"({"route":0,"tank_id":2,"remain_ml":50,"full_ml":100,"serial":"ABCDEFUCXX"})",
     [](PrinterStateMachine& m, Instant t) {
       // Route and tank id are passed on as reported, together with the whole value. Both must be
       // present and integers, as the three rows after this one show.
       m.applyInkTankStatus(
           0, 2,
           json(R"({"route":0,"tank_id":2,"remain_ml":50,"full_ml":100,"serial":"ABCDEFUCXX"})"),
           t);
     }},
    {"/v1/project/peripheral/ink_tank_status", R"({"route":0,"remain_ml":50})", nullptr},
    {"/v1/project/peripheral/ink_tank_status", R"({"route":"0","tank_id":1})", nullptr},
    {"/v1/project/peripheral/ink_tank_status", R"({"route":0.5,"tank_id":1})", nullptr},
    {"/v1/project/peripheral/moisture_tank_status", R"({"index":0,"remain_ml":20,"full_ml":80})",
     [](PrinterStateMachine& m, Instant t) {
       // The reported index counts from 0 and the store from 1, so index 0 is filed under 1. The
       // fluids are then rebuilt from the store.
       m.upsertFluid(1, json(R"({"index":0,"remain_ml":20,"full_ml":80})"));
       m.rebuildFluids();
       m.applyWasteTank(json("{}"), t);  // only the sensor time stamp
     }},
    {"/v1/project/peripheral/moisture_tank_status", R"({"remain_ml":20,"full_ml":80})", nullptr},
    {"/v1/project/peripheral/temp_humity", R"({"temperature":21.34,"humidity":40})",
     [](PrinterStateMachine& m, Instant t) {
       m.applyTempHumidity(json(R"({"temperature":21.34,"humidity":40})"), t);
     }},
    {"/v1/project/device/info",
     R"({"moisturizing":[{"remain_ml":5,"full_ml":10}],"temperature":20})",
     [](PrinterStateMachine& m, Instant t) {
       // One info entry feeds several appliers. This value has no ink tanks, head parameters or
       // purifier time, so only the fluids and the climate values are applied.
       const JSONValue v =
           json(R"({"moisturizing":[{"remain_ml":5,"full_ml":10}],"temperature":20})");
       m.applyFluidTanks(v, false, t);
       m.applyTempHumidity(v, t);
     }},
    {"/v1/project/device/info",
     R"({"ink_tanks":[],"printer_head_param":[{"ink_road":1,"temp":40}],"airPurifierRunTime":90})",
     [](PrinterStateMachine& m, Instant t) {
       const JSONValue v = json(
           R"({"ink_tanks":[],"printer_head_param":[{"ink_road":1,"temp":40}],"airPurifierRunTime":90})");
       // Ink tanks and head parameters are handed over as bare arrays, while the other appliers
       // take the whole object. The results of member are dereferenced without a test, so both
       // keys must stay in the JSON of this row.
       m.applyInkTanks(*v.member("ink_tanks"), false, t);
       m.applyFluidTanks(v, false, t);
       m.applyTempHumidity(v, t);
       m.applyHeadParams(*v.member("printer_head_param"), false, t);
       m.applyAirPurifierRunTime(v, t);
     }},
    {"/v1/project/peripheral/air_purifier_run_time", R"({"airPurifierRunTime":3600})",
     [](PrinterStateMachine& m, Instant t) {
       m.applyAirPurifierRunTime(json(R"({"airPurifierRunTime":3600})"), t);
     }},
    {"/v1/project/peripheral/air_purifier_run_time", R"({"airPurifierRunTime":1.5})", nullptr},
    {"/v1/project/peripheral/Lid", R"({"state":true})", nullptr},
    {"/v1/project/peripheral/lid/", R"({"state":true})", nullptr},
};

// Pushes the entry into one machine, calls the applier on a second one and compares the two. This
// ties the routing to the appliers without repeating their expected results here.
TEST_F(PushRouterTest, EachReportEntryDoesWhatItsApplierDoes) {
  for (const ReportCase& c : reportCases) {
    PrinterStateMachine pushed = loggedInMachine();
    PrinterStateMachine direct = loggedInMachine();
    Recorder effects(pushed);
    // Must equal the time given to the direct call, or the time stamps in the two snapshots would
    // differ.
    effects.clock = at(10);
    PushRouter(pushed, jobs, effects, ids)
        .handlePush(json(R"({"method":"REPORT","data":{")" + std::string(c.url) + R"(":)" +
                         c.value + "}}"));
    // Without a function the second machine stays as it was after login. Equality then proves that
    // the refused entry changed nothing, the sensor time included.
    if (c.direct) c.direct(direct, at(10));
    EXPECT_EQ(pushed.snapshot(), direct.snapshot()) << c.url << " " << c.value;
    EXPECT_EQ(pushed.cartridgeStore(), direct.cartridgeStore()) << c.url << " " << c.value;
    EXPECT_EQ(pushed.fluidStore(), direct.fluidStore()) << c.url << " " << c.value;
    EXPECT_EQ(effects.lines, Trace{"snapshot"}) << c.url << " " << c.value;
  }
}

TEST_F(PushRouterTest, ReportsOfOneTankKeepTheOthers) {
  // Index 0 becomes fluid 1, and 20 of 80 ml is 25 percent. The second report names only index 1,
  // so fluid 1 must survive it.
  push(R"({"method":"REPORT","data":{"/v1/project/peripheral/moisture_tank_status":)"
       R"({"index":0,"remain_ml":20,"full_ml":80}}})");
  push(R"({"method":"REPORT","data":{"/v1/project/peripheral/moisture_tank_status":)"
       R"({"index":1,"remain_ml":40,"full_ml":80}}})");
  // Fatal on failure, because the lines below index into the list.
  ASSERT_EQ(machine.snapshot().fluids.size(), 2u);
  EXPECT_EQ(machine.snapshot().fluids[0].index, 1);
  EXPECT_EQ(machine.snapshot().fluids[0].percent, 25.0);
  EXPECT_EQ(machine.snapshot().fluids[1].index, 2);
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(0));
}

TEST_F(PushRouterTest, OnlyTheExactCleanModeDropsAPendingPause) {
  push(R"({"method":"REPORT","data":{"/v1/platform/device/state":{"mode":"clean"}}})");
  push(R"({"method":"REPORT","data":{"/v1/platform/device/state":{"mode":"Clean"}}})");
  // The lower-case mode yields its snapshot alone. With "Clean" the pending pause is dropped
  // before the snapshot goes out.
  EXPECT_EQ(trace(), (Trace{"snapshot", "cancel pause", "snapshot"}));
}

// Numbers from the printer that would become store keys, or overflow when made one-based,
// are refused like missing ones; no value of another kind changes anything.
TEST_F(PushRouterTest, HostileReportValuesChangeNothing) {
  const PrinterSnapshot before = machine.snapshot();
  // Covers both ends of the accepted range as well as other kinds of value: -1 and 32 are refused,
  // adding one to 9223372036854775807 would overflow, and 1e19 and 1e300 do not fit a 64-bit
  // integer at all.
  for (const char* value : {
           R"({"route":9223372036854775807,"tank_id":0,"remain_ml":1})",
           R"({"route":0,"tank_id":9223372036854775807,"remain_ml":1})",
           R"({"route":-1,"tank_id":0,"remain_ml":1})",
           R"({"route":32,"tank_id":0,"remain_ml":1})",
           R"({"route":1e300,"tank_id":0,"remain_ml":1})",
           R"({"route":-9223372036854775808,"tank_id":-9223372036854775808})",
           R"({"route":0,"tank_id":1e19})",
           R"({"route":null,"tank_id":0})",
           R"({"route":[0],"tank_id":{"a":0}})",
       }) {
    push(R"({"method":"REPORT","data":{"/v1/project/peripheral/ink_tank_status":)" +
         std::string(value) + "}}");
  }
  // The same limits hold for the moisture tank index. The text "0" and the value true are not
  // converted to numbers.
  for (const char* value : {
           R"({"index":9223372036854775807,"remain_ml":1})",
           R"({"index":-1})",
           R"({"index":32})",
           R"({"index":1e308})",
           R"({"index":"0"})",
           R"({"index":true})",
       }) {
    push(R"({"method":"REPORT","data":{"/v1/project/peripheral/moisture_tank_status":)" +
         std::string(value) + "}}");
  }
  for (const char* value : {
           R"({"airPurifierRunTime":1e300})",
           R"({"airPurifierRunTime":"60"})",
           R"({"airPurifierRunTime":-1.5})",
       }) {
    push(R"({"method":"REPORT","data":{"/v1/project/peripheral/air_purifier_run_time":)" +
         std::string(value) + "}}");
  }
  // The messages all go to one machine and are judged together here, so a failure does not say
  // which value caused it. The comparison covers the sensor time too: a refused value must not
  // count as fresh data.
  EXPECT_EQ(machine.snapshot(), before);
  // The stores are checked as well, so a refused number cannot have left an entry under a key of
  // its own.
  EXPECT_TRUE(machine.cartridgeStore().empty());
  EXPECT_TRUE(machine.fluidStore().empty());
}

// --- Notifications ---------------------------------------------------------------------------

TEST_F(PushRouterTest, TwoTaskUpdatesInOneNotifyGiveTheirOwnSnapshotsAndTheFinalOne) {
  push(R"({"method":"NOTIFY","data":[)"
       R"({"name":"/v1/project/task/printing-task-update","info":{"id":"T1","name":"Mug",)"
       R"("status":"FAILED","processingTime":30}},)"
       R"({"name":"/v1/project/task/printing-task-update","info":{"id":"T2","name":"Cup",)"
       R"("status":"FAILED"}}]})");
  // Each ended task gives its event, then its record, then a snapshot, and the message adds one
  // more snapshot at the end: 3 + 3 + 1 lines. Neither update waits for the other or is merged
  // with it.
  EXPECT_EQ(trace(),
            (Trace{"event Job failed|Mug|T1", "records T1 FAILED", "snapshot",
                   "event Job failed|Cup|T2", "records T2 FAILED", "snapshot", "snapshot"}));
}

TEST_F(PushRouterTest, ATaskUpdateThatGoesOnYieldsItsSnapshotAlone) {
  push(R"({"method":"NOTIFY-RECORD","data":[)"
       R"({"name":"/v1/project/task/printing-task-update","info":{"id":"T1","name":"Mug",)"
       R"("status":"PRINTING","currentPrintPass":1,"totalPrintPass":4}},)"
       R"({"name":"/v1/project/task/printing-task-update"}]})");
  // The second entry has no info and yields nothing. One snapshot comes from the update, the other
  // closes the message.
  EXPECT_EQ(trace(), (Trace{"snapshot", "snapshot"}));
  // One of four passes is 25 percent. The at call throws if no snapshot was recorded, where an
  // index would be undefined behaviour.
  EXPECT_EQ(recorder.snapshots.at(0).jobProgress, 25.0);
}

// The notification carries no tasks, so the router can only ask for the lists to be fetched again.
TEST_F(PushRouterTest, ATaskListUpdateAsksForAFullRefresh) {
  push(R"({"method":"NOTIFY","data":[{"name":"/v1/project/task/task-list-update"}]})");
  EXPECT_EQ(trace(), (Trace{"refresh", "snapshot"}));
}

TEST_F(PushRouterTest, ACleaningStartNamesTheRunningNozzleCheckPassAndDropsAPendingPause) {
  const std::string cleanStart =
      R"({"method":"NOTIFY","data":[{"name":"/v1/project/clean/start"}]})";
  push(cleanStart);
  process(R"("taskNoQueue")", "start");
  push(cleanStart);
  // The first cleaning comes before any nozzle check and gives no event; it only drops the pause.
  // The second falls within pass 1 and names it. Starting the check itself does not touch a
  // pending pause.
  EXPECT_EQ(trace(),
            (Trace{"cancel pause", "snapshot", "event Nozzle check started|Pass 1|-", "snapshot",
                   "event Nozzle check cleaning|Print head cleaning \u00B7 Pass 1|-",
                   "cancel pause", "snapshot"}));
  // Cleaning is a step within the check and does not end it.
  EXPECT_TRUE(jobs.nozzleChecks.isRunning);
}

TEST_F(PushRouterTest, ProcessTaskIdsAreTextsOrIntegersAndTheNozzleCheckIdInAnyCase) {
  // The \n is a JSON escape that the parser turns into a line break, since the literal is raw. The
  // id is recognised only after trimming and without regard to case.
  process(R"(" TaskNoQueue\n")", "start");
  EXPECT_EQ(jobs.nozzleChecks.pass, 1);
  // A nozzle check is kept in its own state and does not become the active job.
  EXPECT_EQ(machine.active().id, std::nullopt);

  process("42", "start");
  EXPECT_EQ(machine.active().id, "42");
  process("4.5", "start");  // neither text nor integer: an empty task id
  process("true", "start");
  process("1e300", "start");
  // An empty task id does not replace the active one, so 42 stays in place through the three steps
  // above.
  EXPECT_EQ(machine.active().id, "42");
  // The three steps with unusable ids still give a start event, but with no name and no task id.
  // They do not borrow those of job 42, although it is still active.
  EXPECT_EQ(trace(),
            (Trace{"event Nozzle check started|Pass 1|-", "snapshot", "cancel pause",
                   "event Job started|42|42", "snapshot", "cancel pause", "event Job started||-",
                   "snapshot", "cancel pause", "event Job started||-", "snapshot", "cancel pause",
                   "event Job started||-", "snapshot"}));
}

TEST_F(PushRouterTest, AProcessStepWithoutContentOrActionDoesNothing) {
  push(R"({"method":"NOTIFY","data":[{"name":"/v1/platform/device/process"},)"
       R"({"name":"/v1/platform/device/process","content":{"taskId":"T1"}},)"
       R"({"name":"/v1/platform/device/process","content":{"taskId":"T1","action":"Start"}},)"
       R"({"name":"/v1/platform/device/process","content":{"taskId":"T1","action":5}}]})");
  // A missing, misspelt or non-text action gives no event and no effect on a pause.
  EXPECT_EQ(trace(), Trace{"snapshot"});
  // The task id is taken over even though none of the actions was usable, so a step without an
  // action can still change the active job.
  EXPECT_EQ(machine.active().id, "T1");
}

// --- Job process events ----------------------------------------------------------------------

TEST_F(PushRouterTest, AJobFromStartToFinish) {
  // Gives the machine the name and the 95 seconds that the finish below reports. The process steps
  // themselves carry only an id and an action.
  push(R"({"method":"NOTIFY","data":[{"name":"/v1/project/task/printing-task-update",)"
       R"("info":{"id":"T7","name":"Mug","status":"PRINTING","processingTime":95}}]})");
  recorder.clear();
  recorder.clock = at(100);
  process(R"("T7")", "start");
  process(R"("T7")", "finish");
  // The finish event joins name and duration: 95 seconds become 1m 35s. The record follows its
  // event and comes before the snapshot.
  EXPECT_EQ(trace(),
            (Trace{"cancel pause", "event Job started|Mug|T7", "snapshot", "cancel pause",
                   "event Job finished|Mug \u00B7 1m 35s|T7", "records T7 FINISHED", "snapshot"}));

  const auto events = recorder.events;
  ASSERT_EQ(events.size(), 2u);
  // Both events have the same job and the same time, so only the id tells them apart.
  EXPECT_NE(events[0].id, events[1].id);
  EXPECT_EQ(events[1].date, at(100));
  EXPECT_EQ(events[1].kind, EventKind::job);

  // The record is built from the active job, because the process step has neither a name nor a
  // time. The finish time is the clock of the recorder.
  CompletedJobRecord expected;
  expected.taskID = "T7";
  expected.name = "Mug";
  expected.status = "FINISHED";
  expected.finishTime = at(100);
  expected.processingTime = 95;
  EXPECT_EQ(recorder.records.at(0), std::vector<CompletedJobRecord>{expected});
}

TEST_F(PushRouterTest, ACancelledJobOfUnknownNameWithoutElapsedTime) {
  process(R"("T9")", "cancel");
  process(R"("T8")", "finish");
  // With no name known the id stands in for it, and with no elapsed time the detail ends there,
  // without a separator or a zero duration.
  EXPECT_EQ(trace(),
            (Trace{"cancel pause", "event Job cancelled|T9|T9", "records T9 CANCELLED", "snapshot",
                   "cancel pause", "event Job finished|T8|T8", "records T8 FINISHED", "snapshot"}));
  const auto records = recorder.records;
  EXPECT_EQ(records.at(0).at(0).processingTime, std::nullopt);
  EXPECT_EQ(records.at(0).at(0).inkUsedUl, InkAmounts{});
}

TEST_F(PushRouterTest, AJobWithoutTaskIdGetsEventsButNoRecord) {
  push(R"({"method":"NOTIFY","data":[{"name":"/v1/project/task/printing-task-update",)"
       R"("info":{"id":"T1","status":"PRINTING","processingTime":61}}]})");
  recorder.clear();
  // The empty id leaves T1 active, so its 61 seconds still appear as 1m 1s. No name precedes them,
  // hence no separator. A record needs the id of the step itself and is not filed under T1.
  process(R"("")", "finish");
  process(R"("")", "cancel");
  EXPECT_EQ(trace(), (Trace{"cancel pause", "event Job finished|1m 1s|-", "snapshot",
                            "cancel pause", "event Job cancelled||-", "snapshot"}));
}

// A process step for another job starts it afresh: the old job's time is not the new one's.
TEST_F(PushRouterTest, ANewTaskIdDoesNotInheritTheOldJobsElapsedTime) {
  push(R"({"method":"NOTIFY","data":[{"name":"/v1/project/task/printing-task-update",)"
       R"("info":{"id":"T1","status":"PRINTING","processingTime":600}}]})");
  // The new id resets the job before the finish is reported. Otherwise the 600 seconds of T1 would
  // end up in the record of T2 and as 10 minutes in its event.
  process(R"("T2")", "finish");
  const auto records = recorder.records;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at(0).taskID, "T2");
  EXPECT_EQ(records[0].at(0).processingTime, std::nullopt);
  EXPECT_EQ(recorder.events.at(0).detail, "T2");
}

TEST_F(PushRouterTest, PauseIsScheduledAndReportedWhenDue) {
  push(R"({"method":"NOTIFY","data":[{"name":"/v1/project/task/printing-task-update",)"
       R"("info":{"id":"T1","name":"Mug","status":"PRINTING"}}]})");
  recorder.clear();
  process(R"("T1")", "pause");
  // The pause step only schedules; no event goes out yet, and the flag stays false until the pause
  // is really reported. A resume or an end in between can thus still drop it.
  EXPECT_EQ(trace(), (Trace{"pause T1", "snapshot"}));
  EXPECT_FALSE(jobs.userPaused);

  // Stands in for the scheduled call falling due. It records an event but yields no snapshot, as
  // the trace below shows.
  router().emitPausedEvent("T1");
  EXPECT_TRUE(jobs.userPaused);
  process(R"("T1")", "resume");
  // The first resume clears the flag, so the second one has no reported pause to answer. It still
  // cancels and yields a snapshot but gives no event.
  process(R"("T1")", "resume");
  EXPECT_EQ(trace(), (Trace{"pause T1", "snapshot", "event Job paused|Mug|T1", "cancel pause",
                            "event Job resumed|Mug|T1", "snapshot", "cancel pause", "snapshot"}));
}

TEST_F(PushRouterTest, APauseWithoutTaskIdIsThePrintersOwn) {
  router().emitPausedEvent("");
  // Without an id there is no job to name, so a fixed sentence fills the detail.
  EXPECT_EQ(trace(), Trace{"event Job paused|The printer paused the job.|-"});
}

TEST_F(PushRouterTest, AnEndAfterAReportedPauseClearsIt) {
  for (const char* action : {"start", "finish", "cancel"}) {
    // Set by hand to skip the scheduling. Each action must clear the flag, or a later resume would
    // report the end of a pause that belongs to an earlier run.
    jobs.userPaused = true;
    process(R"("T1")", action);
    EXPECT_FALSE(jobs.userPaused) << action;
  }
  jobs.userPaused = true;
  process(R"("T1")", "pause");  // a second pause keeps it until its own event or a reset
  EXPECT_TRUE(jobs.userPaused);
}

TEST_F(PushRouterTest, ANozzleCheckOfTwoPassesGivesOneRecordId) {
  // Pass 1 runs from 0 to 60 and pass 2 from 80 to 140 on the clock of the recorder. The second
  // start comes after a finish, yet it continues the same check as pass 2.
  process(R"("taskNoQueue")", "start");
  recorder.clock = at(60);
  process(R"("taskNoQueue")", "finish");
  recorder.clock = at(80);
  process(R"("TASKNOQUEUE")", "start");
  recorder.clock = at(140);
  process(R"("taskNoQueue")", "finish");
  // Each event gives the duration of its own pass, 60 seconds or 1m. Both records carry the same
  // id although they were made at different times, so the id must not depend on the moment of the
  // finish.
  EXPECT_EQ(trace(), (Trace{"event Nozzle check started|Pass 1|-", "snapshot",
                            "event Nozzle check finished|Pass 1 \u00B7 1m|-",
                            "records nozzle-check-1704067200 FINISHED", "snapshot",
                            "event Nozzle check started|Pass 2|-", "snapshot",
                            "event Nozzle check finished|Pass 2 \u00B7 1m|-",
                            "records nozzle-check-1704067200 FINISHED", "snapshot"}));
  // The record covers the whole check from the first start, 140 - 0, and so includes the 20
  // seconds between the passes. Adding up the passes would give 120.
  EXPECT_EQ(recorder.records.at(1).at(0).processingTime, 140);
  EXPECT_EQ(machine.active().id, std::nullopt);
}

}  // namespace
}  // namespace tintwell
