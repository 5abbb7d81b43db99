// A full poll round with the printer's usual answers, then a run of pushed reports and task
// notifications, folded into one snapshot that is compared as a whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "printer/printer_state_machine.hpp"
#include "state_machine_test_support.hpp"

namespace tintwell {
namespace {

using test_support::at;
using test_support::json;
using test_support::loggedInMachine;

// The answers of a full poll, in the order the session asks for them.
const char* const peripheralStatus =
    R"({"doors":[{"type":1,"status":false},{"type":2,"status":false}],"lid":false,"filter":true})";

// Position in each list gives the slot, so the entries without a tank must stay to keep the later
// ones in place. The first name, "UV-C", does not reach the snapshot, which expects "Cyan"; the
// other tanks send no name and still get one.
const char* const inkTank = R"({
  "inkRoad1": [
    {"serial":"O1INK1UC0001","exist":true,"remain_ml":62.5,"full_ml":125,"level":0,"name":"UV-C"},
    {"serial":"O1INK1UM0002","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
    {"serial":"O1INK1UY0003","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
    {"serial":"O1INK1UK0004","exist":true,"remain_ml":10,"full_ml":125,"level":1},
    {"serial":"O1INK1UV0005","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
    {"serial":"O1INK1UW0006","exist":true,"remain_ml":62.5,"full_ml":125,"level":0}
  ],
  "inkRoad2": [
    {"serial":"O1INK2UH0007","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
    {"serial":"O1INK2UR0008","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
    {"serial":"O1INK2US0009","exist":true,"remain_ml":145,"full_ml":290,"level":0},
    {"exist":false},
    {"serial":"O1INK2UD0010","exist":true,"remain_ml":290,"full_ml":290,"level":0},
    {"exist":false}
  ]
})";

// Pushed reports replace both readings in the first test: 80 ml becomes 75 and waste level 1
// becomes 2.
const char* const maintenanceTank =
    R"({"moisturizing":[{"exist":true,"remain_ml":80,"full_ml":125,"serial":"M1"}],)"
    R"("waste":{"exist":true,"level":1}})";

const char* const tempHumity = R"({"temp":24.25,"humity":55.55})";

// The second temperature has two decimals to show the rounding: 41.26 is expected as 41.3.
const char* const printerHeadParam =
    R"({"printer_head_param":[{"ink_road":1,"temp":39.9,"work_state":1},)"
    R"({"ink_road":2,"temp":41.26,"work_state":0}]})";

// The spaces around "Cup" are deliberate input: the running job's name keeps them, the table of
// job names drops them. Times here are in milliseconds, while inkPadCleanedAt in the configuration
// is in seconds.
const char* const taskList = R"({
  "print_tasks": [
    {"id":"B","name":" Cup ","status":"PRINTING","currentPrintPass":3,"totalPrintPass":8,
     "processingTime":120,"estimateTime":600}
  ],
  "history_tasks": [
    {"id":"H1","name":"Mug","status":"FINISHED","updatedAt":1700000000000,
     "createdAt":1699999950000,"finishTime":1700000000000,"processingTime":50,
     "inkUsedUl":[100,200,0,0,0,0,0,0,0,0,0,0],"cleanInkUsedUl":[10,0,0,0,0,0,0,0,0,0,0,0]}
  ],
  "deviceHisTasks": []
})";

// The printer sends its configuration as JSON text inside a string.
const char* const configAll =
    R"({"processTotalTime":3600,"standbyTime":"1.5","processCount":10,"uvLampRunTime":100,)"
    R"("airPurifierRunTime":200,"head1StandardCleanCount":3,"head1FlashCleanCount":1,)"
    R"("head1DeepCleanCount":0,"head2StandardCleanCount":2,"head2FlashCleanCount":0,)"
    R"("head2DeepCleanCount":1,"inkPadCleanedAt":1700000000})";

const char* const machineInfo =
    R"({"deviceName":"O1","sn":"SN123","firmware":{"version":"1.2.3"}})";

const char* const connectedInfo = R"({"mac_addr":"aa:bb:cc:dd:ee:ff"})";

// The percentage is passed in, not worked out from the two volumes, so the expectation does not
// repeat the calculation under test.
Cartridge cartridge(std::int64_t road, std::int64_t slot, std::string serial, std::string name,
                    InkFamily family, std::optional<double> remain, std::optional<double> full,
                    std::optional<double> percent, bool isLow = false) {
  Cartridge c;
  c.road = road;
  c.slot = slot;
  c.serial = std::move(serial);
  c.name = std::move(name);
  c.family = family;
  c.percent = percent;
  c.exists = true;
  c.isLow = isLow;
  c.remainMl = remain;
  c.fullMl = full;
  return c;
}

// An empty slot is still listed, with a name made from its position, such as "Ink path 2 slot 4",
// and with no volumes or percentage.
Cartridge emptySlot(std::int64_t road, std::int64_t slot) {
  Cartridge c = cartridge(road, slot, "",
                          "Ink path " + std::to_string(road) + " slot " + std::to_string(slot),
                          InkFamily::unknown, std::nullopt, std::nullopt, std::nullopt);
  // The helper above marks each cartridge as present, so this has to come after it.
  c.exists = false;
  return c;
}

Instant unixSeconds(std::int64_t seconds) {
  return instantFromUnixMicroseconds(seconds * 1'000'000);
}

// Slots not given stay zero. The list must not be longer than InkAmounts, because std::copy does
// not check the room at the target.
InkAmounts slots(const std::vector<double>& leading) {
  InkAmounts out{};
  std::copy(leading.begin(), leading.end(), out.begin());
  return out;
}

// The state after the poll and all pushes together. Fields not set here must end at their
// defaults, which is how the cleared job fields are checked.
PrinterSnapshot expectedSnapshot() {
  PrinterSnapshot s;
  s.link = LinkPhase::reachable;
  // Finishing the job clears its fields but does not change the activity.
  s.status = PrinterActivity::processing;
  s.reachable = true;
  s.deviceName = "O1";
  s.serialNumber = "SN123";
  s.firmwareVersion = "1.2.3";
  s.macAddress = "aa:bb:cc:dd:ee:ff";
  const auto uv = InkFamily::uv;
  const auto specialty = InkFamily::specialtyUV;
  // Ordered by ink path, then slot. Percentages are remaining over full volume: 10 of 125 ml is 8,
  // 145 of 290 ml is 50.
  s.cartridges = {
      cartridge(1, 1, "O1INK1UC0001", "Cyan", uv, 62.5, 125, 50.0),
      cartridge(1, 2, "O1INK1UM0002", "Magenta", uv, 62.5, 125, 50.0),
      cartridge(1, 3, "O1INK1UY0003", "Yellow", uv, 50, 125, 40.0),  // the ink-tank report
      cartridge(1, 4, "O1INK1UK0004", "Black", uv, 10, 125, 8.0, true),
      cartridge(1, 5, "O1INK1UV0005", "Varnish", uv, 62.5, 125, 50.0),
      cartridge(1, 6, "O1INK1UW0006", "White", uv, 62.5, 125, 50.0),
      cartridge(2, 1, "O1INK2UH0007", "Fluorescent Yellow", specialty, 62.5, 125, 50.0),
      cartridge(2, 2, "O1INK2UR0008", "Fluorescent Red", specialty, 100, 125, 80.0),  // device info
      cartridge(2, 3, "O1INK2US0009", "Flexible White", specialty, 145, 290, 50.0),
      emptySlot(2, 4),
      cartridge(2, 5, "O1INK2UD0010", "Rigid White", specialty, 290, 290, 100.0),
      emptySlot(2, 6),
  };
  PrintHead head1;
  head1.road = 1;
  head1.celsius = 39.9;
  head1.workState = 1;
  PrintHead head2;
  head2.road = 2;
  head2.celsius = 41.3;
  head2.workState = 0;
  s.heads = {head1, head2};
  FluidTank moist;
  // Counted from one here, while the pushed report calls the same tank index 0.
  moist.index = 1;
  moist.percent = 60.0;  // the moisture-tank report
  moist.exists = true;
  moist.serial = "M1";
  moist.remainMl = 75.0;
  moist.fullMl = 125.0;
  s.fluids = {moist};
  s.ambientCelsius = 25.5;
  s.ambientHumidity = 48.0;
  s.frontDoorOpen = true;
  // The pushed door report names only type 1, so the rear door, the cover and the filter keep
  // their polled values.
  s.rearDoorOpen = false;
  s.coverOpen = false;
  s.filterInstalled = true;
  s.wasteTankPresent = true;
  s.wasteTankFull = true;
  // The report sends code and level as numbers; the alarm holds them as text.
  s.alarms = {PrinterAlarm{"5027", "2", "Waste ink cartridge full"}};
  // The job finished: its fields are cleared and its time is the last job's.
  s.lastJobTime = 360;
  s.queuedJobs = 0;
  s.workingSeconds = 3600;
  // The standby time arrives as the text "1.5" and counts hours: 1.5 × 3600 = 5400. The working
  // time above it is already in seconds.
  s.standbySeconds = 5400;
  s.sessionCount = 10;
  s.uvLampSeconds = 100;
  // The poll said 200; the pushed device info raised it to 250.
  s.airPurifierSeconds = 250;
  // The two times part here: the task update at 19 moves the sensor time, while the check time
  // stays at the last pushed report, at 17.
  s.lastSuccessfulCheck = at(17);
  s.lastSensorUpdate = at(19);
  s.statusMessage = "";
  // Names are trimmed, come from the running and the history list alike, and outlive the job.
  s.jobNames = {{"B", "Cup"}, {"H1", "Mug"}};
  MaintenanceObservation observation;
  observation.values.head1StandardCleanCount = 3;
  observation.values.head1FlashCleanCount = 1;
  observation.values.head1DeepCleanCount = 0;
  observation.values.head2StandardCleanCount = 2;
  observation.values.head2FlashCleanCount = 0;
  observation.values.head2DeepCleanCount = 1;
  observation.values.inkPadCleanedAt = unixSeconds(1'700'000'000);
  observation.source = MaintenanceSource::live;
  // The time of the counters, the seventh answer of the poll; later reports do not move it.
  observation.observedAt = at(6);
  s.maintenanceObservation = observation;
  return s;
}

// Each step has its own time, so a time stamp in the result tells which step set it.
TEST(PrinterStateMachineFixture, APollRoundAndPushesFoldIntoOneSnapshot) {
  PrinterStateMachine machine = loggedInMachine();
  std::vector<CompletedJobRecord> records;

  machine.applyDoors(json(peripheralStatus), at(0));
  machine.applyInkTanks(json(inkTank), true, at(1));
  machine.applyFluidTanks(json(maintenanceTank), true, at(2));
  machine.applyTempHumidity(json(tempHumity), at(3));
  machine.applyHeadParams(json(printerHeadParam), true, at(4));
  // Only the history entry comes back as a completed record; the printing job yields none yet.
  records = machine.applyTaskLists(json(taskList), at(5));
  // Handed over as a string value, unlike the parsed answers around it, so the machine has to
  // parse the text itself.
  machine.applyCounters(JSONValue::string(configAll), at(6));
  machine.applyDeviceInfo(json(machineInfo), at(7));
  machine.applyMacAddress(json(connectedInfo), at(8));

  // The running job after the poll.
  EXPECT_EQ(machine.snapshot().jobName, " Cup ");
  // Passes done over passes in total: 3 / 8 = 37.5 %. The time remaining is the estimate less the
  // time spent: 600 - 120 = 480.
  EXPECT_EQ(machine.snapshot().jobProgress, 37.5);
  EXPECT_EQ(machine.snapshot().jobTimeRemaining, 480);
  EXPECT_EQ(machine.snapshot().taskTime, 120);
  // Taken from the finished job in the history, not from the one that is running.
  EXPECT_EQ(machine.snapshot().lastJobTime, 50);
  EXPECT_EQ(machine.snapshot().queuedJobs, 1);

  // Pushed reports, as the session unwraps them.
  machine.applyDeviceState("WorkPlay", at(10));
  // Both numbers count from zero, so 0 and 2 mean ink path 1, slot 3. The report has no full
  // volume; the polled 125 ml is kept, and 50 of 125 gives 40 %.
  machine.applyInkTankStatus(0, 2, json(R"({"route":0,"tank_id":2,"remain_ml":50})"), at(11));
  machine.applyDoors(json(R"({"doors":[{"type":1,"status":true}]})"), at(12));
  machine.applyAlarms(
      json(R"([{"info":{"code":5027,"message":"Waste ink cartridge full"},"level":2}])"), at(13));
  machine.applyWasteTank(json(R"({"exist":true,"level":2})"), at(14));
  // Again only the remaining volume is sent: 75 of the polled 125 ml gives 60 %.
  machine.applyMoistureTankStatus(json(R"({"index":0,"remain_ml":75})"), at(15));
  // The empty object holds the place of slot 1 and leaves it as it was, so the 100 ml go to slot
  // 2.
  machine.applyDeviceInfoReport(
      json(R"({"ink_tanks":{"inkRoad2":[{},{"remain_ml":100}]},"airPurifierRunTime":250})"),
      at(16));
  machine.applyTempHumidity(json(R"({"temp":25.5,"humity":48})"), at(17));

  // Task notifications.
  const auto printing = machine.applyTaskUpdate(
      json(R"({"id":"B","status":"PRINTING","currentPrintPass":6,"totalPrintPass":8,)"
           R"("processingTime":300,"estimateTime":600})"),
      at(18));
  // Mere progress changes the snapshot but reports neither an event nor a record.
  EXPECT_EQ(printing, TaskUpdateResult{});
  // 6 / 8 passes, and 600 - 300 seconds left.
  EXPECT_EQ(machine.snapshot().jobProgress, 75.0);
  EXPECT_EQ(machine.snapshot().jobTimeRemaining, 300);
  const auto finished = machine.applyTaskUpdate(
      json(R"({"id":"B","status":"FINISHED","processingTime":360})"), at(19));
  // The end of a print job is reported through the record alone.
  EXPECT_EQ(finished.event, std::nullopt);
  ASSERT_TRUE(finished.record);
  records.push_back(*finished.record);

  // Comparing the whole snapshot also catches a step that changes a field it should leave alone.
  EXPECT_EQ(machine.snapshot(), expectedSnapshot());

  CompletedJobRecord mug;
  mug.taskID = "H1";
  mug.name = "Mug";
  mug.status = "FINISHED";
  mug.createdAt = unixSeconds(1'699'999'950);
  mug.finishTime = unixSeconds(1'700'000'000);
  mug.processingTime = 50;
  mug.inkUsedUl = slots({100, 200});
  mug.cleanInkUsedUl = slots({10});
  CompletedJobRecord cup;
  // This record is built from the update alone, so the times it lacks stay unset and its ink
  // amounts are zero, although the list and the snapshot know more about the job.
  cup.taskID = "B";
  cup.name = "";  // the update carries no name
  cup.status = "FINISHED";
  cup.processingTime = 360;
  cup.inkUsedUl = slots({});
  cup.cleanInkUsedUl = slots({});
  EXPECT_EQ(records, (std::vector<CompletedJobRecord>{mug, cup}));
}

// A repeated poll must not add cartridges, alarms or heads a second time, nor alter a value.
TEST(PrinterStateMachineFixture, TheSameAnswersAgainChangeOnlyTheTimeStamps) {
  PrinterStateMachine machine = loggedInMachine();
  const auto round = [&](std::int64_t t) {
    machine.applyDoors(json(peripheralStatus), at(t));
    machine.applyInkTanks(json(inkTank), true, at(t));
    machine.applyFluidTanks(json(maintenanceTank), true, at(t));
    machine.applyTempHumidity(json(tempHumity), at(t));
    machine.applyHeadParams(json(printerHeadParam), true, at(t));
    machine.applyTaskLists(json(taskList), at(t));
    machine.applyCounters(JSONValue::string(configAll), at(t));
    machine.applyDeviceInfo(json(machineInfo), at(t));
    machine.applyMacAddress(json(connectedInfo), at(t));
  };
  round(0);
  // A copy, so that the second round cannot change what it is compared with.
  PrinterSnapshot first = machine.snapshot();
  round(30);
  PrinterSnapshot second = machine.snapshot();
  EXPECT_EQ(second.lastSuccessfulCheck, at(30));
  EXPECT_EQ(second.lastSensorUpdate, at(30));
  ASSERT_TRUE(second.maintenanceObservation);
  EXPECT_EQ(second.maintenanceObservation->observedAt, at(30));
  // The three time stamps are checked first and then set back to the old values, so the comparison
  // at the end covers all the other fields. A new time stamp that moves with each poll would have
  // to be treated the same way.
  second.lastSuccessfulCheck = first.lastSuccessfulCheck;
  second.lastSensorUpdate = first.lastSensorUpdate;
  second.maintenanceObservation->observedAt = first.maintenanceObservation->observedAt;
  EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace tintwell
