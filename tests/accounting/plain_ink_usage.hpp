/*
 * Works out reference figures for tests straight from the job list. A job first has to pass
 * plainIsCounted; plainReport then sums its slots by ink and adds them to the totals, the ink
 * tables and the entry of its local day, and only after the last job turns these into lines, costs
 * and daily points. plainCauseMicroliters uses the same gate but adds slots without grouping them,
 * and returns microliters where the report's totals are milliliters.
 */
#pragma once
// The usage report and the cause bars worked out the plain way: a map per job and per day, the
// texts upper-cased, each job's local day looked up afresh, every job read closely. The fast
// pass must give exactly these figures.
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "accounting/ink_usage_report.hpp"
#include "accounting/ink_use_by_cause.hpp"
#include "base/local_date.hpp"
#include "base/unicode_text.hpp"
#include "history/ink_slots.hpp"

namespace tintwell::test_support {

// Slots with the same key are added up: 2000 in slot 10 and 500 in slot 11 give one entry of 2500.
// A zero slot makes no entry, and slots from inkSlotCount on are left out.
template <typename Slots>
std::map<InkCostKey, double> plainTotalsByInk(const Slots& slots) {
  std::map<InkCostKey, double> totals;
  for (std::size_t i = 0; i < slots.size() && i < inkSlotCount; ++i) {
    if (slots[i] == 0) continue;
    totals[inkSlotKey(i)] += slots[i];
  }
  return totals;
}

inline double plainValue(const std::map<InkCostKey, double>& totals, InkCostKey key) {
  const auto found = totals.find(key);
  return found == totals.end() ? 0.0 : found->second;
}

inline bool plainHasInk(const CompletedJobRecord& job) {
  bool any = false;
  for (const double v : job.inkUsedUl) any = any || v > 0;
  for (const double v : job.cleanInkUsedUl) any = any || v > 0;
  return any;
}

inline std::optional<Instant> plainJobDate(const CompletedJobRecord& job) {
  return job.finishTime ? job.finishTime : job.createdAt;
}

// The nozzle check is refused first, so neither ink nor a FINISHED status can bring one back. An
// undated job is refused even when the window has no first day.
inline bool plainIsCounted(const CompletedJobRecord& job, const ReportingWindow& window) {
  if (job.processingMode && uppercased(*job.processingMode) == "NOZZLE_CHECK") return false;
  if (uppercased(job.status) != "FINISHED" && !plainHasInk(job)) return false;
  const auto date = plainJobDate(job);
  if (!date) return false;
  const LocalDate day = localDate(*date);
  if (window.firstDay && day < *window.firstDay) return false;
  return day <= window.lastDay;
}

inline InkUsageReport plainReport(const CompletedJobList& jobs, InkUsageRange range,
                                  bool includeEstimates, const InkPriceTable& prices, Instant now) {
  struct Day {
    double ml = 0, print = 0, clean = 0, cost = 0;
    bool hasCost = false;
    std::int64_t jobs = 0, estimated = 0;
  };
  InkUsageReport report;
  report.range = range;
  report.includeEstimates = includeEstimates;
  const ReportingWindow window = reportingWindow(range, now);
  std::map<InkCostKey, double> printTable, cleanTable;
  std::map<LocalDate, Day> days;
  for (const auto& job : jobs) {
    if (!plainIsCounted(job, window)) continue;
    const bool hasInk = plainHasInk(job);
    // Only a job with ink can be skipped as an estimate; one without ink goes on and counts under
    // jobsWithoutInk, whatever its flag. Skipped jobs enter neither jobCount nor the day.
    if (hasInk && job.inkIsEstimate && !includeEstimates) {
      ++report.skippedEstimateJobCount;
      continue;
    }
    ++report.jobCount;
    // plainIsCounted lets only dated jobs through, so the date is there to read. The entry is made
    // before the ink is looked at, so a day whose jobs used none still has its job count.
    Day& day = days[localDate(*plainJobDate(job))];
    ++day.jobs;
    if (!hasInk) {
      ++report.jobsWithoutInk;
      continue;
    }
    const auto p = plainTotalsByInk(job.inkUsedUl);
    const auto c = plainTotalsByInk(job.cleanInkUsedUl);
    double jobMl = 0, jobCost = 0, printSum = 0, cleanSum = 0;
    bool priced = false;
    for (const InkCostKey key : allInkCostKeys) {
      const double pk = plainValue(p, key), ck = plainValue(c, key);
      // Written as a negated > so that a NaN is passed over like a zero.
      if (!(pk + ck > 0)) continue;
      jobMl += (pk + ck) / 1000;
      if (const auto perMl = costPerMilliliter(key, prices)) {
        jobCost += (pk + ck) / 1000 * *perMl;
        priced = true;
      }
    }
    // The tables gather each job's sums per ink, not single slots; with doubles, another grouping
    // or order of additions can change the last digits.
    for (const auto& [key, value] : p) printTable[key] += value, printSum += value;
    for (const auto& [key, value] : c) cleanTable[key] += value, cleanSum += value;
    (job.inkIsEstimate ? report.jobsWithEstimateInk : report.jobsWithMeasuredInk) += 1;
    (job.inkIsEstimate ? report.estimatedMilliliters : report.measuredMilliliters) += jobMl;
    report.printMilliliters += printSum / 1000;
    report.cleanMilliliters += cleanSum / 1000;
    day.ml += jobMl;
    day.print += printSum / 1000;
    day.clean += cleanSum / 1000;
    if (job.inkIsEstimate) ++day.estimated;
    if (priced) day.cost += jobCost, day.hasCost = true;
  }
  double totalCost = 0;
  bool pricedLine = false;
  for (const InkCostKey key : allInkCostKeys) {
    const double pk = plainValue(printTable, key), ck = plainValue(cleanTable, key);
    if (!(pk + ck > 0)) continue;
    InkUsageLine line{key, pk, ck, std::nullopt, false};
    if (const auto perMl = costPerMilliliter(key, prices)) {
      line.cost = (pk + ck) / 1000 * *perMl;
      line.isPriced = true;
      totalCost += *line.cost;
      pricedLine = true;
    } else {
      report.isPartialCost = true;
    }
    report.lines.push_back(line);
  }
  // With no priced line the total cost stays absent rather than 0. With only some lines priced it
  // is the sum of those, and isPartialCost is set.
  if (pricedLine) report.totalCost = totalCost;
  report.totalMilliliters = report.printMilliliters + report.cleanMilliliters;
  auto point = [&](Instant start, const LocalDate& date) {
    InkUsageDayPoint p;
    p.day = start;
    const auto found = days.find(date);
    if (found == days.end()) return p;
    const Day& d = found->second;
    p.milliliters = d.ml;
    p.printMilliliters = d.print;
    p.cleanMilliliters = d.clean;
    if (d.hasCost) p.cost = d.cost;
    p.jobCount = d.jobs;
    p.estimatedJobCount = d.estimated;
    return p;
  };
  // Without a first day only dates with an entry get a point, in the map's date order. With one,
  // each date of the window does, empty days included, unless startOfLocalDay finds no start for
  // it.
  if (!window.firstDay) {
    for (const auto& [date, d] : days) {
      if (const auto start = startOfLocalDay(date)) report.daily.push_back(point(*start, date));
    }
  } else {
    for (LocalDate date = *window.firstDay; date <= window.lastDay; date = addingDays(date, 1)) {
      if (const auto start = startOfLocalDay(date)) report.daily.push_back(point(*start, date));
    }
  }
  return report;
}

// The cause bars' job figures: every slot of every counted job with ink, one after the other.
inline std::pair<double, double> plainCauseMicroliters(const CompletedJobList& jobs,
                                                       InkUsageRange range, bool includeEstimates,
                                                       Instant now) {
  const ReportingWindow window = reportingWindow(range, now);
  double print = 0, clean = 0;
  for (const auto& job : jobs) {
    if (!plainIsCounted(job, window) || !plainHasInk(job)) continue;
    if (job.inkIsEstimate && !includeEstimates) continue;
    for (const double v : job.inkUsedUl) print += v;
    for (const double v : job.cleanInkUsedUl) clean += v;
  }
  return {print, clean};
}

}  // namespace tintwell::test_support
