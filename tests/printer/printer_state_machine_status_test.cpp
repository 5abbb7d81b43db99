// Link phase, confirmation and time stamps, doors, climate, counters, identity, device state,
// alarms and the waste tank.

#include <gtest/gtest.h>

#include <functional>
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

// An empty message means "no new text", not "clear the text". Only the phase and the reachable
// flag change then, so an earlier explanation stays visible until a new one arrives or an applier
// confirms the link.
TEST(PrinterStateMachineLink, SetLinkKeepsTheTextWhenTheMessageIsEmpty) {
  PrinterStateMachine machine;
  EXPECT_EQ(machine.snapshot(), PrinterSnapshot());

  machine.setLink(LinkPhase::connecting, "Connecting to printer\xE2\x80\xA6");
  EXPECT_EQ(machine.snapshot().link, LinkPhase::connecting);
  EXPECT_FALSE(machine.snapshot().reachable);

  machine.setLink(LinkPhase::reachable, "");
  EXPECT_TRUE(machine.snapshot().reachable);
  EXPECT_EQ(machine.snapshot().statusMessage, "Connecting to printer\xE2\x80\xA6");

  machine.setLink(LinkPhase::notResponding, "");
  EXPECT_EQ(machine.snapshot().link, LinkPhase::notResponding);
  EXPECT_FALSE(machine.snapshot().reachable);
  EXPECT_EQ(machine.snapshot().statusMessage, "Connecting to printer\xE2\x80\xA6");

  machine.setLink(LinkPhase::needsAddress, "Enter the printer address to set up Tintwell.");
  EXPECT_EQ(machine.snapshot().statusMessage, "Enter the printer address to set up Tintwell.");
}

// What each applier stamps and whether it marks the link reachable, given a logged-in link.
struct StampCase {
  const char* name;
  std::function<void(PrinterStateMachine&, Instant)> apply;
  // Set by answers to the session's own requests. Pushed reports leave this stamp alone, as they
  // don't show that a request was answered.
  bool setsSuccessfulCheck;
  // Set by calls that bring live readings, whether polled or pushed. Counters, identity and task
  // lists are polled but leave it alone.
  bool setsSensorUpdate;
  // To confirm means to mark the link reachable and clear the status text, which happens only
  // while logged in.
  bool confirms;
};

// In this table an applier confirms the link exactly when it sets the successful check. The two
// fluid helpers at the end do neither and don't stamp, because they are building blocks for the
// appliers. A new applier needs a row here, and both tests below will then cover it.
std::vector<StampCase> stampCases() {
  // An empty object carries no usable member, so the stamps must come from the call itself and not
  // from a value it read. The lambdas capture it by copy because they outlive this function; a
  // reference would dangle.
  const JSONValue empty = json("{}");
  return {
      {"doors", [=](auto& m, Instant now) { m.applyDoors(empty, now); }, true, true, true},
      {"inkTanks", [=](auto& m, Instant now) { m.applyInkTanks(empty, true, now); }, true, true,
       true},
      {"fluidTanks", [=](auto& m, Instant now) { m.applyFluidTanks(empty, true, now); }, true, true,
       true},
      {"tempHumidity", [=](auto& m, Instant now) { m.applyTempHumidity(empty, now); }, true, true,
       true},
      {"headParams", [](auto& m, Instant now) { m.applyHeadParams(json("[]"), true, now); }, true,
       true, true},
      {"counters", [=](auto& m, Instant now) { m.applyCounters(empty, now); }, true, false, true},
      {"deviceInfo", [=](auto& m, Instant now) { m.applyDeviceInfo(empty, now); }, true, false,
       true},
      {"macAddress", [=](auto& m, Instant now) { m.applyMacAddress(empty, now); }, true, false,
       true},
      {"taskLists", [=](auto& m, Instant now) { m.applyTaskLists(empty, now); }, true, false, true},
      {"deviceState", [](auto& m, Instant now) { m.applyDeviceState("Idle", now); }, false, true,
       false},
      {"alarms", [](auto& m, Instant now) { m.applyAlarms(json("[]"), now); }, false, true, false},
      {"wasteTank", [=](auto& m, Instant now) { m.applyWasteTank(empty, now); }, false, true,
       false},
      {"inkTankStatus", [=](auto& m, Instant now) { m.applyInkTankStatus(0, 0, empty, now); },
       false, true, false},
      {"taskUpdate", [=](auto& m, Instant now) { m.applyTaskUpdate(empty, now); }, false, true,
       false},
      {"upsertFluid", [=](auto& m, Instant) { m.upsertFluid(1, empty); }, false, false, false},
      {"rebuildFluids", [](auto& m, Instant) { m.rebuildFluids(); }, false, false, false},
  };
}

