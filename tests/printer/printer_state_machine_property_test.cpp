// Random JSON trees, built from the keys and values the printer uses and from hostile numbers,
// fed to every applier in random order: nothing throws, the sanitizers stay quiet, and the
// snapshot keeps its invariants.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "printer/printer_state_machine.hpp"
#include "snapshot_invariants.hpp"
#include "state_machine_test_support.hpp"

namespace tintwell {
namespace {

using test_support::at;

// Keys are drawn without regard to where they belong, so "doors" may turn up inside an alarm. The
// array size must match the list: a larger size would compile and leave null pointers at the end,
// which can't be used as member names.
constexpr std::array<const char*, 58> keys = {"doors",
                                              "type",
                                              "status",
                                              "lid",
                                              "filter",
                                              "temp",
                                              "humity",
                                              "humidity",
                                              "processTotalTime",
                                              "standbyTime",
                                              "processCount",
                                              "uvLampRunTime",
                                              "airPurifierRunTime",
                                              "head1StandardCleanCount",
                                              "head2DeepCleanCount",
                                              "inkPadCleanedAt",
                                              "wiperBladeReplacedAt",
                                              "deviceName",
                                              "sn",
                                              "firmware",
                                              "version",
                                              "mac_addr",
                                              "info",
                                              "code",
                                              "message",
                                              "level",
                                              "exist",
                                              "inkRoad1",
                                              "inkRoad2",
                                              "serial",
                                              "name",
                                              "remain_ml",
                                              "full_ml",
                                              "moisturizing",
                                              "waste",
                                              "printer_head_param",
                                              "ink_road",
                                              "work_state",
                                              "ink_tanks",
                                              "index",
                                              "print_tasks",
                                              "history_tasks",
                                              "deviceHisTasks",
                                              "id",
                                              "currentPrintPass",
                                              "totalPrintPass",
                                              "processingTime",
                                              "estimateTime",
                                              "updatedAt",
                                              "createdAt",
                                              "finishTime",
                                              "timeUse",
                                              "inkUsedUl",
                                              "cleanInkUsedUl",
                                              "moistUsedUl",
                                              "pdFileNum",
                                              "processingMode",
                                              "route"};

// Several entries sit at the edge of 64-bit integers. 0x1p63 is one above the largest value,
// -0x1p63 is exactly the smallest, and 9223372036854774784 is the largest double that still fits.
// Converting a double outside that range, an infinity or a NaN to an integer is undefined
// behaviour, which a range check has to prevent.
constexpr std::array<double, 30> numbers = {0,
                                            1,
                                            2,
                                            3,
                                            6,
                                            -1,
                                            0.5,
                                            1.5,
                                            24.25,
                                            55.55,
                                            31,
                                            32,
                                            33,
                                            125,
                                            1e12,
                                            1e300,
                                            -1e300,
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::quiet_NaN(),
                                            0x1p63,
                                            -0x1p63,
                                            9223372036854774784.0,
                                            -9223372036854774784.0,
                                            std::numeric_limits<double>::max(),
                                            std::numeric_limits<double>::denorm_min(),
                                            -0.0,
                                            1700000000000,
                                            62.5,
                                            2.5e15};

// These mix words the appliers recognise with near misses: another letter case, surrounding
// blanks, number texts such as "nan" and "0x1p3" that C library parsing accepts, JSON text that
// decodes to a list or an object, and bytes that aren't valid UTF-8. As with the keys, the array
// size must equal the number of entries.
constexpr std::array<const char*, 30> strings = {"",
                                                 " ",
                                                 "1.5",
                                                 "1e300",
                                                 "nan",
                                                 "inf",
                                                 "-inf",
                                                 "0x1p3",
                                                 "12",
                                                 "+42",
                                                 "abc",
                                                 "FINISHED",
                                                 "FAILED",
                                                 "CANCELED",
                                                 "canceled",
                                                 "PRINTING",
                                                 "PAUSED",
                                                 "RIP_PROCESSING",
                                                 "ABCDEFUC",
                                                 "ABCDEFDW99",
                                                 "ABCDEFXQ",
                                                 "ABCDEFU\xC3\xA9",
                                                 "\xFF\xFE\x80\xC3",
                                                 " uv_fw ",
                                                 "UV Cyan",
                                                 "tasknoqueue",
                                                 "WorkPlay",
                                                 "[1,2,3]",
                                                 "{\"processTotalTime\":5}",
                                                 "\xE2\x80\x8B"};

// Every random choice of a run goes through one generator, so the seed alone decides the sequence
// and a failing seed can be run again with the same build. Adding or removing a draw anywhere
// shifts all later ones, and with them what each seed covers.
class RandomTrees {
 public:
  explicit RandomTrees(std::uint32_t seed) : rng_(seed) {}

