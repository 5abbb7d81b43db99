/*
 * Splits the ink of a range into bars by cause. Printing and cleaning volumes come from the job
 * tally, while standard and deep cleanings are estimated from how far the maintenance counters
 * grew, times a fixed volume per cleaning. The overload taking jobs makes the tally and hands it
 * to the one taking a tally, which adds the counter estimates, drops tiny bars and sorts the rest
 * by rank.
 */
#include "accounting/ink_use_by_cause.hpp"

#include <algorithm>

namespace tintwell {

std::string_view inkCauseKindRawValue(InkCauseKind kind) {
  switch (kind) {
    case InkCauseKind::printing:
      return "printing";
    case InkCauseKind::cleaning:
      return "cleaning";
    case InkCauseKind::standardClean:
      return "standardClean";
    case InkCauseKind::deepClean:
      return "deepClean";
    case InkCauseKind::headSwitch:
      return "headSwitch";
    case InkCauseKind::other:
      return "other";
  }
  return "other";
}

std::optional<InkCauseKind> inkCauseKindFromRawValue(std::string_view text) {
  for (auto kind : allInkCauseKinds) {
    if (inkCauseKindRawValue(kind) == text) return kind;
  }
  return std::nullopt;
}

// The rank is independent of the declaration order: headSwitch is declared fifth but ranks first.
int inkCauseKindRank(InkCauseKind kind) {
  switch (kind) {
    case InkCauseKind::headSwitch:
      return 0;
    case InkCauseKind::standardClean:
      return 1;
    case InkCauseKind::printing:
      return 2;
    case InkCauseKind::cleaning:
      return 3;
    case InkCauseKind::deepClean:
      return 4;
    case InkCauseKind::other:
      return 5;
  }
  return 5;
}

namespace {

// Growth of a sum between two samples: 0 when it fell, or when either sum or the difference
// leaves the 64-bit range (counters that large are not real readings).
std::int64_t growth(std::optional<std::int64_t> start, std::optional<std::int64_t> end) {
  if (!start || !end) return 0;
  std::int64_t difference = 0;
  // A plain signed subtraction would be undefined on overflow. In range, 12 to 15 gives 3 and 15
  // to 2 gives 0.
  if (__builtin_sub_overflow(*end, *start, &difference)) return 0;
  return difference > 0 ? difference : 0;
}

}  // namespace

std::optional<CleaningDeltas> cleaningDeltas(const std::vector<MaintenanceCounterSample>& samples,
                                             std::optional<Instant> from, Instant to) {
  if (samples.empty()) return std::nullopt;
  // Pointers are sorted, so the caller's list keeps its order and no sample is copied.
  std::vector<const MaintenanceCounterSample*> ordered;
  ordered.reserve(samples.size());
  for (const auto& s : samples) ordered.push_back(&s);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto* a, const auto* b) { return a->date < b->date; });

  // The newest sample dated at or before a bound (the last of equal dates, as the list holds
  // them), or nothing when every sample is later.
  auto newestAtOrBefore = [&](Instant bound) -> const MaintenanceCounterSample* {
    // With samples on days 1, 3, 3 and 8 and a bound of day 3, this finds day 8, and the step back
    // gives the second day 3.
    auto it = std::upper_bound(ordered.begin(), ordered.end(), bound,
                               [](Instant b, const auto* s) { return b < s->date; });
    return it == ordered.begin() ? nullptr : *(it - 1);
  };
  const MaintenanceCounterSample* end = newestAtOrBefore(to);
  if (!end) end = ordered.back();
  const MaintenanceCounterSample* start = ordered.front();
  // The last sample at or before the range's start is the baseline; without one, or without a
  // lower bound, the oldest sample stands in.
  if (from) {
    if (const auto* s = newestAtOrBefore(*from)) start = s;
  }
  // Reached only when `from` lies after `to`.
  if (start->date > end->date) return std::nullopt;

  // Each kind is judged alone: a reset of the deep counters leaves the standard growth intact.
  return CleaningDeltas{growth(start->standardSum(), end->standardSum()),
                        growth(start->deepSum(), end->deepSum()),
                        growth(start->flashSum(), end->flashSum())};
}

std::vector<InkCauseBar> inkUseByCause(const CompletedJobList& jobs,
                                       const std::vector<MaintenanceCounterSample>& samples,
                                       InkUsageRange range, bool includeEstimates, Instant now) {
  // No prices are needed, since the bars read volumes only.
  return inkUseByCause(tallyInkUsage(jobs, range, includeEstimates, {}, now), samples, now);
}

std::vector<InkCauseBar> inkUseByCause(const InkUsageTally& tally,
                                       const std::vector<MaintenanceCounterSample>& samples,
                                       Instant now) {
  // `now` must be the one the tally was made with, or jobs and counters could cover different
  // days.
  const ReportingWindow window = reportingWindow(tally.report.range, now);
  const double printUl = tally.printMicroliters;
  const double cleanUl = tally.cleanMicroliters;

  double standardMl = 0;
  double deepMl = 0;
  if (auto deltas = cleaningDeltas(samples, window.start, window.end)) {
    // Three standard cleanings give 5.4 ml; without deltas both volumes stay 0 and get no bar.
    standardMl = static_cast<double>(deltas->standard) * standardCleanMilliliters;
    deepMl = static_cast<double>(deltas->deep) * deepCleanMilliliters;
  }

  std::vector<InkCauseBar> bars;
  auto add = [&](InkCauseKind kind, double ml, bool estimate) {
    if (ml > 0.0005) bars.push_back({kind, ml, estimate});
  };
  add(InkCauseKind::printing, printUl / 1000, false);
  add(InkCauseKind::cleaning, cleanUl / 1000, false);
  add(InkCauseKind::standardClean, standardMl, true);
  add(InkCauseKind::deepClean, deepMl, true);
  // The kinds added above come out as standardClean, printing, cleaning, deepClean.
  std::stable_sort(bars.begin(), bars.end(), [](const InkCauseBar& a, const InkCauseBar& b) {
    int ra = inkCauseKindRank(a.kind), rb = inkCauseKindRank(b.kind);
    if (ra != rb) return ra < rb;
    return a.milliliters > b.milliliters;
  });
  return bars;
}

}  // namespace tintwell