TEST(PrinterStateMachineLink, EachApplierStampsAndConfirmsAsItsKindRequires) {
  for (const StampCase& c : stampCases()) {
    SCOPED_TRACE(c.name);
    PrinterStateMachine machine = loggedInMachine();
    // Makes sure there is a text to clear. Without one, the last check below would find an empty
    // message even for appliers that don't confirm.
    ASSERT_EQ(machine.snapshot().statusMessage, "Connecting to 192.168.1.20\xE2\x80\xA6");
    c.apply(machine, at(10));
    const PrinterSnapshot& s = machine.snapshot();
    // A machine that has just logged in has no stamps, so an applier that shouldn't set one must
    // leave it without a value.
    EXPECT_EQ(s.lastSuccessfulCheck, c.setsSuccessfulCheck ? std::optional(at(10)) : std::nullopt);
    EXPECT_EQ(s.lastSensorUpdate, c.setsSensorUpdate ? std::optional(at(10)) : std::nullopt);
    EXPECT_EQ(s.link, LinkPhase::reachable);
    EXPECT_TRUE(s.reachable);
    EXPECT_EQ(s.statusMessage.empty(), c.confirms);
  }
}

// Data may arrive while the printer is still being paired. It is taken in and stamped, but it must
// not make the link look ready or wipe the instruction the user has to follow.
TEST(PrinterStateMachineLink, NothingConfirmsTheLinkBeforeLogin) {
  for (const StampCase& c : stampCases()) {
    SCOPED_TRACE(c.name);
    PrinterStateMachine machine;
    machine.setLink(LinkPhase::pairing, "Press the button on the printer");
    c.apply(machine, at(10));
    const PrinterSnapshot& s = machine.snapshot();
    // The time stamps follow the table all the same.
    EXPECT_EQ(s.lastSuccessfulCheck, c.setsSuccessfulCheck ? std::optional(at(10)) : std::nullopt);
    EXPECT_EQ(s.lastSensorUpdate, c.setsSensorUpdate ? std::optional(at(10)) : std::nullopt);
    EXPECT_EQ(s.link, LinkPhase::pairing);
    EXPECT_FALSE(s.reachable);
    EXPECT_EQ(s.statusMessage, "Press the button on the printer");
  }
}

TEST(PrinterStateMachineLink, LeavingTheReachablePhaseEndsTheLogin) {
  PrinterStateMachine machine = loggedInMachine();
  machine.setLink(LinkPhase::connecting, "Reconnecting");
  // Moving to another phase drops the login by itself, with no call to setLoggedIn. A late answer
  // from the old connection can then still update the doors but not bring the link back.
  EXPECT_FALSE(machine.loggedIn());
  machine.applyDoors(json(R"({"lid":true})"), at(1));
  EXPECT_EQ(machine.snapshot().link, LinkPhase::connecting);
  EXPECT_EQ(machine.snapshot().statusMessage, "Reconnecting");
  EXPECT_EQ(machine.snapshot().coverOpen, true);

  // The login has to be set again after a return to reachable; the phase alone doesn't restore it.
  machine.setLink(LinkPhase::reachable, "");
  machine.setLoggedIn(true);
  machine.applyDoors(json("{}"), at(2));
  EXPECT_EQ(machine.snapshot().statusMessage, "");

  machine.setLoggedIn(false);
  machine.setLink(LinkPhase::notResponding, "The printer closed the connection.");
  machine.applyDoors(json("{}"), at(3));
  EXPECT_EQ(machine.snapshot().link, LinkPhase::notResponding);
  EXPECT_EQ(machine.snapshot().statusMessage, "The printer closed the connection.");
}

