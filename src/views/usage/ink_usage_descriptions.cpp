/*
 * Turns an ink usage report into what the tab and its chart draw: texts, bar fractions, colour
 * roles and day slots. describeInkUsage gathers the parts that depend on the report alone, while
 * dailyChartLayout also needs the plot's width and is called apart from it. The layout it returns
 * belongs to the list of days it was made from, and slotDate and xTickLabels must get the two
 * together. These are free functions without shared state. Days are told apart by their local
 * calendar date, so the time zone decides which day an instant falls on.
 */
#include "views/usage/ink_usage_descriptions.hpp"

#include <algorithm>
#include <cmath>

#include "base/local_date.hpp"
#include "base/number_text.hpp"
#include "history/ink_keys.hpp"

namespace tintwell::views::usage {

namespace {

constexpr const char* separator = " \u00b7 ";
constexpr const char* emDash = "\u2014";

std::string mlText(double milliliters) {
  return formatFixed(milliliters, 3) + " ml";
}

std::string dollars(double amount) {
  return "$" + formatFixed(amount, 2);
}

constexpr std::array<const char*, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string monthDay(const LocalDate& date) {
  // The clamp keeps the index within the table whatever the month: 0 reads as Jan and 13 as Dec.
  const auto month = static_cast<std::size_t>(std::clamp(date.month, 1, 12) - 1);
  return std::string(monthNames[month]) + " " + formatInteger(date.day);
}

std::string monthDayYear(const LocalDate& date) {
  return monthDay(date) + ", " + formatInteger(date.year);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(const LocalDate& date) {
  // The year is counted from March, so that a leap day comes last; January and February belong to
  // the year before.
  std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  // Division rounds towards zero, so negative years are shifted first to round down: year -1 gives
  // era -1 and year 399 within it, not era 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t m = date.month;
  // Day of the year counted from 1 March, which is 0; 1 January comes out as 1532 / 5 = 306.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and the day within it 135080,
  // so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

const char* weekdayName(const LocalDate& date) {
  constexpr std::array<const char*, 7> names = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  const std::int64_t days = daysFromCivil(date);
  // The remainder of a negative number is negative, hence the second step: the day before
  // 1970-01-01 is -1, which becomes 6, "Wed".
  const auto index = static_cast<std::size_t>(((days % 7) + 7) % 7);  // 1970-01-01 was a Thursday
  return names[index];
}

}  // namespace

std::string rangeWords(InkUsageRange range) {
  switch (range) {
    case InkUsageRange::today:
      return "Today";
    case InkUsageRange::days7:
      return "7 days";
    case InkUsageRange::days30:
      return "30 days";
    case InkUsageRange::days90:
      return "90 days";
    case InkUsageRange::all:
      return "All time";
  }
  // Reached only by a value that matches no enumerator. Leaving out a default label lets the
  // compiler warn when a new enumerator has no case.
  return "All time";
}

std::array<UsageTile, 4> usageTiles(const InkUsageReport& report) {
  // The dash stands for a cost that is not known, which is different from zero dollars. "partial"
  // is added only to a known cost.
  std::string cost = emDash;
  if (report.totalCost) {
    cost = dollars(*report.totalCost);
    if (report.isPartialCost) cost += " partial";
  }
  return {UsageTile{"TOTAL INK", mlText(report.totalMilliliters)},
          UsageTile{"PRINT", mlText(report.printMilliliters)},
          UsageTile{"CLEAN", mlText(report.cleanMilliliters)}, UsageTile{"EST. COST", cost}};
}

// Scales against the largest value and keeps the length and order of the input, which callers rely
// on to index both lists together. The values 2, 4 and -1 give 0.5, 1 and 0; if nothing is above
// zero, all fractions are 0.
std::vector<double> barFractions(const std::vector<double>& values) {
  double largest = 0;
  for (double v : values) {
    if (v > largest) largest = v;  // a NaN never wins
  }
  std::vector<double> fractions;
  fractions.reserve(values.size());
  for (double v : values) {
    double f = largest > 0 ? std::min(v / largest, 1.0) : 0.0;
    // Written as a negated test because a NaN fails every comparison; f <= 0 would let it through.
    if (!(f > 0)) f = 0;  // negative or not a number
    fractions.push_back(f);
  }
  return fractions;
}

double barFillWidth(double fraction, double trackWidth) {
  const double f = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
  // The minimum is applied last, so even a zero fraction gets a visible bar, and on a very narrow
  // track the result can be wider than the track.
  return std::max(minimumBarFillWidth, f * std::max(trackWidth, 0.0));
}

std::string causeLabel(InkCauseKind kind) {
  switch (kind) {
    case InkCauseKind::printing:
      return "Printing";
    case InkCauseKind::cleaning:
      return "Cleaning during jobs";
    case InkCauseKind::standardClean:
      return "Standard head clean";
    case InkCauseKind::deepClean:
      return "Deep head clean";
    case InkCauseKind::headSwitch:
      return "Head switch";
    case InkCauseKind::other:
      return "Other";
  }
  return "Other";
}

// Printing and cleaning have the same colour roles as the chart's bars and the read-out's lines,
// so a change here has to be made there too.
Tint causeColor(InkCauseKind kind) {
  switch (kind) {
    case InkCauseKind::printing:
      return {ColorRole::info};
    case InkCauseKind::cleaning:
      return {ColorRole::warning};
    case InkCauseKind::standardClean:
      return {ColorRole::standardClean};
    case InkCauseKind::deepClean:
      return {ColorRole::deepClean};
    case InkCauseKind::headSwitch:
    case InkCauseKind::other:
      return {ColorRole::unknown};
  }
  return {ColorRole::unknown};
}

// Bars are scaled to the largest cause, not to the sum: causes of 3 ml and 1 ml fill 1 and a
// third, while the text below gives 4 ml. With no causes there are no rows, but the text is still
// set.
CauseBlock causeBlock(const std::vector<InkCauseBar>& bars) {
  CauseBlock block;
  std::vector<double> values;
  double sum = 0;
  for (const auto& bar : bars) {
    values.push_back(bar.milliliters);
    sum += bar.milliliters;
  }
  const auto fractions = barFractions(values);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    block.rows.push_back(UsageBarRow{causeLabel(bars[i].kind),
                                     mlText(bars[i].milliliters),
                                     std::nullopt,
                                     fractions[i],
                                     causeColor(bars[i].kind),
                                     {}});
  }
  block.attributedText = "Attributed " + formatFixed(sum, 3) + " ml in this range";
  return block;
}

std::string lineDetailText(const InkUsageLine& line) {
  // The line holds microlitres, hence the division: 2000 printed and 1000 cleaned read as 3 ml in
  // all, 2 ml print and 1 ml clean.
  return mlText((line.printMicroliters + line.cleanMicroliters) / 1000) + separator + "print " +
         mlText(line.printMicroliters / 1000) + separator + "clean " +
         mlText(line.cleanMicroliters / 1000);
}

std::string lineCostText(const InkUsageLine& line) {
  return line.cost ? dollars(*line.cost) : std::string(emDash);
}

// Rows keep the order of the lines, with bars scaled to the cartridge that used the most. The name
// is passed twice, as the label and as the last field, which cause rows leave empty.
std::vector<UsageBarRow> cartridgeRows(const std::vector<InkUsageLine>& lines) {
  std::vector<double> totals;
  for (const auto& line : lines)
    totals.push_back((line.printMicroliters + line.cleanMicroliters) / 1000);
  const auto fractions = barFractions(totals);
  std::vector<UsageBarRow> rows;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name(displayName(lines[i].key));
    rows.push_back(UsageBarRow{name,
                               lineDetailText(lines[i]),
                               lineCostText(lines[i]),
                               fractions[i],
                               {ColorRole::ink},
                               name});
  }
  return rows;
}

// The chart names its two bar sets with these texts.
std::string chartInkKindRawValue(ChartInkKind kind) {
  return kind == ChartInkKind::printing ? "Printing" : "Cleaning";
}

// Gives up to two segments a day, and none for an amount that is not above zero. The day is copied
// unchanged because the chart matches segments to points by the exact instant.
std::vector<ChartDaySegment> chartSegments(const std::vector<InkUsageDayPoint>& daily) {
  std::vector<ChartDaySegment> segments;
  for (const auto& point : daily) {
    if (point.printMilliliters > 0) {
      segments.push_back({point.day, ChartInkKind::printing, point.printMilliliters});
    }
    if (point.cleanMilliliters > 0) {
      segments.push_back({point.day, ChartInkKind::cleaning, point.cleanMilliliters});
    }
  }
  return segments;
}

bool dailyChartHasInk(const std::vector<InkUsageDayPoint>& daily) {
  return std::any_of(daily.begin(), daily.end(),
                     [](const InkUsageDayPoint& p) { return p.milliliters != 0; });
}

// Compares calendar dates, so any time of the day finds its point. The first match wins if a date
// occurs twice.
std::optional<std::size_t> dayPointIndex(Instant day, const std::vector<InkUsageDayPoint>& daily) {
  const LocalDate wanted = localDate(day);
  for (std::size_t i = 0; i < daily.size(); ++i) {
    if (localDate(daily[i].day) == wanted) return i;
  }
  return std::nullopt;
}

// The pointer leads into the caller's list, so it holds only while that list exists and is not
// changed.
const InkUsageDayPoint* dayPoint(std::optional<Instant> day,
                                 const std::vector<InkUsageDayPoint>& daily) {
  if (!day) return nullptr;
  const auto index = dayPointIndex(*day, daily);
  return index ? &daily[*index] : nullptr;
}

// An upper limit for xTickIndices, not an exact number of marks. Seven days can each have their
// own.
int xMarkCount(InkUsageRange range) {
  switch (range) {
    case InkUsageRange::today:
      return 1;
    case InkUsageRange::days7:
      return 7;
    case InkUsageRange::days30:
    case InkUsageRange::days90:
    case InkUsageRange::all:
      return 6;
  }
  return 6;
}

std::vector<std::size_t> xTickIndices(std::size_t count, int desired) {
  std::vector<std::size_t> indices;
  if (count == 0) return indices;
  const auto wanted = static_cast<std::size_t>(std::max(desired, 1));
  // Rounds the step up so that there are never more marks than wanted: 30 slots and 6 marks give
  // step 5, and 31 slots give step 6 with marks 0, 6, 12, 18, 24 and 30. Slot 0 is always marked.
  const std::size_t step = std::max<std::size_t>(1, (count + wanted - 1) / wanted);
  for (std::size_t i = 0; i < count; i += step) indices.push_back(i);
  return indices;
}

// Chooses between a calendar axis, with a slot for each date in the span, and points side by side
// with breaks where dates are left out. Dates of 1, 2 and 5 June give slots 0, 1 and 4 of five on
// the calendar, or slots 0, 1 and 2 with a break before slot 2.
DailyChartLayout dailyChartLayout(const std::vector<InkUsageDayPoint>& daily, double plotWidth) {
  DailyChartLayout layout;
  if (daily.empty()) return layout;
  std::vector<std::int64_t> dayNumbers;
  dayNumbers.reserve(daily.size());
  // Whole day numbers, not differences between instants, so that a day of 23 or 25 hours still
  // counts as one.
  for (const auto& point : daily) dayNumbers.push_back(daysFromCivil(localDate(point.day)));
  layout.showsYear = localDate(daily.front().day).year != localDate(daily.back().day).year;
  // The points come oldest first; a span that does not grow (a clock turned back) has no
  // calendar to follow.
  const bool ordered = std::is_sorted(dayNumbers.begin(), dayNumbers.end());
  // Both end days count: 1 to 10 June is a span of 10.
  const std::int64_t span = dayNumbers.back() - dayNumbers.front() + 1;
  // A bar is plotWidth / slots * dailyBarShare wide; solved for the minimum width, this gives the
  // largest number of slots the calendar may have.
  const double widest = std::max(plotWidth, 0.0) * dailyBarShare / minimumDailyBarWidth;
  // The floor of 1 keeps a single day on the calendar even when the plot has no width. A span
  // smaller than the number of points, such as three points on two dates, cannot give each its own
  // slot and is laid out side by side.
  layout.calendar = ordered && static_cast<double>(span) <= std::max(widest, 1.0) &&
                    span >= static_cast<std::int64_t>(daily.size());
  if (layout.calendar) {
    layout.slotCount = static_cast<std::size_t>(span);
    for (const std::int64_t day : dayNumbers) {
      layout.slotOfPoint.push_back(static_cast<std::size_t>(day - dayNumbers.front()));
    }
    return layout;
  }
  layout.slotCount = daily.size();
  for (std::size_t i = 0; i < daily.size(); ++i) {
    layout.slotOfPoint.push_back(i);
    // Neighbouring dates differ by 1; a larger step means dates were left out just before this
    // point.
    if (i > 0 && dayNumbers[i] - dayNumbers[i - 1] > 1) layout.breaks.push_back(i);
  }
  return layout;
}

std::optional<std::size_t> pointAtSlot(const DailyChartLayout& layout, std::size_t slot) {
  // The search needs ascending slots, which dailyChartLayout gives in both layouts. With slots 0,
  // 1 and 4, slot 4 finds point 2 and slot 3 finds none.
  const auto it = std::lower_bound(layout.slotOfPoint.begin(), layout.slotOfPoint.end(), slot);
  if (it == layout.slotOfPoint.end() || *it != slot) return std::nullopt;
  return static_cast<std::size_t>(it - layout.slotOfPoint.begin());
}

std::optional<LocalDate> slotDate(const DailyChartLayout& layout,
                                  const std::vector<InkUsageDayPoint>& daily, std::size_t slot) {
  if (slot >= layout.slotCount || daily.empty()) return std::nullopt;
  // Off the calendar a slot number is also a point's index, so the list must be the one the layout
  // was made from.
  if (!layout.calendar) return localDate(daily[slot].day);
  // Counts on from the first date, so slots without a point have a date too: from 1 June, slot 3
  // is 4 June.
  return addingDays(localDate(daily.front().day), static_cast<int>(slot));
}

std::vector<std::string> xTickLabels(const std::vector<InkUsageDayPoint>& daily,
                                     const DailyChartLayout& layout,
                                     const std::vector<std::size_t>& slots) {
  std::vector<std::string> labels;
  for (std::size_t slot : slots) {
    const auto date = slotDate(layout, daily, slot);
    // A slot without a date gives no label, so the result can be shorter than the list of slots;
    // callers must check both lengths.
    if (!date) continue;
    labels.push_back(layout.showsYear ? monthDayYear(*date) : monthDay(*date));
  }
  return labels;
}

std::optional<std::size_t> hoverIndex(double x, std::size_t count) {
  if (!std::isfinite(x) || count == 0) return std::nullopt;
  // Bar i owns [i - 0.5, i + 0.5).
  const double shifted = x + 0.5;
  // The bounds are checked while the value is still a double, since converting one that is
  // negative or too large to an unsigned integer is undefined. For example, x = 2.4 gives 2, and x
  // = 2.5 gives 3.
  if (shifted < 0 || shifted >= static_cast<double>(count)) return std::nullopt;
  return static_cast<std::size_t>(std::floor(shifted));
}

std::string readoutDayText(Instant day, bool withYear) {
  const LocalDate date = localDate(day);
  return std::string(weekdayName(date)) + ", " + (withYear ? monthDayYear(date) : monthDay(date));
}

// Four lines are always there; the cost and the jobs come only when known or at least one. The
// chart makes six labels in advance for this, so another line here should be matched there.
std::vector<ReadoutLine> readoutLines(const InkUsageDayPoint& point, bool withYear) {
  std::vector<ReadoutLine> lines;
  lines.push_back(
      {readoutDayText(point.day, withYear), ReadoutStyle::title, {ColorRole::primaryText}});
  lines.push_back(
      {"Printing  " + mlText(point.printMilliliters), ReadoutStyle::amount, {ColorRole::info}});
  lines.push_back(
      {"Cleaning  " + mlText(point.cleanMilliliters), ReadoutStyle::amount, {ColorRole::warning}});
  lines.push_back(
      {"Total  " + mlText(point.milliliters), ReadoutStyle::total, {ColorRole::primaryText}});
  if (point.cost) {
    lines.push_back(
        {"Est. " + dollars(*point.cost), ReadoutStyle::amount, {ColorRole::secondaryText}});
  }
  if (point.jobCount >= 1) {
    lines.push_back({formatInteger(point.jobCount) + (point.jobCount == 1 ? " job" : " jobs"),
                     ReadoutStyle::detail,
                     {ColorRole::secondaryText}});
  }
  return lines;
}

std::string summaryLine(const InkUsageReport& report, std::size_t counterSampleCount) {
  // Parts are gathered first and joined at the end, so that separators stand only between parts
  // that are present.
  std::vector<std::string> parts;
  parts.push_back(rangeWords(report.range));
  parts.push_back(formatInteger(report.jobsWithMeasuredInk) + " measured");
  // With estimates included their number is shown even when it is 0; left-out estimates are
  // mentioned only when there are some.
  if (report.includeEstimates) {
    parts.push_back(formatInteger(report.jobsWithEstimateInk) + " estimate included");
  } else if (report.skippedEstimateJobCount >= 1) {
    parts.push_back(formatInteger(report.skippedEstimateJobCount) + " estimate excluded");
  }
  if (report.jobsWithoutInk >= 1) {
    parts.push_back(formatInteger(report.jobsWithoutInk) + " without ink");
  }
  if (counterSampleCount > 0) {
    parts.push_back(formatInteger(static_cast<std::int64_t>(counterSampleCount)) +
                    " counter samples");
  }
  parts.push_back("Print + clean \u00b5L; Settings cartridge prices.");
  std::string line;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line += separator;
    line += parts[i];
  }
  return line;
}

InkUsageDescription describeInkUsage(const InkUsageReport& report,
                                     const std::vector<InkCauseBar>& causeBars, bool hasAnyHistory,
                                     std::size_t counterSampleCount) {
  InkUsageDescription d;
  d.showsEmptyState = !hasAnyHistory;
  d.xMarks = xMarkCount(report.range);
  // Without history only the flag and the marks are filled in; all else keeps its default value,
  // so callers should look at showsEmptyState first.
  if (d.showsEmptyState) return d;
  d.tiles = usageTiles(report);
  d.causes = causeBlock(causeBars);
  d.cartridges = cartridgeRows(report.lines);
  d.chartHasInk = dailyChartHasInk(report.daily);
  d.segments = chartSegments(report.daily);
  d.summary = summaryLine(report, counterSampleCount);
  return d;
}

}  // namespace tintwell::views::usage
