#include "accounting/ink_usage_report.hpp"

#include <map>

#include "base/local_date.hpp"
#include "base/unicode_text.hpp"
#include "history/ink_slots.hpp"

namespace tintwell {

namespace {

int daysBeforeToday(InkUsageRange range) {
  switch (range) {
    case InkUsageRange::today:
      return 0;
    case InkUsageRange::days7:
      return 6;
    case InkUsageRange::days30:
      return 29;
    case InkUsageRange::days90:
      return 89;
    case InkUsageRange::all:
      return 0;
  }
  return 0;
}

// The first instant of a day; for a day that the zone skips whole (Samoa dropped
// 30 December 2011 when it moved across the date line), that of the day after, where the
// skipped day's place in time begins. No zone has skipped more than one day.
std::optional<Instant> startOfDayOrNext(const LocalDate& date) {
  if (auto start = startOfLocalDay(date)) return start;
  return startOfLocalDay(addingDays(date, 1));
}

std::optional<Instant> jobDate(const CompletedJobRecord& job) {
  return job.finishTime ? job.finishTime : job.createdAt;
}

bool isNozzleCheck(const CompletedJobRecord& job) {
  return job.processingMode && uppercased(*job.processingMode) == "NOZZLE_CHECK";
}

double sumOf(const std::map<InkCostKey, double>& totals) {
  double sum = 0;
  for (const auto& [key, value] : totals) sum += value;
  return sum;
}

struct DayEntry {
  double milliliters = 0;
  double printMilliliters = 0;
  double cleanMilliliters = 0;
  double cost = 0;
  bool hasCost = false;
  std::int64_t jobCount = 0;
  std::int64_t estimatedJobCount = 0;
};

InkUsageDayPoint pointOf(Instant day, const DayEntry* entry) {
  InkUsageDayPoint p;
  p.day = day;
  if (!entry) return p;
  p.milliliters = entry->milliliters;
  p.printMilliliters = entry->printMilliliters;
  p.cleanMilliliters = entry->cleanMilliliters;
  if (entry->hasCost) p.cost = entry->cost;
  p.jobCount = entry->jobCount;
  p.estimatedJobCount = entry->estimatedJobCount;
  return p;
}

}  // namespace

std::string_view inkUsageRangeRawValue(InkUsageRange range) {
  switch (range) {
    case InkUsageRange::today:
      return "1D";
    case InkUsageRange::days7:
      return "7D";
    case InkUsageRange::days30:
      return "30D";
    case InkUsageRange::days90:
      return "90D";
    case InkUsageRange::all:
      return "All";
  }
  return "1D";
}

std::optional<InkUsageRange> inkUsageRangeFromRawValue(std::string_view text) {
  for (auto range : allInkUsageRanges) {
    if (inkUsageRangeRawValue(range) == text) return range;
  }
  return std::nullopt;
}

std::optional<Instant> inkUsageRangeStartDate(InkUsageRange range, Instant now) {
  if (range == InkUsageRange::all) return std::nullopt;
  return startOfDayOrNext(addingDays(localDate(now), -daysBeforeToday(range)));
}

ReportingWindow reportingWindow(InkUsageRange range, Instant now) {
  ReportingWindow w;
  const LocalDate today = localDate(now);
  w.start = inkUsageRangeStartDate(range, now);
  if (w.start) w.firstDay = addingDays(today, -daysBeforeToday(range));
  w.end = startOfDayOrNext(addingDays(today, 1)).value_or(now);
  w.lastDay = today;
  return w;
}

bool isJobInWindow(const CompletedJobRecord& job, const ReportingWindow& window) {
  if (isNozzleCheck(job)) return false;
  if (uppercased(job.status) != "FINISHED" && !job.hasInkData()) return false;
  auto date = jobDate(job);
  if (!date) return false;
  // The start of the job's day lies in [start, end) exactly when its day lies in
  // [firstDay, lastDay], since the end is the start of the day after the last.
  const LocalDate day = localDate(*date);
  if (window.firstDay && day < *window.firstDay) return false;
  return day <= window.lastDay;
}

InkUsageReport InkUsageReport::make(const CompletedJobList& jobs, InkUsageRange range,
                                    bool includeEstimates, const InkPriceTable& prices,
                                    Instant now) {
  InkUsageReport report;
  report.range = range;
  report.includeEstimates = includeEstimates;
  const ReportingWindow window = reportingWindow(range, now);

  std::map<InkCostKey, double> printTable, cleanTable;
  std::map<LocalDate, DayEntry> days;

  for (const auto& job : jobs) {
    if (!isJobInWindow(job, window)) continue;
    const bool hasInk = job.hasInkData();
    if (hasInk && job.inkIsEstimate && !includeEstimates) {
      ++report.skippedEstimateJobCount;
      continue;
    }
    ++report.jobCount;
    DayEntry& entry = days[localDate(*jobDate(job))];
    if (!hasInk) {
      ++report.jobsWithoutInk;
      ++entry.jobCount;
      continue;
    }
    const auto summary = JobInkCostSummary(job.inkUsedUl, job.cleanInkUsedUl, prices);
    const auto p = inkTotalsByCostKey(job.inkUsedUl);
    const auto c = inkTotalsByCostKey(job.cleanInkUsedUl);
    for (const auto& [key, value] : p) printTable[key] += value;
    for (const auto& [key, value] : c) cleanTable[key] += value;
    const double printMl = sumOf(p) / 1000;
    const double cleanMl = sumOf(c) / 1000;
    if (job.inkIsEstimate) {
      ++report.jobsWithEstimateInk;
      report.estimatedMilliliters += summary.totalMilliliters;
    } else {
      ++report.jobsWithMeasuredInk;
      report.measuredMilliliters += summary.totalMilliliters;
    }
    report.printMilliliters += printMl;
    report.cleanMilliliters += cleanMl;
    entry.milliliters += summary.totalMilliliters;
    entry.printMilliliters += printMl;
    entry.cleanMilliliters += cleanMl;
    ++entry.jobCount;
    if (job.inkIsEstimate) ++entry.estimatedJobCount;
    if (summary.totalCost) {
      entry.cost += *summary.totalCost;
      entry.hasCost = true;
    }
  }

  double totalCost = 0;
  bool pricedLine = false;
  for (auto key : allInkCostKeys) {
    auto lookup = [key](const std::map<InkCostKey, double>& table) {
      auto it = table.find(key);
      return it == table.end() ? 0.0 : it->second;
    };
    const double pk = lookup(printTable);
    const double ck = lookup(cleanTable);
    if (!(pk + ck > 0)) continue;
    const double ml = (pk + ck) / 1000;
    InkUsageLine line{key, pk, ck, std::nullopt, false};
    if (auto perMl = costPerMilliliter(key, prices)) {
      line.cost = ml * *perMl;
      line.isPriced = true;
      totalCost += *line.cost;
      pricedLine = true;
    } else {
      report.isPartialCost = true;
    }
    report.lines.push_back(line);
  }
  if (pricedLine) report.totalCost = totalCost;
  report.totalMilliliters = report.printMilliliters + report.cleanMilliliters;

  if (!window.start) {
    for (const auto& [date, entry] : days) {
      if (auto day = startOfLocalDay(date)) report.daily.push_back(pointOf(*day, &entry));
    }
  } else {
    for (LocalDate date = *window.firstDay; date <= window.lastDay; date = addingDays(date, 1)) {
      // A day the zone skips has no instant to stand at, and no jobs.
      auto day = startOfLocalDay(date);
      if (!day) continue;
      auto it = days.find(date);
      report.daily.push_back(pointOf(*day, it == days.end() ? nullptr : &it->second));
    }
  }
  return report;
}

}  // namespace tintwell