// Each value is optional, so "not reported yet" stays distinct from "closed". The defaulted
// comparison covers all four at once.
struct DoorsState {
  std::optional<bool> front, rear, cover, filter;
  friend bool operator==(const DoorsState&, const DoorsState&) = default;
};

// The values are matched by position, and all four have the same type, so the compiler wouldn't
// notice a swap. The order must follow the struct: front, rear, cover, filter.
DoorsState doorsOf(const PrinterSnapshot& s) {
  return {s.frontDoorOpen, s.rearDoorOpen, s.coverOpen, s.filterInstalled};
}

TEST(PrinterStateMachineStatus, Doors) {
  struct Case {
    const char* value;
    DoorsState expected;
  };
  // Every case starts from front and rear closed, lid closed, filter in place.
  const DoorsState before{false, false, false, true};
  // A door needs a whole-number type of 1 or 2 and a boolean status; anything else is skipped
  // without affecting its neighbours. Nothing is converted: "open", 1 and "yes" don't count as
  // true, and "1" isn't type 1. If a type is repeated the last entry wins, so true, false, true
  // ends as open.
  const Case cases[] = {
      {R"({"doors":[{"type":1,"status":true},{"type":2,"status":"open"}],"lid":false})",
       {true, false, false, true}},
      {R"({"doors":[{"type":1.5,"status":true}]})", before},
      {R"({"doors":[{"type":2,"status":true},{"type":2,"status":false},{"type":2,"status":true}]})",
       {false, true, false, true}},
      {R"({"doors":[{"type":3,"status":true},{"status":true},{"type":1},"x",[1]]})", before},
      {R"({"doors":{"type":1,"status":true},"lid":1,"filter":"yes"})", before},
      {R"({"lid":true,"filter":false})", {false, false, true, false}},
      {R"([{"type":1,"status":true}])", before},
      {R"({"doors":[{"type":"1","status":true}]})", before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    PrinterStateMachine machine = loggedInMachine();
    machine.applyDoors(
        json(
            R"({"doors":[{"type":1,"status":false},{"type":2,"status":false}],"lid":false,"filter":true})"),
        at(0));
    machine.applyDoors(json(c.value), at(1));
    EXPECT_EQ(doorsOf(machine.snapshot()), c.expected);
    // The stamp moves even when no member was usable: it records that a report came, not that
    // something changed.
    EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(1));
  }
}

