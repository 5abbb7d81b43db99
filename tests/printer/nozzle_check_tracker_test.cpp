/*
 * Feeds timed action strings to a NozzleCheckTracker and compares the events and job records that
 * come back. Most tests go through run, which plays a list of steps into a fresh tracker and
 * returns the outcomes together with the tracker's final state. Times are offsets from one fixed
 * instant and the ids come from a fixed source, so results can be compared exactly. The last two
 * tests call the tracker and its free functions directly, since they look at cleaning events and
 * ids.
 */
#include "printer/nozzle_check_tracker.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tintwell {
namespace {

using namespace std::chrono_literals;

// Its whole seconds reappear in the record id that OnePass expects.
const Instant t = *instantFromUnixSeconds(1'700'000'000);

UUID fixedID() {
  return *UUID::fromString("00000000-0000-4000-8000-000000000001");
}

// The offset counts from t, not from the step before. The action is passed on unchanged, so a step
// can also carry an unknown word.
struct Step {
  std::string action;
  Microseconds offset;
};

// Runs actions and returns the events as "title | detail" and the records.
struct Trace {
  // Only steps that yield an event add an entry, so an index here counts events, not steps.
  std::vector<std::string> events;
  std::vector<CompletedJobRecord> records;
  NozzleCheckTracker tracker;
};

Trace run(const std::vector<Step>& steps) {
  Trace result;
  for (const auto& step : steps) {
    auto outcome = result.tracker.handle(step.action, t + step.offset, fixedID);
    if (outcome.event) {
      // These hold for each event of each scenario. They are EXPECTs because gtest's fatal
      // assertions need a function that returns void.
      EXPECT_EQ(outcome.event->date, t + step.offset);
      EXPECT_EQ(outcome.event->kind, EventKind::job);
      EXPECT_EQ(outcome.event->taskID, std::nullopt);
      result.events.push_back(outcome.event->title + " | " + outcome.event->detail);
    }
    if (outcome.record) result.records.push_back(*outcome.record);
  }
  return result;
}

TEST(NozzleCheckTracker, OnePass) {
  const Trace r = run({{"start", 0s}, {"finish", 95s}});
  EXPECT_EQ(r.events, (std::vector<std::string>{"Nozzle check started | Pass 1",
                                                "Nozzle check finished | Pass 1 \u00B7 1m 35s"}));
  ASSERT_EQ(r.records.size(), 1u);
  const CompletedJobRecord& record = r.records[0];
  EXPECT_EQ(record.taskID, "nozzle-check-1700000000");
  EXPECT_EQ(record.name, "Nozzle check");
  EXPECT_EQ(record.status, "FINISHED");
  EXPECT_EQ(record.processingMode, "NOZZLE_CHECK");
  EXPECT_EQ(record.createdAt, t);
  EXPECT_EQ(record.finishTime, t + 95s);
  EXPECT_EQ(record.processingTime, 95);
  EXPECT_EQ(record.inkUsedUl, InkAmounts{});
  EXPECT_EQ(record.estimateTime, std::nullopt);
  EXPECT_EQ(record.moistUsedUl, std::nullopt);
  EXPECT_FALSE(record.inkIsEstimate);
}

// The event times the pass, the record the whole check: pass 2 runs from 80 s to 140 s and shows
// 1m, while its record starts at t and counts 140 s.
TEST(NozzleCheckTracker, PassesOfOneCheckShareTheRecord) {
  const Trace r = run({{"start", 0s}, {"finish", 60s}, {"start", 80s}, {"finish", 140s}});
  EXPECT_EQ(r.events[2], "Nozzle check started | Pass 2");
  EXPECT_EQ(r.events[3], "Nozzle check finished | Pass 2 \u00B7 1m");
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[1].taskID, r.records[0].taskID);
  EXPECT_EQ(r.records[1].createdAt, t);
  EXPECT_EQ(r.records[1].processingTime, 140);
}

// The gap runs from the last finish, at 60 s, to the next start. A start at 90 s leaves 30 s and
// joins as pass 2; at 91 s it is 31 s and a new check begins.
TEST(NozzleCheckTracker, ThirtySecondsJoinAPassToTheCheck) {
  struct Case {
    Microseconds nextStart;
    std::string detail;
    bool sameCheck;
  };
  const std::vector<Case> cases = {
      {90s, "Nozzle check started | Pass 2", true},
      {91s, "Nozzle check started | Pass 1", false},
      {50s, "Nozzle check started | Pass 2", true},  // before the last finish counts as within
  };
  for (const auto& c : cases) {
    const Trace r = run(
        {{"start", 0s}, {"finish", 60s}, {"start", c.nextStart}, {"finish", c.nextStart + 10s}});
    EXPECT_EQ(r.events[2], c.detail);
    EXPECT_EQ(r.records[1].taskID == r.records[0].taskID, c.sameCheck);
  }
}

TEST(NozzleCheckTracker, OutOfOrderActions) {
  // A very short pass shows no duration.
  EXPECT_EQ(run({{"start", 0s}, {"finish", 400ms}}).events[1], "Nozzle check finished | Pass 1");
  // Pause and resume only while a pass runs.
  const Trace idle = run({{"pause", 0s}, {"resume", 1s}, {"bogus", 2s}, {"Start", 3s}});
  EXPECT_TRUE(idle.events.empty());
  // Ignored actions must leave no trace in the state either. "Start" is among them, so matching is
  // case-sensitive.
  EXPECT_EQ(idle.tracker, NozzleCheckTracker());
  const Trace paused = run({{"start", 0s}, {"pause", 5s}, {"resume", 9s}});
  EXPECT_EQ(paused.events, (std::vector<std::string>{"Nozzle check started | Pass 1",
                                                     "Nozzle check paused | Pass 1",
                                                     "Nozzle check resumed | Pass 1"}));
  // A start during a pass begins a new check.
  const Trace restarted = run({{"start", 0s}, {"start", 10s}, {"finish", 20s}});
  EXPECT_EQ(restarted.events[1], "Nozzle check started | Pass 1");
  // The pass given up at 10 s leaves no record; the first one belongs to the new check.
  EXPECT_EQ(restarted.records[0].createdAt, t + 10s);
  // A finish without a start.
  const Trace orphan = run({{"finish", 0s}});
  EXPECT_EQ(orphan.events, (std::vector<std::string>{"Nozzle check finished | Pass 1"}));
  EXPECT_EQ(orphan.records[0].processingTime, 0);
  EXPECT_EQ(orphan.tracker.lastFinish, t);
  // A cancel without a check.
  const Trace cancelled = run({{"cancel", 0s}});
  EXPECT_EQ(cancelled.records[0].status, "CANCELLED");
  EXPECT_EQ(cancelled.records[0].createdAt, t);
}

// The last start comes 5 s after the cancel and 25 s after the finish, within the joining time,
// yet it is pass 1 again because the cancel ended the check.
TEST(NozzleCheckTracker, CancelClosesTheCheck) {
  const Trace r =
      run({{"start", 0s}, {"finish", 30s}, {"start", 40s}, {"cancel", 50s}, {"start", 55s}});
  EXPECT_EQ(r.events[3], "Nozzle check cancelled | Nozzle check");
  EXPECT_EQ(r.events[4], "Nozzle check started | Pass 1");
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[1].status, "CANCELLED");
  EXPECT_EQ(r.records[1].createdAt, t);
  // Counted from the first start to the cancel, with the pause between the passes included.
  EXPECT_EQ(r.records[1].processingTime, 50);
  EXPECT_EQ(r.tracker.currentStart, t + 55s);
}

