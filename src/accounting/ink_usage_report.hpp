#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/enum_texts.hpp"
#include "base/instant.hpp"
#include "base/local_date.hpp"
#include "history/completed_job_record.hpp"
#include "history/job_ink_cost_summary.hpp"

namespace tintwell {

// A range of calendar days ending today, in the current time zone.
enum class InkUsageRange { today, days7, days30, days90, all };

inline constexpr std::array<InkUsageRange, 5> allInkUsageRanges = {
    InkUsageRange::today, InkUsageRange::days7, InkUsageRange::days30, InkUsageRange::days90,
    InkUsageRange::all};
static_assert(allInkUsageRanges.size() == enumCount(InkUsageRange::all));

std::string_view inkUsageRangeRawValue(InkUsageRange range);  // "1D", "7D", "30D", "90D", "All"
std::optional<InkUsageRange> inkUsageRangeFromRawValue(std::string_view text);

// The start of the first day of the range (the start of today, or 6, 29 or 89 calendar days
// before it; for a day the zone skips, the start of the next); nothing for `all`.
std::optional<Instant> inkUsageRangeStartDate(InkUsageRange range, Instant now);

// The instants a range covers: from its start (none for `all`) to the start of tomorrow.
struct ReportingWindow {
  std::optional<Instant> start;
  Instant end{};
  // The same bounds as local days: jobs are placed by the day they fall on.
  std::optional<LocalDate> firstDay;
  LocalDate lastDay;
  friend bool operator==(const ReportingWindow&, const ReportingWindow&) = default;
};
ReportingWindow reportingWindow(InkUsageRange range, Instant now);

// Whether a completed job counts in the window: not a nozzle check, finished or carrying
// ink figures, and dated on a day inside it.
bool isJobInWindow(const CompletedJobRecord& job, const ReportingWindow& window);

struct InkUsageDayPoint {
  Instant day{};  // the start of the calendar day
  double milliliters = 0;
  double printMilliliters = 0;
  double cleanMilliliters = 0;
  std::optional<double> cost;
  std::int64_t jobCount = 0;
  std::int64_t estimatedJobCount = 0;
  friend bool operator==(const InkUsageDayPoint&, const InkUsageDayPoint&) = default;
};

struct InkUsageReport {
  InkUsageRange range = InkUsageRange::today;
  bool includeEstimates = false;
  std::int64_t jobCount = 0;
  std::int64_t jobsWithMeasuredInk = 0;
  std::int64_t jobsWithEstimateInk = 0;
  std::int64_t skippedEstimateJobCount = 0;
  std::int64_t jobsWithoutInk = 0;
  double totalMilliliters = 0;
  double printMilliliters = 0;
  double cleanMilliliters = 0;
  double measuredMilliliters = 0;
  double estimatedMilliliters = 0;
  std::optional<double> totalCost;
  bool isPartialCost = false;
  std::vector<InkUsageLine> lines;
  std::vector<InkUsageDayPoint> daily;  // oldest first; none for a day the zone skips

  // One pass over the jobs (any order); `now` is the caller's current time.
  static InkUsageReport make(const CompletedJobList& jobs, InkUsageRange range,
                             bool includeEstimates, const InkPriceTable& prices, Instant now);

  friend bool operator==(const InkUsageReport&, const InkUsageReport&) = default;
};

// The report, and the ink of the jobs it counts with ink as the cause bars add it: every slot
// of each such job in turn, in microlitres.
struct InkUsageTally {
  InkUsageReport report;
  double printMicroliters = 0;
  double cleanMicroliters = 0;
  friend bool operator==(const InkUsageTally&, const InkUsageTally&) = default;
};

// What the caller knows of the list's order. In display order (jobSortsBefore, newest first)
// a bounded range reads only its own stretch of a long history.
enum class JobOrder { any, displayOrder };

// The same single pass as InkUsageReport::make.
InkUsageTally tallyInkUsage(const CompletedJobList& jobs, InkUsageRange range,
                            bool includeEstimates, const InkPriceTable& prices, Instant now,
                            JobOrder order = JobOrder::any);

}  // namespace tintwell