TEST(PrinterStateMachineStatus, ClimateIsRoundedToATenth) {
  struct Case {
    const char* value;
    std::optional<double> celsius, humidity;
  };
  // Halves are rounded away from zero: 24.25 gives 24.3 and -3.25 gives -3.3. "humity" wins over
  // "humidity" when it holds a number, so 55.55 beats 40, while a null or missing "humity" lets
  // "humidity" through. Numbers sent as text are ignored.
  const Case cases[] = {
      {R"({"temp":24.25,"humity":55.55,"humidity":40})", 24.3, 55.6},
      {R"({"temp":"21","humidity":40.04})", std::nullopt, 40.0},
      {R"({"temp":-3.25,"humity":"55"})", -3.3, std::nullopt},
      {R"({"humity":null,"humidity":12.25})", std::nullopt, 12.3},
      {R"({"temp":21.96})", 22.0, std::nullopt},
      {R"("24.25")", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    PrinterStateMachine machine = loggedInMachine();
    machine.applyTempHumidity(json(c.value), at(1));
    EXPECT_EQ(machine.snapshot().ambientCelsius, c.celsius);
    EXPECT_EQ(machine.snapshot().ambientHumidity, c.humidity);
  }
  // A later value without a key keeps what an earlier one set.
  PrinterStateMachine machine = loggedInMachine();
  machine.applyTempHumidity(json(R"({"temp":24.25,"humity":55.55})"), at(1));
  machine.applyTempHumidity(json(R"({"temp":25})"), at(2));
  EXPECT_EQ(machine.snapshot().ambientCelsius, 25.0);
  EXPECT_EQ(machine.snapshot().ambientHumidity, 55.6);
}

// Only strings are decoded, and any JSON value may be inside, so "5" becomes the number 5. Text
// that doesn't parse comes back unchanged rather than as null, and values that aren't strings pass
// straight through. Callers can therefore decode without first checking which form they have.
TEST(PrinterStateMachineStatus, DecodeEmbeddedJSON) {
  EXPECT_EQ(PrinterStateMachine::decodeEmbeddedJSON(JSONValue::string(R"({"a":[1,true]})")),
            json(R"({"a":[1,true]})"));
  EXPECT_EQ(PrinterStateMachine::decodeEmbeddedJSON(JSONValue::string("5")), JSONValue::number(5));
  EXPECT_EQ(PrinterStateMachine::decodeEmbeddedJSON(JSONValue::string("{oops")),
            JSONValue::string("{oops"));
  EXPECT_EQ(PrinterStateMachine::decodeEmbeddedJSON(JSONValue::string("")), JSONValue::string(""));
  EXPECT_EQ(PrinterStateMachine::decodeEmbeddedJSON(json("[1]")), json("[1]"));
}

TEST(PrinterStateMachineStatus, CountersFromEmbeddedJSONText) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyCounters(
      JSONValue::string(R"({"processTotalTime":3600,"standbyTime":"1.5","processCount":10,)"
                        R"("uvLampRunTime":100,"airPurifierRunTime":200})"),
      at(5));
  const PrinterSnapshot& s = machine.snapshot();
  EXPECT_EQ(s.workingSeconds, 3600);
  EXPECT_EQ(s.standbySeconds, 5400);
  EXPECT_EQ(s.sessionCount, 10);
  EXPECT_EQ(s.uvLampSeconds, 100);
  EXPECT_EQ(s.airPurifierSeconds, 200);
  // None of the maintenance keys are present, so no observation is made up from empty values.
  EXPECT_EQ(s.maintenanceObservation, std::nullopt);
  EXPECT_EQ(s.lastSuccessfulCheck, at(5));
  EXPECT_EQ(s.lastSensorUpdate, std::nullopt);
  EXPECT_EQ(s.statusMessage, "");
}

// The type decides the unit: a number is whole seconds, a string is hours. So 7200 stays 7200,
// while "1.5" gives 1.5 * 3600 = 5400.
TEST(PrinterStateMachineStatus, StandbyTime) {
  struct Case {
    const char* standby;  // JSON text of the member
    std::optional<std::int64_t> seconds;
  };
  // A string must be a finite number from its first to its last character, so blanks at either end
  // rule it out, while an exponent is fine: "1e2" hours are 360000 seconds. Fractions of a second
  // are dropped, so "0.0001" hours, or 0.36 seconds, give 0. The long value times 3600 is just
  // below the 64-bit limit on paper, but as a double it rounds up to 2^63, one too many.
  const Case cases[] = {
      {"7200", 7200},
      {R"("1.5")", 5400},
      {R"("12.5")", 45000},
      {R"("1e2")", 360000},
      {R"("-0.5")", -1800},
      {R"("0.0001")", 0},
      {"2.5", std::nullopt},
      {R"(" 1.5")", std::nullopt},
      {R"("1.5 ")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("abc")", std::nullopt},
      {R"("nan")", std::nullopt},
      {R"("inf")", std::nullopt},
      {R"("1e300")", std::nullopt},
      {R"("-1e300")", std::nullopt},
      {R"("2562047788015215.5")", std::nullopt},  // hours whose seconds leave 64 bits
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standby);
    PrinterStateMachine machine = loggedInMachine();
    machine.applyCounters(json(std::string(R"({"standbyTime":)") + c.standby + "}"), at(1));
    EXPECT_EQ(machine.snapshot().standbySeconds, c.seconds);
  }
  // A value that does not read keeps the earlier one.
  PrinterStateMachine machine = loggedInMachine();
  machine.applyCounters(json(R"({"standbyTime":60})"), at(1));
  machine.applyCounters(json(R"({"standbyTime":"soon"})"), at(2));
  machine.applyCounters(json(R"({})"), at(3));
  EXPECT_EQ(machine.snapshot().standbySeconds, 60);
}

