// The bars cover local calendar days; these run once per test zone.
#include <gtest/gtest.h>

#include <limits>

#include "accounting/accounting_fixtures.hpp"
#include "accounting/ink_use_by_cause.hpp"
#include "support/local_settings.hpp"

namespace tintwell {
namespace {

using namespace std::chrono_literals;
using test_support::dayStart;
using test_support::job;
using test_support::utc;

const Instant now = dayStart(2024, 4, 2) + 10h;
const Instant earlierToday = now - 2h;

// Standard and deep counts go on head 1 and the flash count on head 2. The other head 2 counters
// keep the struct's own defaults, so a test that needs them sets them afterwards.
MaintenanceCounterSample counters(Instant at, std::int64_t standard, std::int64_t deep = 0,
                                  std::int64_t flash = 0) {
  MaintenanceCounterSample s;
  s.date = at;
  s.head1StandardCleanCount = standard;
  s.head1DeepCleanCount = deep;
  s.head2FlashCleanCount = flash;
  return s;
}

// The two arrays run in the order of allInkCauseKinds, so entry i of each belongs to kind i. Read
// by rank, the order is headSwitch, standardClean, printing, cleaning, deepClean, other.
TEST(InkCauseKind, RawValuesAndRanks) {
  const char* raw[] = {"printing", "cleaning", "standardClean", "deepClean", "headSwitch", "other"};
  const int rank[] = {2, 3, 1, 4, 0, 5};
  // The bound is the number of kinds, not the length of the arrays: a new kind needs an entry in
  // both, or the loop reads past their ends.
  for (std::size_t i = 0; i < allInkCauseKinds.size(); ++i) {
    EXPECT_EQ(inkCauseKindRawValue(allInkCauseKinds[i]), raw[i]);
    EXPECT_EQ(inkCauseKindFromRawValue(raw[i]), allInkCauseKinds[i]);
    EXPECT_EQ(inkCauseKindRank(allInkCauseKinds[i]), rank[i]);
  }
  EXPECT_EQ(inkCauseKindFromRawValue("Printing"), std::nullopt);
}

// Each bound picks the newest sample at or before it, and a counter that fell between the two
// samples gives 0. With nothing that early, the start falls back to the oldest sample and the end
// to the newest: an end at t - 1h still gives 10 -> 13, so 3. A start sample later than the end
// sample gives no result at all.
TEST(CleaningDeltas, SampleBounds) {
  const Instant t = utc(2024, 3, 1);
  const std::vector<MaintenanceCounterSample> samples = {
      counters(t + 20h, 13, 1, 4), counters(t, 10, 0, 1), counters(t + 10h, 12, 5, 2),
      counters(t + 10h, 11, 3, 2)};  // two at one instant: the later listed is the newer
  struct Case {
    const char* name;
    std::optional<Instant> from;
    Instant to;
    std::optional<CleaningDeltas> expected;
  } cases[] = {
      {"whole history", std::nullopt, t + 30h, CleaningDeltas{3, 1, 3}},
      {"from a sample's instant", t + 10h, t + 30h,
       CleaningDeltas{2, 0, 2}},  // 11 -> 13, 3 -> 1 fell
      {"up to a sample's instant", std::nullopt, t + 10h, CleaningDeltas{1, 3, 1}},
      {"start before the oldest", t - 100h, t + 15h, CleaningDeltas{1, 3, 1}},
      {"all samples after the end", std::nullopt, t - 1h, CleaningDeltas{3, 1, 3}},
      {"start after the end sample", t + 25h, t + 15h, std::nullopt},
      {"both bounds after the newest", t + 40h, t + 50h, CleaningDeltas{0, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cleaningDeltas(samples, c.from, c.to), c.expected) << c.name;
  // Without samples there is nothing to fall back on, so the result is absent, unlike the three
  // zeros when both bounds pick the same sample.
  EXPECT_EQ(cleaningDeltas({}, std::nullopt, t), std::nullopt);
}

TEST(CleaningDeltas, HugeCountersGiveNoGrowth) {
  constexpr auto big = std::numeric_limits<std::int64_t>::max();
  constexpr auto small = std::numeric_limits<std::int64_t>::min();
  const Instant t = utc(2024, 3, 1);
  auto start = counters(t, small, big);
  // small + 0 still fits, so the standard count reaches the subtraction, and big - small is what
  // overflows there.
  start.head2StandardCleanCount = 0;
  start.head2DeepCleanCount = 1;  // the deep sum overflows
  auto end = counters(t + 1h, big, big);
  EXPECT_EQ(cleaningDeltas({start, end}, std::nullopt, t + 2h), (CleaningDeltas{0, 0, 0}));
}

// Jobs are given in microliters and bars in milliliters, so 0.6 becomes 0.0006. A standard clean
// stands for 1.8 ml and a deep clean for 6.3 ml, both marked as estimates, while flash cleans make
// no bar. With two samples from before today both bounds pick the later one, so the rise from 1 to
// 5 is not today's.
TEST(InkUseByCause, Bars) {
  using Bars = std::vector<InkCauseBar>;
  const Instant today = dayStart(2024, 4, 2);
  struct Case {
    const char* name;
    CompletedJobList jobs;
    std::vector<MaintenanceCounterSample> samples;
    bool includeEstimates;
    Bars expected;
  } cases[] = {
      {"nothing", {}, {}, false, Bars{}},
      {"0.4 µl is no bar", {job(earlierToday, {{0, 0.4}})}, {}, false, Bars{}},
      {"0.6 µl is a bar",
       {job(earlierToday, {{0, 0.6}})},
       {},
       false,
       Bars{{InkCauseKind::printing, 0.0006, false}}},
      {"standard 10 -> 13",
       {},
       {counters(today + 1h, 10), counters(today + 2h, 13)},
       false,
       Bars{{InkCauseKind::standardClean, 3 * 1.8, true}}},
      {"deep + 1",
       {},
       {counters(today + 1h, 0, 4), counters(today + 2h, 0, 5)},
       false,
       Bars{{InkCauseKind::deepClean, 6.3, true}}},
      {"flash alone",
       {},
       {counters(today + 1h, 0, 0, 1), counters(today + 2h, 0, 0, 9)},
       false,
       Bars{}},
      {"a reset", {}, {counters(today + 1h, 50, 9), counters(today + 2h, 2, 1)}, false, Bars{}},
      {"window before the oldest sample",
       {},
       {counters(today + 3h, 1), counters(today + 4h, 2)},
       false,
       Bars{{InkCauseKind::standardClean, 1.8, true}}},
      {"samples before the window",
       {},
       {counters(today - 30h, 1), counters(today - 20h, 5)},
       false,
       Bars{}},
      {"estimates left out",
       {job(earlierToday, {{0, 1000}}, {}, "FINISHED", true)},
       {},
       false,
       Bars{}},
      {"estimates asked for",
       {job(earlierToday, {{0, 1000}}, {}, "FINISHED", true)},
       {},
       true,
       Bars{{InkCauseKind::printing, 1.0, false}}},
      {"finished without ink", {job(earlierToday, {}, {}, "FINISHED")}, {}, false, Bars{}},
      {"failed with ink",
       {job(earlierToday, {{3, 2000}}, {{3, 1000}}, "FAILED")},
       {},
       false,
       Bars{{InkCauseKind::printing, 2.0, false}, {InkCauseKind::cleaning, 1.0, false}}},
      {"nozzle check",
       {job(earlierToday, {{3, 2000}}, {}, "FINISHED", false, "NOZZLE_CHECK")},
       {},
       false,
       Bars{}},
      {"yesterday's job", {job(today - 1s, {{3, 2000}})}, {}, false, Bars{}},
      {"all four, in rank order",
       {job(earlierToday, {{0, 3000}}, {{0, 9000}})},
       {counters(today, 1, 1), counters(today + 5h, 2, 2)},
       false,
       Bars{{InkCauseKind::standardClean, 1.8, true},
            {InkCauseKind::printing, 3.0, false},
            {InkCauseKind::cleaning, 9.0, false},
            {InkCauseKind::deepClean, 6.3, true}}},
  };
  for (const auto& c : cases) {
    auto bars = inkUseByCause(c.jobs, c.samples, InkUsageRange::today, c.includeEstimates, now);
    // Fatal, since the loop below indexes expected by the size of bars; a failure ends the whole
    // test, so later cases do not run.
    ASSERT_EQ(bars.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(bars[i].kind, c.expected[i].kind) << c.name;
      EXPECT_NEAR(bars[i].milliliters, c.expected[i].milliliters, 1e-12) << c.name;
      EXPECT_EQ(bars[i].isEstimate, c.expected[i].isEstimate) << c.name;
    }
  }
}

// The end bound is the start of tomorrow and includes a sample at that very instant, though now is
// earlier: 1 -> 4 makes three cleans, and the 100 one second later is left out.
TEST(InkUseByCause, RangeAllRunsToTheNewestSampleBeforeTomorrow) {
  const Instant tomorrow = dayStart(2024, 4, 3);
  std::vector<MaintenanceCounterSample> samples = {
      counters(utc(2023, 1, 1), 1), counters(tomorrow, 4), counters(tomorrow + 1s, 100)};
  auto bars = inkUseByCause({}, samples, InkUsageRange::all, false, now);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_NEAR(bars[0].milliliters, 3 * 1.8, 1e-12);
  // A week that crosses the clock change measures from the newest sample before its start.
  const Instant weekStart = dayStart(2024, 3, 27);
  // Seven days ending on 2 April begin on 27 March. The sample at that very start is the one
  // measured from, so 20 -> 21 is one clean; the sample a minute earlier would make it eleven.
  samples = {counters(weekStart - 1min, 10), counters(weekStart, 20),
             counters(dayStart(2024, 3, 31) + 12h, 21)};
  bars = inkUseByCause({}, samples, InkUsageRange::days7, false, now);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_NEAR(bars[0].milliliters, 1.8, 1e-12);
}

}  // namespace
}  // namespace tintwell
