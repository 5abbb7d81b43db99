#pragma once

// What the Ink Usage tab shows, worked out from the usage report and the cause bars without
// any widget: texts, colour roles, bar fractions, the daily chart's segments, axis marks and
// hover read-out. The tab's widgets only draw these values.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "accounting/ink_usage_report.hpp"
#include "accounting/ink_use_by_cause.hpp"
#include "base/instant.hpp"
#include "base/local_date.hpp"
#include "views/kit/color_role.hpp"

namespace tintwell::views::usage {

// "Today", "7 days", "30 days", "90 days", "All time".
std::string rangeWords(InkUsageRange range);

// ---- Tiles ---------------------------------------------------------------------------------

struct UsageTile {
  std::string label;
  std::string value;
  bool operator==(const UsageTile&) const = default;
};

// TOTAL INK, PRINT, CLEAN and EST. COST, in that order.
std::array<UsageTile, 4> usageTiles(const InkUsageReport& report);

// ---- Bars ----------------------------------------------------------------------------------

// The narrowest fill of a bar, so that a tiny or zero share still shows.
inline constexpr double minimumBarFillWidth = 4;

// Each value as a share of the largest, at most 1; all 0 when the largest is not above 0.
std::vector<double> barFractions(const std::vector<double>& values);
// The drawn width of a bar's fill in a track of `trackWidth`.
double barFillWidth(double fraction, double trackWidth);

std::string causeLabel(InkCauseKind kind);
Tint causeColor(InkCauseKind kind);

struct UsageBarRow {
  std::string label;
  std::string detail;               // the amounts on the right
  std::optional<std::string> cost;  // only the cartridge rows have a cost column
  double fraction = 0;
  Tint color;
  std::string inkName;  // the ink whose colour fills the bar, for role `ink`
  bool operator==(const UsageBarRow&) const = default;
};

// "Where the ink went": one row per bar in the given order, and the note's first line.
struct CauseBlock {
  std::vector<UsageBarRow> rows;  // empty: the block shows its empty text
  std::string attributedText;
  bool operator==(const CauseBlock&) const = default;
};
CauseBlock causeBlock(const std::vector<InkCauseBar>& bars);

// "12.000 ml · print 10.000 ml · clean 2.000 ml".
std::string lineDetailText(const InkUsageLine& line);
// "$1.23", or "—" when the line has no cost.
std::string lineCostText(const InkUsageLine& line);
// "By cartridge": one row per report line, in the report's order.
std::vector<UsageBarRow> cartridgeRows(const std::vector<InkUsageLine>& lines);

// ---- Daily chart ---------------------------------------------------------------------------

enum class ChartInkKind { printing, cleaning };
// "Printing", "Cleaning": the series names.
std::string chartInkKindRawValue(ChartInkKind kind);

// One stacked piece of a day's bar.
struct ChartDaySegment {
  Instant day{};
  ChartInkKind kind = ChartInkKind::printing;
  double milliliters = 0;
  bool operator==(const ChartDaySegment&) const = default;
};

// Per day in order: a printing piece when it printed, then a cleaning piece when it cleaned.
std::vector<ChartDaySegment> chartSegments(const std::vector<InkUsageDayPoint>& daily);

// Whether the chart has anything to draw: some day with ink.
bool dailyChartHasInk(const std::vector<InkUsageDayPoint>& daily);

// The index of the first point on the same local day as `day`.
std::optional<std::size_t> dayPointIndex(Instant day, const std::vector<InkUsageDayPoint>& daily);
const InkUsageDayPoint* dayPoint(std::optional<Instant> day,
                                 const std::vector<InkUsageDayPoint>& daily);

// How many x-axis labels a range asks for at most.
int xMarkCount(InkUsageRange range);
// Which of `count` bars get an x label: evenly spaced, the first always among them, never more
// than `desired`.
std::vector<std::size_t> xTickIndices(std::size_t count, int desired);

// A day's bar takes this share of its slot on the axis.
inline constexpr double dailyBarShare = 0.7;
// Below this width a bar is hard to see and to hover.
inline constexpr double minimumDailyBarWidth = 2;

// Where the day points stand on the chart's axis. A calendar axis has one slot per day from
// the first point to the last, so days without ink are gaps. Where that would make bars
// narrower than the minimum (years of history, a stray old date), the points stand side by
// side instead and each stretch of left-out days is marked as a break.
struct DailyChartLayout {
  bool calendar = true;
  std::size_t slotCount = 0;
  std::vector<std::size_t> slotOfPoint;  // one per day point
  // Side by side: the slots before which days were left out.
  std::vector<std::size_t> breaks;
  // The points span more than one calendar year: dates carry their year.
  bool showsYear = false;
  bool operator==(const DailyChartLayout&) const = default;
};
DailyChartLayout dailyChartLayout(const std::vector<InkUsageDayPoint>& daily, double plotWidth);
// The day point at a slot, if one stands there.
std::optional<std::size_t> pointAtSlot(const DailyChartLayout& layout, std::size_t slot);
// The local day a slot stands for.
std::optional<LocalDate> slotDate(const DailyChartLayout& layout,
                                  const std::vector<InkUsageDayPoint>& daily, std::size_t slot);

// The labels for those slots ("Mar 5", or "Mar 5, 2025" when the layout shows years).
std::vector<std::string> xTickLabels(const std::vector<InkUsageDayPoint>& daily,
                                     const DailyChartLayout& layout,
                                     const std::vector<std::size_t>& slots);

// The bar under an x value of the chart, whose bars stand at 0 ... count - 1; nothing beside
// them.
std::optional<std::size_t> hoverIndex(double x, std::size_t count);

enum class ReadoutStyle { title, amount, total, detail };

struct ReadoutLine {
  std::string text;
  ReadoutStyle style = ReadoutStyle::detail;
  Tint color;
  bool operator==(const ReadoutLine&) const = default;
};

// "Tue, Mar 5", or "Tue, Mar 5, 2025" with the year: the read-out's day.
std::string readoutDayText(Instant day, bool withYear = false);
// The hover read-out of one day.
std::vector<ReadoutLine> readoutLines(const InkUsageDayPoint& point, bool withYear = false);

// ---- Summary and the whole tab -------------------------------------------------------------

std::string summaryLine(const InkUsageReport& report, std::size_t counterSampleCount);

struct InkUsageDescription {
  // No jobs and no counter samples at all: only the header and the empty text.
  bool showsEmptyState = true;
  std::array<UsageTile, 4> tiles;
  CauseBlock causes;
  std::vector<UsageBarRow> cartridges;  // empty: "No channel ink in this range."
  bool chartHasInk = false;
  std::vector<ChartDaySegment> segments;
  int xMarks = 6;
  std::string summary;
};

InkUsageDescription describeInkUsage(const InkUsageReport& report,
                                     const std::vector<InkCauseBar>& causeBars, bool hasAnyHistory,
                                     std::size_t counterSampleCount);

// The texts that never change.
namespace text {
inline constexpr const char* rangeLabel = "Range";
inline constexpr const char* estimatesToggle = "Include estimated ink from older logs";
inline constexpr const char* estimatesHelp =
    "Older Studio imports often only have RIP ink estimates, not printer-measured usage. When "
    "checked, those jobs count in Ink Usage and remaining-ml totals. Off by default; remembers "
    "if you turn it on.";
inline constexpr const char* emptyState =
    "Ink usage builds from the Jobs log and maintenance counters. Finish prints on the printer "
    "or import Studio logs from Settings.";
inline constexpr const char* causesTitle = "Where the ink went";
inline constexpr const char* causesEmpty =
    "No attributed ink in this range yet. Jobs and clean-count samples fill this chart over "
    "time.";
inline constexpr const char* causesRates =
    "Printing / cleaning from Jobs \u00b5L. Standard & deep cleans use published rates (1.80 / "
    "6.30 ml) from counter deltas.";
inline constexpr const char* cartridgesTitle = "By cartridge";
inline constexpr const char* cartridgesEmpty = "No channel ink in this range.";
inline constexpr const char* dailyTitle = "Daily ink";
inline constexpr const char* dailyEmpty = "No ink volume in this range.";
}  // namespace text

}  // namespace tintwell::views::usage