// The clean count sent as the text "4" is read as the number 4. inkPadCleanedAt is in seconds,
// hence the six extra zeros in the expected microseconds. Values the printer didn't send stay
// unset in the observation.
TEST(PrinterStateMachineStatus, CountersCarryTheMaintenanceObservation) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyCounters(
      json(
          R"({"head1StandardCleanCount":3,"head2DeepCleanCount":"4","inkPadCleanedAt":1700000000})"),
      at(7));
  MaintenanceObservation expected;
  expected.values.head1StandardCleanCount = 3;
  expected.values.head2DeepCleanCount = 4;
  expected.values.inkPadCleanedAt = instantFromUnixMicroseconds(1'700'000'000'000'000);
  expected.source = MaintenanceSource::live;
  expected.observedAt = at(7);
  EXPECT_EQ(machine.snapshot().maintenanceObservation, expected);

  // Without any of the ten keys the previous observation stays, though the counters move on.
  machine.applyCounters(json(R"({"processTotalTime":10})"), at(8));
  EXPECT_EQ(machine.snapshot().maintenanceObservation, expected);
  EXPECT_EQ(machine.snapshot().workingSeconds, 10);
}

TEST(PrinterStateMachineStatus, DeviceInfoAndMacAddress) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyDeviceInfo(
      json(R"({"deviceName":"O1","sn":"SN123","firmware":{"version":"1.2.3"}})"), at(1));
  // Each member is judged on its own. The empty name and the numeric version are refused and the
  // earlier values stay, while the new serial number in the same answer is taken.
  machine.applyDeviceInfo(json(R"({"deviceName":"","sn":"SN999","firmware":{"version":7}})"),
                          at(2));
  EXPECT_EQ(machine.snapshot().deviceName, "O1");
  EXPECT_EQ(machine.snapshot().serialNumber, "SN999");
  EXPECT_EQ(machine.snapshot().firmwareVersion, "1.2.3");

  machine.applyMacAddress(json(R"({"mac_addr":"aa:bb:cc:dd:ee:ff"})"), at(3));
  machine.applyMacAddress(json(R"({"mac_addr":""})"), at(4));
  machine.applyMacAddress(json(R"({"mac_addr":12})"), at(5));
  EXPECT_EQ(machine.snapshot().macAddress, "aa:bb:cc:dd:ee:ff");
  // Even an answer whose address can't be used counts as a successful check, because the printer
  // did reply.
  EXPECT_EQ(machine.snapshot().lastSuccessfulCheck, at(5));
}

TEST(PrinterStateMachineStatus, DeviceStateLeavesTheLinkAlone) {
  PrinterStateMachine machine;
  machine.setLink(LinkPhase::notResponding, "The printer closed the connection.");
  machine.applyDeviceState("Sleep", at(1));
  EXPECT_EQ(machine.snapshot().status, PrinterActivity::sleeping);
  EXPECT_EQ(machine.snapshot().link, LinkPhase::notResponding);
  EXPECT_EQ(machine.snapshot().statusMessage, "The printer closed the connection.");
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(1));
  // The state must match as a whole; a longer word that starts with a known one isn't accepted. An
  // unrecognised state replaces the previous one with unknown, so the snapshot doesn't go on
  // showing an outdated activity.
  machine.applyDeviceState("WorkPlayX", at(2));
  EXPECT_EQ(machine.snapshot().status, PrinterActivity::unknown);
}