  // Gives 0 to n - 1, because both bounds of the distribution are inclusive. n must be at least 1:
  // with 0 the upper bound would fall below the lower one, which the distribution doesn't allow.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Builds a tree by recursion, with depth as the number of levels still allowed. At depth 0 the
  // pick stops at 5, which leaves just the plain values and ends the recursion. Above that, two
  // picks in ten give an object, one an array and one a string with JSON text inside.
  JSONValue value(int depth) {
    const int pick = below(depth > 0 ? 10 : 6);
    switch (pick) {
      case 0:
        return JSONValue::null();
      case 1:
        return JSONValue::boolean(below(2) == 1);
      case 2:
      case 3:
        return JSONValue::number(numbers[below(numbers.size())]);
      case 4:
        return JSONValue::string(strings[below(strings.size())]);
      case 5:
        // Small whole numbers from -5 to 64, so that indices, codes and levels often fall in or
        // near the ranges the appliers expect.
        return JSONValue::number(below(70) - 5);
      case 6:
      case 7: {
        JSONValue::Object members;
        const int n = below(6);
        // The value is drawn before the key, since an assignment evaluates its right side first. A
        // key drawn twice replaces the earlier member, so the object may end up with fewer than n
        // members.
        for (int i = 0; i < n; ++i) members[keys[below(keys.size())]] = value(depth - 1);
        return JSONValue::object(std::move(members));
      }
      case 8: {
        JSONValue::Array elements;
        // The length limit depends on the depth to keep trees from exploding. From a start at
        // depth 4, arrays on the two upper levels have at most 7 elements, while those further
        // down may have up to 39, far more than the twelve ink slots of a real answer.
        const int n = below(depth > 2 ? 8 : 40);
        for (int i = 0; i < n; ++i) elements.push_back(value(depth - 1));
        return JSONValue::array(std::move(elements));
      }
      default:
        // JSON text inside a string, as the printer sends its configuration.
        return JSONValue::string(value(depth - 1).jsonText());
    }
  }

  // Road, slot and index values for the appliers that take them as arguments. Since a number
  // counted from 0 is turned into one counted from 1, the largest 64-bit value matters: adding 1
  // to it would overflow, which the sanitizers report.
  std::int64_t printerNumber() {
    static constexpr std::array<std::int64_t, 10> picks = {0,
                                                           1,
                                                           2,
                                                           31,
                                                           32,
                                                           -1,
                                                           1000,
                                                           std::numeric_limits<std::int64_t>::max(),
                                                           std::numeric_limits<std::int64_t>::min(),
                                                           5};
    return picks[below(picks.size())];
  }

