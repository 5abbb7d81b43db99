/*
 * Checks the functions that turn ink usage reports into what the Ink Usage tab shows: chart
 * segments, axis slots and labels, hover positions, read-out lines, tiles, bars and summary text.
 * No widget is created; plain values go in, and the returned texts, indices and fractions are
 * compared. The early tests feed hand-made day points or reports to one function at a time, mostly
 * through tables of cases with a trace naming the failing one. The last test runs jobs and counter
 * samples through the real report and cause calculations into `describeInkUsage`, which joins the
 * pieces. Expected days and texts depend on the local time zone and on English month and day
 * names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ink_usage_fixtures.hpp"
#include "support/local_settings.hpp"
#include "views/usage/ink_usage_descriptions.hpp"

namespace tintwell::views::usage {
namespace {

using namespace usage_fixtures;

const double nan = std::numeric_limits<double>::quiet_NaN();

// The total is always derived from the two parts, so a point cannot contradict itself. Leaving out
// cost and jobs gives a day whose read-out has neither of those lines.
InkUsageDayPoint point(Instant day, double print, double clean,
                       std::optional<double> cost = std::nullopt, std::int64_t jobs = 0) {
  InkUsageDayPoint p;
  p.day = day;
  p.printMilliliters = print;
  p.cleanMilliliters = clean;
  p.milliliters = print + clean;
  p.cost = cost;
  p.jobCount = jobs;
  return p;
}

TEST(InkUsageChartSegments, PrintingFirstThenCleaningAndNothingForAnEmptyDay) {
  const Instant d1 = dayStart(2026, 3, 1), d2 = dayStart(2026, 3, 2), d3 = dayStart(2026, 3, 3),
                d4 = dayStart(2026, 3, 4);
  const std::vector<InkUsageDayPoint> daily = {point(d1, 1.5, 0), point(d2, 0, 0.25),
                                               point(d3, 0, 0), point(d4, 2, 0.5)};
  // Zero amounts make no segment: d1 and d2 give one each, d3 none and d4 two. Within a day
  // printing comes before cleaning, and the comparison is sensitive to that order.
  const std::vector<ChartDaySegment> expected = {
      {d1, ChartInkKind::printing, 1.5},
      {d2, ChartInkKind::cleaning, 0.25},
      {d4, ChartInkKind::printing, 2},
      {d4, ChartInkKind::cleaning, 0.5},
  };
  EXPECT_EQ(chartSegments(daily), expected);
  EXPECT_TRUE(dailyChartHasInk(daily));
  // Having days is not enough; the answer depends on their amounts.
  EXPECT_FALSE(dailyChartHasInk({point(d1, 0, 0), point(d2, 0, 0)}));
  EXPECT_EQ(chartInkKindRawValue(ChartInkKind::printing), "Printing");
  EXPECT_EQ(chartInkKindRawValue(ChartInkKind::cleaning), "Cleaning");
}

// Berlin moves its clocks on 29 March 2026 (a 23-hour day) and 25 October 2026 (25 hours).
TEST(InkUsageDayPoint, FindsTheDayAcrossClockChanges) {
  for (auto [y, mo, d] : {std::tuple{2026, 3, 29}, std::tuple{2026, 10, 25}}) {
    SCOPED_TRACE(d);
    // Two days after the change, a seven-day report runs from four days before the change to two
    // days after it. For 29 March that is 25 to 31 March, with the change at index 4, so the
    // neighbours at +1 and -1 used below exist.
    const Instant now = localTime(y, mo, d + 2, 9);
    const auto report = InkUsageReport::make({}, InkUsageRange::days7, false, {}, now);
    ASSERT_EQ(report.daily.size(), 7U);
    // Fixed 24-hour steps would fail here. From midnight on 29 March they reach 01:00 on the 30th,
    // and from midnight on 25 October only 23:00 on the same day, so 23:59 would count as the next
    // day.
    const auto changeDay = dayPointIndex(dayStart(y, mo, d), report.daily);
    ASSERT_TRUE(changeDay);
    EXPECT_EQ(report.daily[*changeDay].day, dayStart(y, mo, d));
    // Every moment of that day, its last minute included, finds the same point.
    EXPECT_EQ(dayPointIndex(localTime(y, mo, d, 23, 59), report.daily), changeDay);
    EXPECT_EQ(dayPointIndex(localTime(y, mo, d, 0, 1), report.daily), changeDay);
    EXPECT_EQ(dayPointIndex(dayStart(y, mo, d + 1), report.daily), *changeDay + 1);
    // A day starts at its midnight and ends just before the next one, so one microsecond earlier
    // already belongs to the previous point.
    EXPECT_EQ(dayPointIndex(dayStart(y, mo, d) - Microseconds(1), report.daily), *changeDay - 1);
  }
  const auto report =
      InkUsageReport::make({}, InkUsageRange::days7, false, {}, localTime(2026, 4, 10));
  // With now on 10 April the seven days are 4 to 10 April. A missing day and a day on either side
  // of the range give a null pointer rather than the nearest point.
  EXPECT_EQ(dayPoint(std::nullopt, report.daily), nullptr);
  EXPECT_EQ(dayPoint(dayStart(2026, 4, 11), report.daily), nullptr);  // tomorrow
  EXPECT_EQ(dayPoint(dayStart(2026, 4, 3), report.daily), nullptr);   // before the range
  // Comparing addresses shows that the result points into the caller's vector, so it is valid only
  // as long as that vector is left alone.
  EXPECT_EQ(dayPoint(localTime(2026, 4, 4, 18), report.daily), &report.daily.front());
}

TEST(InkUsageAxis, TicksNeverMoreThanAskedAndAlwaysTheFirst) {
  struct Case {
    std::size_t count;
    int desired;
    std::vector<std::size_t> expected;
  };
  // The expected lists match a step of count divided by desired, rounded up. For 31 bars and 6
  // ticks the step is 6, giving 0 to 30 in six ticks; rounding down to 5 would give seven. Asking
  // for 0 ticks still yields the first, while 0 bars yield none.
  const Case cases[] = {
      {0, 6, {}},
      {1, 1, {0}},
      {1, 6, {0}},
      {7, 7, {0, 1, 2, 3, 4, 5, 6}},
      {30, 6, {0, 5, 10, 15, 20, 25}},
      {31, 6, {0, 6, 12, 18, 24, 30}},
      {90, 6, {0, 15, 30, 45, 60, 75}},
      {5, 6, {0, 1, 2, 3, 4}},
      {4, 0, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " bars, " << c.desired << " asked");
    EXPECT_EQ(xTickIndices(c.count, c.desired), c.expected);
  }
  for (std::size_t count = 1; count <= 400; ++count) {
    // These are the three values `xMarkCount` returns for the ranges checked below, so the sweep
    // covers the tick counts those ranges ask for.
    for (int desired : {1, 6, 7}) {
      const auto ticks = xTickIndices(count, desired);
      ASSERT_FALSE(ticks.empty());
      EXPECT_EQ(ticks.front(), 0U);
      EXPECT_LE(ticks.size(), static_cast<std::size_t>(desired)) << count;
      EXPECT_LT(ticks.back(), count);
    }
  }
  EXPECT_EQ(xMarkCount(InkUsageRange::today), 1);
  EXPECT_EQ(xMarkCount(InkUsageRange::days7), 7);
  EXPECT_EQ(xMarkCount(InkUsageRange::days30), 6);
  EXPECT_EQ(xMarkCount(InkUsageRange::days90), 6);
  EXPECT_EQ(xMarkCount(InkUsageRange::all), 6);
}

TEST(InkUsageAxis, LabelsNameTheDayAndCarryTheYearWhenTheDaysSpanMoreThanOne) {
  const std::vector<InkUsageDayPoint> acrossYears = {point(dayStart(2025, 3, 5), 1, 0),
                                                     point(dayStart(2025, 12, 31), 1, 0),
                                                     point(dayStart(2026, 3, 5), 1, 0)};
  // From 5 March 2025 to 5 March 2026 there are 366 daily slots, which fit into 2000 px. The tick
  // indices are therefore day offsets: 31 December is 301 days after the first point.
  const auto wide = dailyChartLayout(acrossYears, 2000);
  ASSERT_TRUE(wide.calendar);
  EXPECT_TRUE(wide.showsYear);
  EXPECT_EQ(xTickLabels(acrossYears, wide, {0, 301, 365}),
            (std::vector<std::string>{"Mar 5, 2025", "Dec 31, 2025", "Mar 5, 2026"}));
  // At 100 px the 366 slots no longer fit, so each point gets one slot and the indices 0, 1 and 2
  // count points. The labels must come out the same in both layouts.
  const auto narrow = dailyChartLayout(acrossYears, 100);
  EXPECT_EQ(xTickLabels(acrossYears, narrow, {0, 1, 2}),
            (std::vector<std::string>{"Mar 5, 2025", "Dec 31, 2025", "Mar 5, 2026"}));

  const std::vector<InkUsageDayPoint> oneYear = {point(dayStart(2025, 3, 5), 1, 0),
                                                 point(dayStart(2025, 3, 8), 1, 0)};
  const auto layout = dailyChartLayout(oneYear, 1000);
  EXPECT_FALSE(layout.showsYear);
  // A slot between the points stands for its own day.
  EXPECT_EQ(xTickLabels(oneYear, layout, {0, 1, 3}),
            (std::vector<std::string>{"Mar 5", "Mar 6", "Mar 8"}));
}

TEST(InkUsageAxis, DaysStandOnADateAxisWhileBarsStayTwoPixelsWide) {
  struct Case {
    const char* what;
    std::vector<LocalDate> days;
    double plotWidth;
    bool calendar;
    // In the calendar layout this is the number of days from first to last, both included;
    // otherwise it is the number of points.
    std::size_t slotCount;
    std::vector<std::size_t> slotOfPoint;
    // Indices of points that do not directly follow the day before them, filled only without a
    // calendar axis. With the calendar, a gap already shows as empty slots. In "three years" the
    // second point is the day after the first, so only 2 and 3 are listed.
    std::vector<std::size_t> breaks;
  };
  const Case cases[] = {
      {"no days", {}, 1000, true, 0, {}, {}},
      {"one day", {{2026, 6, 1}}, 1000, true, 1, {0}, {}},
      {"every day of a month",
       {{2026, 6, 1}, {2026, 6, 2}, {2026, 6, 3}},
       1000,
       true,
       3,
       {0, 1, 2},
       {}},
      {"gaps within a fortnight",
       {{2026, 6, 1}, {2026, 6, 4}, {2026, 6, 14}},
       1000,
       true,
       14,
       {0, 3, 13},
       {}},
      // 1000 px hold 350 slots of 2 px bars: 350 days exactly, but not 351.
      {"just wide enough", {{2025, 1, 1}, {2025, 12, 16}}, 1000, true, 350, {0, 349}, {}},
      {"one day too long", {{2025, 1, 1}, {2025, 12, 17}}, 1000, false, 2, {0, 1}, {1}},
      {"three years",
       {{2024, 1, 10}, {2024, 1, 11}, {2025, 6, 1}, {2027, 1, 3}},
       1000,
       false,
       4,
       {0, 1, 2, 3},
       {2, 3}},
      {"no width yet", {{2026, 6, 1}, {2026, 6, 3}}, 0, false, 2, {0, 1}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<InkUsageDayPoint> daily;
    for (const auto& day : c.days) daily.push_back(point(*startOfLocalDay(day), 1, 0));
    const auto layout = dailyChartLayout(daily, c.plotWidth);
    EXPECT_EQ(layout.calendar, c.calendar);
    EXPECT_EQ(layout.slotCount, c.slotCount);
    EXPECT_EQ(layout.slotOfPoint, c.slotOfPoint);
    EXPECT_EQ(layout.breaks, c.breaks);
    // The lower bound of 1 avoids dividing by zero for the layout without days. The small
    // tolerance is for 350 slots, where the bar is exactly 2 px wide and floating-point rounding
    // could land just under it.
    if (layout.calendar) {
      EXPECT_GE(c.plotWidth * dailyBarShare /
                    static_cast<double>(std::max<std::size_t>(layout.slotCount, 1)),
                minimumDailyBarWidth - 1e-9);
    }
    for (std::size_t i = 0; i < daily.size(); ++i) {
      // Slot and point must map back to each other in both layouts, or hovering a bar would show
      // another day's values.
      EXPECT_EQ(pointAtSlot(layout, layout.slotOfPoint[i]), i);
      EXPECT_EQ(slotDate(layout, daily, layout.slotOfPoint[i]), c.days[i]);
    }
  }
  // A calendar slot without a point is a day, but no bar.
  const std::vector<InkUsageDayPoint> gap = {point(dayStart(2026, 6, 1), 1, 0),
                                             point(dayStart(2026, 6, 4), 1, 0)};
  // Four slots, 0 to 3, for 1 to 4 June. Slot 1 has a date but no point, and slot 4 lies past the
  // end and has not even a date.
  const auto layout = dailyChartLayout(gap, 1000);
  EXPECT_EQ(pointAtSlot(layout, 1), std::nullopt);
  EXPECT_EQ(slotDate(layout, gap, 2), (LocalDate{2026, 6, 3}));
  EXPECT_EQ(slotDate(layout, gap, 4), std::nullopt);
}

TEST(InkUsageHover, MapsTheXValueToTheBarUnderIt) {
  struct Case {
    double x;
    std::size_t count;
    std::optional<std::size_t> expected;
  };
  // Bar i covers i - 0.5 up to, but not including, i + 0.5. So 0.5 belongs to bar 1, and 29.5
  // would be bar 30, which does not exist. Rounding halves away from zero would turn -0.5 into -1
  // and lose the left edge of the first bar. NaN and infinity must be turned away before any
  // conversion to an index, which C++ leaves undefined for them.
  const Case cases[] = {
      {-0.5, 30, 0},
      {-0.49, 30, 0},
      {-0.51, 30, std::nullopt},
      {0.49, 30, 0},
      {0.5, 30, 1},
      {29.49, 30, 29},
      {30 - 0.51, 30, 29},
      {29.5, 30, std::nullopt},
      {0, 1, 0},
      {0, 0, std::nullopt},
      {nan, 30, std::nullopt},
      {std::numeric_limits<double>::infinity(), 30, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " of " << c.count);
    EXPECT_EQ(hoverIndex(c.x, c.count), c.expected);
  }
}

TEST(InkUsageReadout, LinesFollowWhatTheDayHas) {
  const Instant day = dayStart(2026, 3, 29);  // a Sunday
  struct Case {
    InkUsageDayPoint point;
    std::vector<std::string> expected;
  };
  // Printing, cleaning and total are listed even at zero, while cost and jobs appear only when
  // present. 0.125 is exact in binary and thus a true tie between two cents; the expected text
  // takes the even one, $0.12.
  const Case cases[] = {
      {point(day, 0, 0.1),
       {"Sun, Mar 29", "Printing  0.000 ml", "Cleaning  0.100 ml", "Total  0.100 ml"}},
      {point(day, 1.5, 0.25, 0.125, 1),
       {"Sun, Mar 29", "Printing  1.500 ml", "Cleaning  0.250 ml", "Total  1.750 ml", "Est. $0.12",
        "1 job"}},
      {point(day, 2, 0, std::nullopt, 2),
       {"Sun, Mar 29", "Printing  2.000 ml", "Cleaning  0.000 ml", "Total  2.000 ml", "2 jobs"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    for (const auto& line : readoutLines(c.point)) texts.push_back(line.text);
    EXPECT_EQ(texts, c.expected);
  }
  const auto lines = readoutLines(point(day, 1, 1, 1.0, 3));
  // An assertion, because the lines are indexed next. Their order is title, printing, cleaning,
  // total, cost, jobs.
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_EQ(lines[0].style, ReadoutStyle::title);
  // Printing and cleaning have the same colour roles here as in the rows of `causeBlock`, so one
  // colour means the same thing across the tab.
  EXPECT_EQ(lines[1].color.role, ColorRole::info);
  EXPECT_EQ(lines[2].color.role, ColorRole::warning);
  EXPECT_EQ(lines[3].style, ReadoutStyle::total);
  EXPECT_EQ(lines[4].color.role, ColorRole::secondaryText);
  EXPECT_EQ(readoutDayText(dayStart(2024, 2, 29)), "Thu, Feb 29");
  EXPECT_EQ(readoutDayText(dayStart(2000, 1, 1)), "Sat, Jan 1");
  EXPECT_EQ(readoutDayText(dayStart(2000, 1, 1), true), "Sat, Jan 1, 2000");
  EXPECT_EQ(readoutLines(point(day, 1, 0), true).front().text, "Sun, Mar 29, 2026");
}

TEST(InkUsageSummary, PartsAppearOnlyWhenTheyApply) {
  const std::string tail = "Print + clean \u00b5L; Settings cartridge prices.";
  struct Case {
    const char* name;
    InkUsageRange range;
    // Chooses which estimate count is shown. When set, the included count appears even at 0 and
    // the skipped count is ignored; when clear, the excluded count appears only if it is above 0.
    bool include;
    std::int64_t measured, estimates, skipped, withoutInk;
    std::size_t samples;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", InkUsageRange::days30, false, 4, 0, 0, 0, 0,
       "30 days \u00b7 4 measured \u00b7 " + tail},
      {"estimates off, two skipped", InkUsageRange::days7, false, 1, 0, 2, 0, 0,
       "7 days \u00b7 1 measured \u00b7 2 estimate excluded \u00b7 " + tail},
      {"estimates on, none included", InkUsageRange::today, true, 0, 0, 0, 0, 0,
       "Today \u00b7 0 measured \u00b7 0 estimate included \u00b7 " + tail},
      {"estimates on ignores the skipped count", InkUsageRange::days90, true, 3, 2, 5, 0, 0,
       "90 days \u00b7 3 measured \u00b7 2 estimate included \u00b7 " + tail},
      {"without ink and samples", InkUsageRange::all, false, 12, 0, 0, 1, 3,
       "All time \u00b7 12 measured \u00b7 1 without ink \u00b7 3 counter samples \u00b7 " + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts are set by hand and no jobs exist, so the line has to be built from the report's
    // fields alone. The number of samples is not part of the report and is passed separately.
    InkUsageReport report;
    report.range = c.range;
    report.includeEstimates = c.include;
    report.jobsWithMeasuredInk = c.measured;
    report.jobsWithEstimateInk = c.estimates;
    report.skippedEstimateJobCount = c.skipped;
    report.jobsWithoutInk = c.withoutInk;
    EXPECT_EQ(summaryLine(report, c.samples), c.expected);
  }
}

TEST(InkUsageBars, FractionsOfTheLargestWithAStubForTinyValues) {
  struct Case {
    std::vector<double> values;
    std::vector<double> expected;
  };
  // Each value is divided by the largest: 0.0006 / 10 is 0.00006. Negative and NaN values become 0
  // and must not affect the largest, and a list of zeros stays zero instead of dividing 0 by 0.
  const Case cases[] = {
      {{0.0006, 10}, {0.00006, 1}},
      {{4, 4, 2}, {1, 1, 0.5}},
      {{0, 0}, {0, 0}},
      {{-1, 2}, {0, 1}},
      {{nan, 3}, {0, 1}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    const auto fractions = barFractions(c.values);
    ASSERT_EQ(fractions.size(), c.expected.size());
    for (std::size_t i = 0; i < fractions.size(); ++i) {
      EXPECT_NEAR(fractions[i], c.expected[i], 1e-12) << i;
    }
  }
  // 0.00006 of 600 px would be 0.036 px and invisible, so the fill has a minimum of 4 px. The
  // minimum applies to a fraction of 0 as well.
  EXPECT_EQ(barFillWidth(0.00006, 600), 4);
  EXPECT_EQ(barFillWidth(0, 600), 4);
  EXPECT_EQ(barFillWidth(1, 600), 600);
  EXPECT_EQ(barFillWidth(0.5, 600), 300);
}

TEST(InkUsageTiles, CostAbsentPartialOrWhole) {
  InkUsageReport report;
  report.totalMilliliters = 12.3456;
  report.printMilliliters = 10.0004;
  report.cleanMilliliters = 2.3452;
  // Captures the report by reference and builds the tiles anew on each call, so the changes to the
  // report further down show up in the next result.
  auto values = [&] {
    std::vector<std::string> v;
    for (const auto& tile : usageTiles(report)) v.push_back(tile.value);
    return v;
  };
  // Each amount is rounded on its own, so the shown parts need not add up to the shown total:
  // 10.000 and 2.345 make 12.345, beside a total of 12.346.
  EXPECT_EQ(values(), (std::vector<std::string>{"12.346 ml", "10.000 ml", "2.345 ml", "\u2014"}));
  report.totalCost = 0.125;
  EXPECT_EQ(values().back(), "$0.12");
  report.totalCost = 3.456;
  report.isPartialCost = true;
  EXPECT_EQ(values().back(), "$3.46 partial");
  const auto tiles = usageTiles(report);
  EXPECT_EQ(tiles[0].label, "TOTAL INK");
  EXPECT_EQ(tiles[1].label, "PRINT");
  EXPECT_EQ(tiles[2].label, "CLEAN");
  EXPECT_EQ(tiles[3].label, "EST. COST");
}

TEST(InkUsageCauses, RowsKeepTheirOrderAndTheNoteSumsThemAll) {
  const std::vector<InkCauseBar> bars = {{InkCauseKind::printing, 10, false},
                                         {InkCauseKind::cleaning, 0.0006, false},
                                         {InkCauseKind::standardClean, 3.6, true},
                                         {InkCauseKind::deepClean, 6.3, true}};
  const auto block = causeBlock(bars);
  ASSERT_EQ(block.rows.size(), 4U);
  const char* labels[] = {"Printing", "Cleaning during jobs", "Standard head clean",
                          "Deep head clean"};
  const ColorRole roles[] = {ColorRole::info, ColorRole::warning, ColorRole::standardClean,
                             ColorRole::deepClean};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(block.rows[i].label, labels[i]);
    EXPECT_EQ(block.rows[i].color.role, roles[i]);
    EXPECT_FALSE(block.rows[i].cost);
  }
  EXPECT_EQ(block.rows[1].detail, "0.001 ml");
  EXPECT_EQ(block.rows[0].fraction, 1);
  // 10 + 0.0006 + 3.6 + 6.3 is 19.9006, rounded to three decimals. The head cleans count as well
  // as the ink used in jobs.
  EXPECT_EQ(block.attributedText, "Attributed 19.901 ml in this range");
  EXPECT_TRUE(causeBlock({}).rows.empty());
}

TEST(InkUsageCartridges, DetailAndCostPerLine) {
  // Amounts are in microlitres here and shown in millilitres. Fractions use printing plus
  // cleaning: cyan's 10,000 + 2,000 equals black's 12,000, so both are the largest, and white's
  // 6,000 is half of that.
  const std::vector<InkUsageLine> lines = {
      {InkCostKey::uvC, 10'000, 2'000, 1.9188, true},
      {InkCostKey::uvW, 6'000, 0, std::nullopt, false},
      {InkCostKey::uvK, 12'000, 0, 0.5, true},
  };
  const auto rows = cartridgeRows(lines);
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].label, "Cyan");
  EXPECT_EQ(rows[0].detail, "12.000 ml \u00b7 print 10.000 ml \u00b7 clean 2.000 ml");
  EXPECT_EQ(rows[0].cost, "$1.92");
  // A line without a cost shows a dash, not $0.00, so that an unknown price does not read as free
  // ink.
  EXPECT_EQ(rows[1].cost, "\u2014");
  EXPECT_EQ(rows[1].inkName, rows[1].label);
  EXPECT_EQ(rows[1].color.role, ColorRole::ink);
  // Equal totals both fill the track.
  EXPECT_EQ(rows[0].fraction, 1);
  EXPECT_EQ(rows[2].fraction, 1);
  EXPECT_DOUBLE_EQ(rows[1].fraction, 0.5);
}

// The whole tab's choice of blocks, from real reports.
TEST(InkUsageDescription, WhatEachHistoryShows) {
  const Instant now = localTime(2026, 6, 15, 15);
  // The counters stand at 10 and 1 in all three samples, so no head clean took place between them.
  // What is left to see is the number of samples in the summary.
  const std::vector<MaintenanceCounterSample> samples = {
      sample(now - std::chrono::hours(24 * 3), 10, 1), sample(now - std::chrono::hours(30), 10, 1),
      sample(now - std::chrono::hours(1), 10, 1)};

  {  // nothing at all
    const auto report = InkUsageReport::make({}, InkUsageRange::days30, false, {}, now);
    const auto d = describeInkUsage(report, {}, false, 0);
    EXPECT_TRUE(d.showsEmptyState);
  }
  {  // counter samples but no jobs
    const auto report = InkUsageReport::make({}, InkUsageRange::days30, false, {}, now);
    const auto bars = inkUseByCause({}, samples, InkUsageRange::days30, false, now);
    // The flag is true although there are no jobs: samples alone count as history, so the blocks
    // are shown with zero amounts instead of the empty state.
    const auto d = describeInkUsage(report, bars, true, samples.size());
    EXPECT_FALSE(d.showsEmptyState);
    EXPECT_EQ(d.tiles[0].value, "0.000 ml");
    EXPECT_EQ(d.tiles[1].value, "0.000 ml");
    EXPECT_EQ(d.tiles[2].value, "0.000 ml");
    EXPECT_EQ(d.tiles[3].value, "\u2014");
    EXPECT_TRUE(d.cartridges.empty());
    EXPECT_FALSE(d.chartHasInk);
    EXPECT_EQ(d.summary,
              "30 days \u00b7 0 measured \u00b7 3 counter samples \u00b7 Print + clean \u00b5L; "
              "Settings cartridge prices.");
  }
  {  // jobs, but all long before the range: the blocks are empty, the tab is not
    const CompletedJobList jobs = {makeJob({"1", localTime(2025, 1, 10), {{0, 500}}, {}})};
    const auto report = InkUsageReport::make(jobs, InkUsageRange::days7, false, {}, now);
    const auto bars = inkUseByCause(jobs, {}, InkUsageRange::days7, false, now);
    const auto d = describeInkUsage(report, bars, true, 0);
    EXPECT_FALSE(d.showsEmptyState);
    EXPECT_TRUE(d.causes.rows.empty());
    EXPECT_TRUE(d.cartridges.empty());
    EXPECT_FALSE(d.chartHasInk);
    EXPECT_EQ(d.tiles[0].value, "0.000 ml");
    // The axis marks follow the chosen range, not the amount of ink, so seven remain over an empty
    // chart.
    EXPECT_EQ(d.xMarks, 7);
  }
  {  // priced and unpriced inks: a partial cost, and each line's own cost text
    // Slot 0 is cyan, which has a price, and slot 5 is white, which `processInkPrices` leaves out.
    // The total therefore covers cyan alone and is marked partial, while the white line shows a
    // dash.
    const CompletedJobList jobs = {
        makeJob({"1", localTime(2026, 6, 14), {{0, 5000}, {5, 2000}}, {{0, 100}}})};
    const auto report =
        InkUsageReport::make(jobs, InkUsageRange::days30, false, processInkPrices(), now);
    const auto d = describeInkUsage(report, {}, true, 0);
    EXPECT_EQ(d.tiles[3].value.substr(0, 1), "$");
    EXPECT_NE(d.tiles[3].value.find(" partial"), std::string::npos);
    ASSERT_EQ(d.cartridges.size(), 2U);
    EXPECT_EQ(d.cartridges[1].cost, "\u2014");
    EXPECT_TRUE(d.chartHasInk);
    // One day with both printing and cleaning gives two segments; the two inks are not split
    // further.
    EXPECT_EQ(d.segments.size(), 2U);
  }
  {  // prices of 0 everywhere: no cost at all
    // A price of 0 is treated like a missing one: both the tile and the cartridge line show a dash
    // rather than $0.00.
    InkPriceTable zero;
    for (auto key : allInkCostKeys) zero[std::string(rawValue(key))] = 0;
    const CompletedJobList jobs = {makeJob({"1", localTime(2026, 6, 14), {{0, 5000}}, {}})};
    const auto report = InkUsageReport::make(jobs, InkUsageRange::days30, false, zero, now);
    const auto d = describeInkUsage(report, {}, true, 0);
    EXPECT_EQ(d.tiles[3].value, "\u2014");
    EXPECT_EQ(d.cartridges.at(0).cost, "\u2014");
  }
}

}  // namespace
}  // namespace tintwell::views::usage