TEST(PrinterStateMachineStatus, ParseAlarm) {
  struct Case {
    const char* value;
    std::optional<PrinterAlarm> alarm;
  };
  // An alarm needs a code or a message inside "info"; a level by itself isn't enough. Whole
  // numbers become text, so -1 gives "-1", but 50.5 is refused as a code. A bad level doesn't lose
  // the alarm: with code -1 and level 1.5 it is kept with an empty level.
  const Case cases[] = {
      {R"({"info":{"code":5027},"level":2})", PrinterAlarm{"5027", "2", ""}},
      {R"({"info":{"code":"5027","message":"Waste ink cartridge full"},"level":"warn"})",
       PrinterAlarm{"5027", "warn", "Waste ink cartridge full"}},
      {R"({"info":{"message":"Lid open"}})", PrinterAlarm{"", "", "Lid open"}},
      {R"({"level":2})", std::nullopt},
      {R"({"info":{"code":"","message":""},"level":2})", std::nullopt},
      {R"({"info":{"code":50.5,"message":3}})", std::nullopt},
      {R"({"info":"5027"})", std::nullopt},
      {R"({"info":{"code":-1},"level":1.5})", PrinterAlarm{"-1", "", ""}},
      {R"("5027")", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PrinterStateMachine::parseAlarm(json(c.value)), c.alarm);
  }
}

TEST(PrinterStateMachineStatus, AlarmsReplaceTheListOnlyForAnArray) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyAlarms(
      json(R"([{"info":{"code":5027,"message":"Waste ink cartridge full"}},{"level":1},)"
           R"({"info":{"code":"5028"},"level":"1"}])"),
      at(1));
  // Three entries go in and two come out. The one with just a level is dropped, and the order of
  // the others is kept.
  const std::vector<PrinterAlarm> expected{{"5027", "", "Waste ink cartridge full"},
                                           {"5028", "1", ""}};
  EXPECT_EQ(machine.snapshot().alarms, expected);

  // An object is not an alarm list: nothing at all changes, not even the time stamp.
  const PrinterSnapshot before = machine.snapshot();
  machine.applyAlarms(json(R"({"info":{"code":1}})"), at(2));
  EXPECT_EQ(machine.snapshot(), before);

  // An empty array is a valid list and means that no alarm is active, so it clears the old ones
  // and moves the stamp, unlike the object above.
  machine.applyAlarms(json("[]"), at(3));
  EXPECT_TRUE(machine.snapshot().alarms.empty());
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(3));
}

// Level 1 is not full and level 2 is full. Presence and level are read separately, so a tank
// reported as absent can still be full. The second report has text in both members, which leaves
// both values as they were.
TEST(PrinterStateMachineStatus, WasteTank) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyWasteTank(json(R"({"exist":true,"level":1})"), at(1));
  EXPECT_EQ(machine.snapshot().wasteTankPresent, true);
  EXPECT_EQ(machine.snapshot().wasteTankFull, false);
  machine.applyWasteTank(json(R"({"exist":"no","level":"2"})"), at(2));
  EXPECT_EQ(machine.snapshot().wasteTankPresent, true);
  EXPECT_EQ(machine.snapshot().wasteTankFull, false);
  machine.applyWasteTank(json(R"({"exist":false,"level":2})"), at(3));
  EXPECT_EQ(machine.snapshot().wasteTankPresent, false);
  EXPECT_EQ(machine.snapshot().wasteTankFull, true);
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(3));
}

TEST(PrinterStateMachineStatus, AirPurifierReport) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyAirPurifierRunTime(json(R"({"airPurifierRunTime":1.5})"), at(1));
  // A run time that isn't a whole number changes nothing, not even the stamp, which is why the
  // snapshot equals that of a machine that has just logged in. The door report differs: it moves
  // the stamp whatever it contains.
  EXPECT_EQ(machine.snapshot(), loggedInMachine().snapshot());
  machine.applyAirPurifierRunTime(json(R"({"airPurifierRunTime":900})"), at(2));
  EXPECT_EQ(machine.snapshot().airPurifierSeconds, 900);
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(2));
  // This is a pushed report, so it counts as a sensor reading but not as a successful check.
  EXPECT_EQ(machine.snapshot().lastSuccessfulCheck, std::nullopt);
}

}  // namespace
}  // namespace tintwell