 private:
  std::mt19937 rng_;
};

// Applies one randomly chosen operation. Picks 0 to 20 have a case each and 21 falls to the
// default, so a new applier needs both a case and a higher bound, or it is never picked. Some
// cases draw further arguments, so the generator moves on by a different amount from one pick to
// another.
void applyOne(PrinterStateMachine& m, RandomTrees& r, const JSONValue& v, Instant now) {
  switch (r.below(22)) {
    case 0:
      m.applyDoors(v, now);
      break;
    case 1:
      m.applyTempHumidity(v, now);
      break;
    case 2:
      m.applyCounters(v, now);
      break;
    case 3:
      m.applyDeviceInfo(v, now);
      break;
    case 4:
      m.applyMacAddress(v, now);
      break;
    case 5:
      // The device state is plain text, so a tree that isn't a string is passed as its JSON text.
      // That way any tree yields some input, mostly states the machine doesn't know.
      m.applyDeviceState(v.stringValue() ? *v.stringValue() : v.jsonText(), now);
      break;
    case 6:
      m.applyAlarms(v, now);
      break;
    case 7:
      m.applyWasteTank(v, now);
      break;
    case 8:
      // The flag is drawn too, so that both ways of applying a full list get mixed within one run.
      m.applyInkTanks(v, r.below(2) == 1, now);
      break;
    case 9:
      m.upsertCartridge(r.printerNumber(), r.printerNumber(), v, std::nullopt, r.below(2) == 1);
      break;
    case 10:
      m.applyInkTankStatus(r.printerNumber(), r.printerNumber(), v, now);
      break;
    case 11:
      m.applyFluidTanks(v, r.below(2) == 1, now);
      break;
    case 12:
      m.upsertFluid(r.printerNumber(), v);
      break;
    case 13:
      // Takes no tree; it is in the mix because it works on whatever fluids the earlier steps left
      // behind.
      m.rebuildFluids();
      break;
    case 14:
      m.applyHeadParams(v, r.below(2) == 1, now);
      break;
    case 15:
      m.applyTaskLists(v, now);
      break;
    case 16:
      m.applyTaskUpdate(v, now);
      break;
    case 17:
      m.applyDeviceInfoReport(v, now);
      break;
    case 18:
      m.applyAirPurifierRunTime(v, now);
      break;
    case 19:
      m.applyMoistureTankStatus(v, now);
      break;
    case 20:
      m.setActiveJobID(v.stringValue() ? *v.stringValue() : "");
      break;
    default:
      // The cast needs a number that belongs to a phase, so the bound of 5 must follow the
      // enumeration. The login is set after the link because moving to a phase other than
      // reachable ends the login and would undo it.
      m.setLink(static_cast<LinkPhase>(r.below(5)), "");
      m.setLoggedIn(r.below(2) == 1);
      break;
  }
}

// A failed assertion leaves just this function, not the test that called it. Callers therefore
// have to ask for a fatal failure themselves before they go on.
void checkInvariants(const PrinterStateMachine& m) {
  ASSERT_THAT(test_support::snapshotInvariantViolations(m), ::testing::IsEmpty());
}

TEST(PrinterStateMachineProperty, RandomTreesNeverThrowOrBreakTheSnapshot) {
  // Makes 400 runs of 40 steps, 16,000 calls in all. Each run starts with a new machine, and its
  // state builds up over the steps, so an applier also meets what earlier random calls left
  // behind.
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    // Adds the seed to any failure message, which is what makes a random failure repeatable.
    SCOPED_TRACE(seed);
    RandomTrees r(seed);
    PrinterStateMachine machine(test_support::countingUUIDs());
    for (int step = 0; step < 40; ++step) {
      const JSONValue v = r.value(4);
      ASSERT_NO_THROW(applyOne(machine, r, v, at(step)));
      // Checked after each single call, so a violation belongs to the operation just applied.
      checkInvariants(machine);
      // Without this the loop would go on with a broken snapshot and report the same fault again
      // at every later step and seed.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// The same trees wrapped the way the printer wraps real answers, so that the appliers get past
// their first lookups more often.
TEST(PrinterStateMachineProperty, RandomMembersInsideTheUsualShapes) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    RandomTrees r(seed);
    PrinterStateMachine machine(test_support::countingUUIDs());
    // The link comes first, then the login, as for a real session. The appliers that confirm the
    // link therefore take that path here, which a new machine wouldn't let them do.
    machine.setLink(LinkPhase::reachable, "");
    machine.setLoggedIn(true);
    for (int step = 0; step < 20; ++step) {
      JSONValue::Array elements;
      // At most 7 elements of depth 2. The length is drawn once, in the loop header; drawing it in
      // the condition would choose a new limit on every pass.
      for (int i = 0, n = r.below(8); i < n; ++i) elements.push_back(r.value(2));
      // The elements are copied, not moved, because the loop further down still hands them out one
      // by one.
      const JSONValue list = JSONValue::array(elements);
      // Puts the same list under the given key as the only member, so one set of elements reaches
      // several appliers, each under the key that it looks up.
      const auto wrap = [&](const char* key) {
        JSONValue::Object members;
        members[key] = list;
        return JSONValue::object(std::move(members));
      };
      const Instant now = at(step);
      // The whole block is one macro argument. A comma outside parentheses, as in a declaration of
      // two variables, would split it and break the build.
      ASSERT_NO_THROW({
        machine.applyDoors(wrap("doors"), now);
        machine.applyInkTanks(wrap(r.below(2) ? "inkRoad1" : "inkRoad2"), r.below(2) == 1, now);
        machine.applyFluidTanks(wrap("moisturizing"), r.below(2) == 1, now);
        machine.applyHeadParams(list, r.below(2) == 1, now);
        machine.applyAlarms(list, now);
        machine.applyTaskLists(wrap("print_tasks"), now);
        machine.applyTaskLists(wrap("history_tasks"), now);
        for (const JSONValue& e : elements) {
          // The elements also go in singly, since these appliers take one object rather than a
          // list. They run after the lists, so the updates meet cartridges, fluids and jobs that
          // are already there.
          machine.applyTaskUpdate(e, now);
          machine.applyCounters(e, now);
          machine.applyInkTankStatus(r.printerNumber(), r.printerNumber(), e, now);
          machine.applyMoistureTankStatus(e, now);
        }
      });
      // Checked once per step, after all appliers have run, so a failure names the seed but not
      // which of the calls broke the rule.
      checkInvariants(machine);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tintwell
