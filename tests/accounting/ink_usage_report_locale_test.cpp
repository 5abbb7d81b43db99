// Reports count local calendar days; these run once per test zone.
#include <gtest/gtest.h>

#include "accounting/accounting_fixtures.hpp"
#include "accounting/ink_usage_report.hpp"
#include "support/local_settings.hpp"

namespace tintwell {
namespace {

using namespace std::chrono_literals;
using test_support::dayStart;
using test_support::job;
using test_support::utc;

// The expected costs below spread the UV-C price over 125 ml and the UV-FW price over 290 ml, so 1
// ml of cyan costs 19.99 / 125, about 0.16.
const InkPriceTable prices = {{"UV-C", 19.99}, {"UV-M", 19.99}, {"UV-FW", 34.99}};

// 2 April 2024, ten hours into the day; the week back crosses Berlin's spring-forward night
// of 31 March.
const Instant now = dayStart(2024, 4, 2) + 10h;

TEST(InkUsageRange, RawValues) {
  // In the order of allInkUsageRanges, because the loop pairs the two by index: a new range needs
  // its text at the same position here.
  const char* raw[] = {"1D", "7D", "30D", "90D", "All"};
  for (std::size_t i = 0; i < allInkUsageRanges.size(); ++i) {
    EXPECT_EQ(inkUsageRangeRawValue(allInkUsageRanges[i]), raw[i]);
    EXPECT_EQ(inkUsageRangeFromRawValue(raw[i]), allInkUsageRanges[i]);
  }
  // Parsing is exact: a text in another case, or an empty one, gives no range instead of falling
  // back to a default.
  EXPECT_EQ(inkUsageRangeFromRawValue("all"), std::nullopt);
  EXPECT_EQ(inkUsageRangeFromRawValue(""), std::nullopt);
}

TEST(ReportingWindow, CalendarDays) {
  // Today is one of the days counted, so a range of N days starts N - 1 days back: 2 April less 6
  // days is 27 March, and less 89 days, over the leap day, is 4 January.
  struct Case {
    InkUsageRange range;
    std::optional<Instant> start;
  } cases[] = {
      {InkUsageRange::today, dayStart(2024, 4, 2)},
      {InkUsageRange::days7, dayStart(2024, 3, 27)},
      {InkUsageRange::days30, dayStart(2024, 3, 4)},
      {InkUsageRange::days90, dayStart(2024, 1, 4)},
      {InkUsageRange::all, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inkUsageRangeStartDate(c.range, now), c.start) << inkUsageRangeRawValue(c.range);
    auto w = reportingWindow(c.range, now);
    EXPECT_EQ(w.start, c.start);
    // The window runs to the start of tomorrow, not to `now`, and this holds for the range without
    // a start too.
    EXPECT_EQ(w.end, dayStart(2024, 4, 3));
  }
  // The same at the first and the last instant of the day.
  EXPECT_EQ(reportingWindow(InkUsageRange::days7, dayStart(2024, 4, 2)),
            reportingWindow(InkUsageRange::days7, dayStart(2024, 4, 3) - 1us));
}

TEST(ReportingWindow, DaysAreNotMultiplesOf24HoursAcrossAClockChange) {
  // Berlin's spring week holds one day of 23 hours, so 6 * 24 + 23 = 167 h; the autumn week, 23 to
  // 29 October, holds one of 25 hours, so 169 h. Stepping back by 24 h at a time would miss both
  // midnights.
  auto spring = reportingWindow(InkUsageRange::days7, now);
  auto autumn = reportingWindow(InkUsageRange::days7, dayStart(2024, 10, 29) + 10h);
  if (test::inZone("Europe/Berlin")) {
    EXPECT_EQ(spring.start, utc(2024, 3, 26, 23));  // 00:00 CET
    EXPECT_EQ(spring.end, utc(2024, 4, 2, 22));     // 00:00 CEST
    EXPECT_EQ(spring.end - *spring.start, 167h);
    EXPECT_EQ(autumn.end - *autumn.start, 169h);
  } else {
    // This expects that the other zones the test runs in have no clock change within either week.
    EXPECT_EQ(spring.end - *spring.start, 168h);
    EXPECT_EQ(autumn.end - *autumn.start, 168h);
  }
}

TEST(InkUsageReport, NoJobs) {
  for (auto range : allInkUsageRanges) {
    auto r = InkUsageReport::make({}, range, false, prices, now);
    EXPECT_EQ(r.range, range);
    EXPECT_EQ(r.jobCount, 0);
    EXPECT_EQ(r.totalMilliliters, 0);
    EXPECT_TRUE(r.lines.empty());
    // Without ink there is no total at all, as opposed to a total of 0, and the cost is not
    // partial because no line lacks a price.
    EXPECT_EQ(r.totalCost, std::nullopt);
    EXPECT_FALSE(r.isPartialCost);
    // Indexed by the enum's numeric value, so the order must follow InkUsageRange. All history has
    // no first day to fill from and gets no points here.
    const std::size_t points[] = {1, 7, 30, 90, 0};
    ASSERT_EQ(r.daily.size(), points[static_cast<int>(range)]);
    // The day offset is worked out unsigned and wraps; the cast to int makes it negative again.
    // With 7 points, i = 0 gives -6, which is 27 March, and i = 6 gives 0, today.
    for (std::size_t i = 0; i < r.daily.size(); ++i) {
      // One zero point per local midnight, oldest first, across the clock change.
      const Instant day = *startOfLocalDay(
          addingDays(LocalDate{2024, 4, 2}, static_cast<int>(i + 1 - r.daily.size())));
      EXPECT_EQ(r.daily[i], (InkUsageDayPoint{day, 0, 0, 0, std::nullopt, 0, 0}));
    }
  }
}

// The offsets lie on both sides of each limit: 6 days back is the oldest day the 7-day range takes
// and 7 the first it drops, so it counts 0, 1 and 6, three jobs. In the same way 29 and 30 test
// the 30-day range, and 89 and 90 the 90-day one.
TEST(InkUsageReport, EachRange) {
  // One measured job of 1000 µl cyan at noon on each of these days back from today.
  const int daysBack[] = {0, 1, 6, 7, 29, 30, 89, 90, 400};
  CompletedJobList jobs;
  for (int back : daysBack) {
    jobs.push_back(
        job(*startOfLocalDay(addingDays(LocalDate{2024, 4, 2}, -back)) + 12h, {{0, 1000}}));
  }
  struct Case {
    InkUsageRange range;
    std::int64_t jobs;
    std::size_t points;
  } cases[] = {
      {InkUsageRange::today, 1, 1},   {InkUsageRange::days7, 3, 7}, {InkUsageRange::days30, 5, 30},
      {InkUsageRange::days90, 7, 90}, {InkUsageRange::all, 9, 9},
  };
  for (const auto& c : cases) {
    auto r = InkUsageReport::make(jobs, c.range, false, prices, now);
    EXPECT_EQ(r.jobCount, c.jobs) << inkUsageRangeRawValue(c.range);
    EXPECT_EQ(r.jobsWithMeasuredInk, c.jobs);
    // Each job is 1000 µl, or 1 ml, so the millilitres equal the job count.
    EXPECT_DOUBLE_EQ(r.totalMilliliters, static_cast<double>(c.jobs));
    EXPECT_DOUBLE_EQ(*r.totalCost, static_cast<double>(c.jobs) * 19.99 / 125);
    ASSERT_EQ(r.daily.size(), c.points);
    // The days must add up to the report's own count, which shows that no job is lost between days
    // or counted in two.
    std::int64_t perDay = 0;
    for (const auto& p : r.daily) perDay += p.jobCount;
    EXPECT_EQ(perDay, c.jobs);
    EXPECT_EQ(r.daily.back().day, dayStart(2024, 4, 2));
    EXPECT_EQ(r.daily.back().jobCount, 1);
  }
  // All history: points only for the days with jobs, oldest first.
  auto all = InkUsageReport::make(jobs, InkUsageRange::all, false, prices, now);
  EXPECT_EQ(all.daily.front().day, *startOfLocalDay(addingDays(LocalDate{2024, 4, 2}, -400)));
  // The next point after 400 days back is 90 days back: the 310 days between them are not filled
  // with zero points.
  EXPECT_EQ(all.daily[1].day, *startOfLocalDay(addingDays(LocalDate{2024, 4, 2}, -90)));
}

TEST(InkUsageReport, DayBoundaries) {
  struct Case {
    const char* name;
    Instant finish;
    bool inWeek;
    std::size_t point;  // index of its day in the week
  } cases[] = {
      {"start of the day 6 days ago", dayStart(2024, 3, 27), true, 0},
      {"last second of the day 7 days ago", dayStart(2024, 3, 27) - 1s, false, 0},
      {"first hour of the change day", dayStart(2024, 3, 31) + 59min + 59s, true, 4},
      {"one hour into the change day", dayStart(2024, 3, 31) + 1h, true, 4},
      {"last second of the change day", dayStart(2024, 4, 1) - 1s, true, 4},
      {"23:59 yesterday", dayStart(2024, 4, 2) - 1min, true, 5},
      {"00:00 today", dayStart(2024, 4, 2), true, 6},
      {"later today than now", dayStart(2024, 4, 3) - 1s, true, 6},
      {"tomorrow (a clock ahead)", dayStart(2024, 4, 3), false, 0},
  };
  for (const auto& c : cases) {
    // One job per report, so a count of 1 at the expected index can only come from this case.
    // Point 0 is 27 March and point 4 is 31 March, the change day in Berlin.
    auto r =
        InkUsageReport::make({job(c.finish, {{1, 500}})}, InkUsageRange::days7, false, prices, now);
    EXPECT_EQ(r.jobCount, c.inWeek ? 1 : 0) << c.name;
    if (c.inWeek) {
      EXPECT_EQ(r.daily[c.point].jobCount, 1) << c.name;
      EXPECT_DOUBLE_EQ(r.daily[c.point].milliliters, 0.5) << c.name;
    }
  }
  // A job with only createdAt is dated by it; one with no date never counts.
  auto created = job(std::nullopt, {{0, 1000}});
  created.createdAt = dayStart(2024, 4, 1) + 10h;
  auto undated = job(std::nullopt, {{0, 1000}});
  // This range has no start, so the undated job is left out for want of a date and not for lying
  // before the window.
  auto r = InkUsageReport::make({created, undated}, InkUsageRange::all, false, prices, now);
  EXPECT_EQ(r.jobCount, 1);
  ASSERT_EQ(r.daily.size(), 1u);
  EXPECT_EQ(r.daily[0].day, dayStart(2024, 4, 1));
}

TEST(InkUsageReport, WhichJobsCount) {
  const Instant t = now - 2h;
  CompletedJobList jobs = {
      job(t, {}, {}, "FAILED"),                                    // not in the window at all
      job(t, {}, {}, "FINISHED"),                                  // counts, without ink
      job(t, {{0, 1000}}, {{0, 500}}, "CANCELLED"),                // counts: it carries ink
      job(t, {{1, 2000}}, {}, "FINISHED", true),                   // an estimate
      job(t, {{1, 9000}}, {}, "FINISHED", false, "nozzle_Check"),  // never
      job(t, {{1, 9000}}, {}, "finished", false, "UV_PRINT"),
  };
  // Three jobs remain: the finished one without ink, the cancelled one and the UV_PRINT one. Their
  // print ink is 1 + 9 = 10 ml, plus 0.5 ml of cleaning. The nozzle check is dropped despite its 9
  // ml, and its mixed case shows that the mode is matched regardless of case.
  auto without = InkUsageReport::make(jobs, InkUsageRange::today, false, prices, now);
  EXPECT_EQ(without.jobCount, 3);
  EXPECT_EQ(without.jobsWithoutInk, 1);
  EXPECT_EQ(without.jobsWithMeasuredInk, 2);
  EXPECT_EQ(without.jobsWithEstimateInk, 0);
  // A skipped estimate is missing from jobCount and from the ink, and shows up only in this
  // counter.
  EXPECT_EQ(without.skippedEstimateJobCount, 1);
  EXPECT_DOUBLE_EQ(without.printMilliliters, 10.0);
  EXPECT_DOUBLE_EQ(without.cleanMilliliters, 0.5);
  EXPECT_DOUBLE_EQ(without.measuredMilliliters, 10.5);
  EXPECT_DOUBLE_EQ(without.estimatedMilliliters, 0);
  EXPECT_EQ(without.daily[0].jobCount, 3);
  EXPECT_EQ(without.daily[0].estimatedJobCount, 0);

  // Including estimates moves that job from the skipped counter into the counts, and its 2 ml into
  // the total and the day: 10.5 + 2 = 12.5 ml.
  auto with = InkUsageReport::make(jobs, InkUsageRange::today, true, prices, now);
  EXPECT_TRUE(with.includeEstimates);
  EXPECT_EQ(with.jobCount, 4);
  EXPECT_EQ(with.jobsWithEstimateInk, 1);
  EXPECT_EQ(with.skippedEstimateJobCount, 0);
  EXPECT_DOUBLE_EQ(with.estimatedMilliliters, 2.0);
  EXPECT_DOUBLE_EQ(with.totalMilliliters, 12.5);
  EXPECT_EQ(with.daily[0].jobCount, 4);
  EXPECT_EQ(with.daily[0].estimatedJobCount, 1);
  EXPECT_DOUBLE_EQ(with.daily[0].milliliters, 12.5);
  EXPECT_DOUBLE_EQ(with.daily[0].printMilliliters, 12.0);
  EXPECT_DOUBLE_EQ(with.daily[0].cleanMilliliters, 0.5);
}

TEST(InkUsageReport, LinesAndCosts) {
  const Instant t = now - 2h;
  // Both flexible-white slots fold into one line.
  auto r = InkUsageReport::make({job(t, {{8, 1000}, {9, 1000}})}, InkUsageRange::today, false,
                                prices, now);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].key, InkCostKey::uvFW);
  EXPECT_DOUBLE_EQ(r.lines[0].printMicroliters, 2000);
  EXPECT_DOUBLE_EQ(*r.lines[0].cost, 2 * 34.99 / 290);
  EXPECT_DOUBLE_EQ(*r.totalCost, 2 * 34.99 / 290);
  EXPECT_FALSE(r.isPartialCost);

