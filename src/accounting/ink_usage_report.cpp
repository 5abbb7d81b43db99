#include "accounting/ink_usage_report.hpp"

#include <array>
#include <chrono>
#include <map>
#include <utility>

#include "base/local_date.hpp"
#include "base/unicode_text.hpp"
#include "history/ink_slots.hpp"

namespace tintwell {

namespace {

// One less than the length of the range, because today is one of its days: 7 days means today and
// the 6 before it. The value for `all` is not used, as callers here handle that range first.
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

// The finish time wins; the creation time serves only when there is none. A job with neither has
// no date and falls outside every window.
std::optional<Instant> jobDate(const CompletedJobRecord& job) {
  return job.finishTime ? job.finishTime : job.createdAt;
}

// The local day of a job that counts in the window; nothing for one that does not.
std::optional<LocalDate> countedDay(const CompletedJobRecord& job, const ReportingWindow& window,
                                    const LocalDateReader& localDateOf) {
  if (job.processingMode && isUppercased(*job.processingMode, "NOZZLE_CHECK")) return std::nullopt;
  if (!isUppercased(job.status, "FINISHED") && !job.hasInkData()) return std::nullopt;
  auto date = jobDate(job);
  if (!date) return std::nullopt;
  // The start of the job's day lies in [start, end) exactly when its day lies in
  // [firstDay, lastDay], since the end is the start of the day after the last.
  const LocalDate day = localDateOf(*date);
  if (window.firstDay && day < *window.firstDay) return std::nullopt;
  if (day > window.lastDay) return std::nullopt;
  return day;
}

constexpr std::size_t inkKeyCount = allInkCostKeys.size();
using PerInk = std::array<double, inkKeyCount>;

std::size_t inkIndex(InkCostKey key) {
  return static_cast<std::size_t>(key);
}

// Adds a job's slots to the sums of their inks, slot by slot (slots past the last are not
// ink). Adding a zero slot changes no sum: a sum of non-zero values is never -0.
template <typename Slots>
void addByInk(const Slots& slots, const std::array<std::size_t, inkSlotCount>& inkOfSlot,
              PerInk& sums) {
  std::size_t slot = 0;
  for (const double value : slots) {
    if (slot == inkSlotCount) break;
    sums[inkOfSlot[slot++]] += value;
  }
}

template <typename Slots>
void prefetchFirst(const Slots& slots) {
  if (!slots.empty()) __builtin_prefetch(&*slots.begin());
}

template <typename Slots>
double sumOf(const Slots& values) {
  double sum = 0;
  for (const double value : values) sum += value;
  return sum;
}

// Running sums for one local day. hasCost keeps "no priced ink" apart from a cost that adds up to
// 0.
struct DayEntry {
  double milliliters = 0;
  double printMilliliters = 0;
  double cleanMilliliters = 0;
  double cost = 0;
  bool hasCost = false;
  std::int64_t jobCount = 0;
  std::int64_t estimatedJobCount = 0;
};

// A null entry gives a point of zeros without a cost, so a day without jobs still has its place in
// the series.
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

// The match is exact, case included: "7D" is found, "7d" is not.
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
  // Set together with start or not at all; the daily loop in make tests start and then
  // dereferences firstDay.
  if (w.start) w.firstDay = addingDays(today, -daysBeforeToday(range));
  w.end = startOfDayOrNext(addingDays(today, 1)).value_or(now);
  w.lastDay = today;
  return w;
}

bool isJobInWindow(const CompletedJobRecord& job, const ReportingWindow& window) {
  return countedDay(job, window, LocalDateReader()).has_value();
}

InkUsageReport InkUsageReport::make(const CompletedJobList& jobs, InkUsageRange range,
                                    bool includeEstimates, const InkPriceTable& prices,
                                    Instant now) {
  return tallyInkUsage(jobs, range, includeEstimates, prices, now).report;
}

InkUsageTally tallyInkUsage(const CompletedJobList& jobs, InkUsageRange range,
                            bool includeEstimates, const InkPriceTable& prices, Instant now,
                            JobOrder order) {
  InkUsageTally tally;
  InkUsageReport& report = tally.report;
  report.range = range;
  report.includeEstimates = includeEstimates;
  const ReportingWindow window = reportingWindow(range, now);
  const LocalDateReader localDateOf;

  // A job is placed by its local day; two days on either side of a bounded range's instants
  // keep every job it can count, whatever the zone does at either end, so the jobs beyond
  // them need no closer look.
  constexpr auto margin = std::chrono::hours(48);
  std::optional<std::pair<Instant, Instant>> near;
  if (window.start) {
    near.emplace(saturatingAdd(*window.start, -Microseconds(margin)),
                 saturatingAdd(window.end, Microseconds(margin)));
  }
  // In display order the jobs dated in that stretch lie together, and the undated last.
  auto first = jobs.begin();
  auto last = jobs.end();
  if (near && order == JobOrder::displayOrder) {
    first = std::partition_point(first, last, [&](const CompletedJobRecord& job) {
      return jobSortDate(job) >= near->second;
    });
    last = std::partition_point(first, last, [&](const CompletedJobRecord& job) {
      return jobSortDate(job) >= near->first;
    });
  }

  std::array<std::size_t, inkSlotCount> inkOfSlot{};
  for (std::size_t slot = 0; slot < inkSlotCount; ++slot)
    inkOfSlot[slot] = inkIndex(inkSlotKey(slot));
  std::array<std::optional<double>, inkKeyCount> perMilliliter;
  for (const InkCostKey key : allInkCostKeys) {
    perMilliliter[inkIndex(key)] = costPerMilliliter(key, prices);
  }

  PerInk printTable{}, cleanTable{};
  std::map<LocalDate, DayEntry> days;
  // Jobs come in runs of one day: the last day's entry serves the next job of that day.
  std::optional<LocalDate> lastDay;
  DayEntry* lastEntry = nullptr;

  // Reading a job's ink figures is most of its cost when they are not yet in the cache, so
  // those of a job a few places on are asked for early; not for a bounded range, where most
  // jobs stop at their date.
  constexpr std::ptrdiff_t lookAhead = 8;
  auto ahead = first;
  for (std::ptrdiff_t i = 0; i < lookAhead && ahead != last; ++i) ++ahead;
  for (auto at = first; at != last; ++at) {
    const CompletedJobRecord& job = *at;
    if (ahead != last) {
      if (!near) {
        prefetchFirst(ahead->inkUsedUl);
        prefetchFirst(ahead->cleanInkUsedUl);
      }
      ++ahead;
    }
    if (near) {
      const auto date = jobDate(job);
      if (!date || *date < near->first || *date >= near->second) continue;
    }
    const auto day = countedDay(job, window, localDateOf);
    if (!day) continue;
    const bool hasInk = job.hasInkData();
    if (hasInk && job.inkIsEstimate && !includeEstimates) {
      ++report.skippedEstimateJobCount;
      continue;
    }
    ++report.jobCount;
    if (!lastDay || *lastDay != *day) {
      lastDay = day;
      lastEntry = &days[*day];
    }
    DayEntry& entry = *lastEntry;
    if (!hasInk) {
      ++report.jobsWithoutInk;
      ++entry.jobCount;
      continue;
    }
    PerInk p{}, c{};
    addByInk(job.inkUsedUl, inkOfSlot, p);
    addByInk(job.cleanInkUsedUl, inkOfSlot, c);
    // The job's own total and cost: its inks in order, each one that it used.
    double jobMilliliters = 0;
    double jobCost = 0;
    bool jobPriced = false;
    for (std::size_t k = 0; k < inkKeyCount; ++k) {
      printTable[k] += p[k];
      cleanTable[k] += c[k];
      if (!(p[k] + c[k] > 0)) continue;
      const double ml = (p[k] + c[k]) / 1000;
      jobMilliliters += ml;
      if (perMilliliter[k]) {
        jobCost += ml * *perMilliliter[k];
        jobPriced = true;
      }
    }
    for (const double value : job.inkUsedUl) tally.printMicroliters += value;
    for (const double value : job.cleanInkUsedUl) tally.cleanMicroliters += value;
    const double printMl = sumOf(p) / 1000;
    const double cleanMl = sumOf(c) / 1000;
    if (job.inkIsEstimate) {
      ++report.jobsWithEstimateInk;
      report.estimatedMilliliters += jobMilliliters;
    } else {
      ++report.jobsWithMeasuredInk;
      report.measuredMilliliters += jobMilliliters;
    }
    report.printMilliliters += printMl;
    report.cleanMilliliters += cleanMl;
    entry.milliliters += jobMilliliters;
    entry.printMilliliters += printMl;
    entry.cleanMilliliters += cleanMl;
    ++entry.jobCount;
    if (job.inkIsEstimate) ++entry.estimatedJobCount;
    if (jobPriced) {
      entry.cost += jobCost;
      entry.hasCost = true;
    }
  }

  double totalCost = 0;
  bool pricedLine = false;
  for (const InkCostKey key : allInkCostKeys) {
    const double pk = printTable[inkIndex(key)];
    const double ck = cleanTable[inkIndex(key)];
    if (!(pk + ck > 0)) continue;
    const double ml = (pk + ck) / 1000;
    InkUsageLine line{key, pk, ck, std::nullopt, false};
    if (const auto& perMl = perMilliliter[inkIndex(key)]) {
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
  return tally;
}

}  // namespace tintwell