// No cleaning event comes before the first pass or between two passes, even though the check could
// still be continued then.
TEST(NozzleCheckTracker, CleaningEventsWhileAPassRuns) {
  NozzleCheckTracker tracker;
  EXPECT_EQ(nozzleCleaningEvent(tracker, t, fixedID), std::nullopt);
  tracker.handle("start", t, fixedID);
  tracker.handle("finish", t + 10s, fixedID);
  EXPECT_EQ(nozzleCleaningEvent(tracker, t + 11s, fixedID), std::nullopt);
  tracker.handle("start", t + 20s, fixedID);
  const auto event = nozzleCleaningEvent(tracker, t + 25s, fixedID);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->title, "Nozzle check cleaning");
  EXPECT_EQ(event->detail, "Print head cleaning \u00B7 Pass 2");
  EXPECT_EQ(event->date, t + 25s);
  EXPECT_EQ(event->id, fixedID());
}

// Fractions are cut towards zero: -1.5 gives -1, where rounding down would give -2. The double
// hyphen is the separator followed by the minus sign.
TEST(NozzleCheckTracker, RecordIDs) {
  EXPECT_EQ(nozzleCheckRecordID(*instantFromUnixSeconds(1.9)), "nozzle-check-1");
  EXPECT_EQ(nozzleCheckRecordID(*instantFromUnixSeconds(-0.5)), "nozzle-check-0");
  EXPECT_EQ(nozzleCheckRecordID(*instantFromUnixSeconds(-1.5)), "nozzle-check--1");
  // Random ids by default, distinct per event.
  NozzleCheckTracker tracker;
  const auto first = tracker.handle("start", t).event;
  const auto second = tracker.handle("pause", t).event;
  EXPECT_NE(first->id, second->id);
}

}  // namespace
}  // namespace tintwell