  // Cyan priced, varnish not (no entry), yellow priced at 0: two unpriced lines.
  const InkPriceTable some = {{"UV-C", 19.99}, {"UV-Y", 0}};
  // The oldest of these finishes six hours into the day, so all three fall within today.
  CompletedJobList jobs = {job(t, {{0, 1000}}, {{0, 250}}), job(t - 1h, {{4, 500}}),
                           job(t - 2h, {{2, 100}})};
  r = InkUsageReport::make(jobs, InkUsageRange::today, false, some, now);
  // Yellow comes before varnish although its job is listed later and uses less, 100 µl against 500
  // µl: lines follow neither the job list nor the amounts.
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[0].key, InkCostKey::uvC);
  EXPECT_EQ(r.lines[1].key, InkCostKey::uvY);
  EXPECT_EQ(r.lines[2].key, InkCostKey::uvV);
  EXPECT_TRUE(r.lines[0].isPriced);
  // Cleaning ink is charged like print ink: 1000 + 250 µl is 1.25 ml.
  EXPECT_DOUBLE_EQ(*r.lines[0].cost, 1.25 * 19.99 / 125);
  EXPECT_DOUBLE_EQ(r.lines[0].cleanMicroliters, 250);
  // A price of 0 counts as no price, just like a missing entry; it does not make the ink free.
  EXPECT_FALSE(r.lines[1].isPriced);
  EXPECT_EQ(r.lines[2].cost, std::nullopt);
  // Some ink has no price, so the total below covers the cyan line alone and this flag says that
  // it is incomplete.
  EXPECT_TRUE(r.isPartialCost);
  EXPECT_DOUBLE_EQ(*r.totalCost, 1.25 * 19.99 / 125);
  // The day carries the priced job's cost.
  EXPECT_DOUBLE_EQ(*r.daily[0].cost, 1.25 * 19.99 / 125);

  // All unpriced: no total; a day whose jobs have no cost has none, though it has ink.
  r = InkUsageReport::make(jobs, InkUsageRange::today, false, {}, now);
  EXPECT_EQ(r.totalCost, std::nullopt);
  // Partial even without a total, unlike the report with no jobs: the flag says that ink was used
  // for which there is no price.
  EXPECT_TRUE(r.isPartialCost);
  EXPECT_EQ(r.daily[0].cost, std::nullopt);
  // All ink counts here, priced or not: 1000 + 250 + 500 + 100 µl is 1.85 ml.
  EXPECT_DOUBLE_EQ(r.daily[0].milliliters, 1.85);
}

}  // namespace
}  // namespace tintwell
