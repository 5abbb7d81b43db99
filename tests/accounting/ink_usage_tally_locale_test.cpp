// The one-pass tally against the plain computation; these run once per test zone.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "accounting/accounting_fixtures.hpp"
#include "accounting/ink_usage_report.hpp"
#include "accounting/ink_use_by_cause.hpp"
#include "accounting/plain_ink_usage.hpp"
#include "history/maintenance_counter_sample.hpp"

namespace tintwell {
namespace {

using namespace std::chrono_literals;
using test_support::dayStart;
using test_support::plainCauseMicroliters;
using test_support::plainReport;

MaintenanceCounterSample counters(Instant at, std::int64_t standard, std::int64_t deep) {
  MaintenanceCounterSample s;
  s.date = at;
  s.head1StandardCleanCount = standard;
  s.head1DeepCleanCount = deep;
  return s;
}

void expectSameAsPlain(const CompletedJobList& jobs,
                       const std::vector<MaintenanceCounterSample>& samples, InkUsageRange range,
                       bool include, const InkPriceTable& prices, Instant now) {
  const InkUsageTally tally = tallyInkUsage(jobs, range, include, prices, now);
  EXPECT_EQ(tally.report, plainReport(jobs, range, include, prices, now));
  EXPECT_EQ(InkUsageReport::make(jobs, range, include, prices, now), tally.report);
  const auto [print, clean] = plainCauseMicroliters(jobs, range, include, now);
  EXPECT_EQ(tally.printMicroliters, print);
  EXPECT_EQ(tally.cleanMicroliters, clean);
  EXPECT_EQ(inkUseByCause(tally, samples, now), inkUseByCause(jobs, samples, range, include, now));
  // A list in display order may read only the range's own stretch, with the same result.
  if (std::is_sorted(jobs.begin(), jobs.end(), jobSortsBefore)) {
    EXPECT_EQ(tallyInkUsage(jobs, range, include, prices, now, JobOrder::displayOrder), tally);
  }
}

// Random histories around now and far from it, in runs of one day and shuffled, with texts in
// every case (and a long s, which upper-cases to an ASCII "S"), odd amounts whose sums depend
// on their order, negative and zero slots, estimates, and prices missing or zero.
TEST(InkUsageTally, MatchesThePlainComputationOnRandomHistories) {
  std::mt19937 random(29);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const auto amount = [&] {
    switch (pick(6)) {
      case 0:
        return 0.0;
      case 1:
        return -0.0;
      case 2:
        return -std::uniform_real_distribution<double>(0, 50)(random);
      default:
        return std::uniform_real_distribution<double>(0, 900)(random);
    }
  };
  const char* statuses[] = {"FINISHED",  "finished", "Finished",      "FAILED",
                            "CANCELLED", "",         "fini\u017Fhed", "FINISHED "};
  const std::optional<std::string> modes[] = {std::nullopt,        "NOZZLE_CHECK", "nozzle_check",
                                              "Nozzle_Check",      "UV_PRINT",     "",
                                              "NOZZLE_CHECK\u00DF"};
  const Instant now = dayStart(2026, 3, 31) + 10h + 17min;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    CompletedJobList jobs;
    const int count = pick(120);
    Instant at = now + std::chrono::hours(30);
    for (int i = 0; i < count; ++i) {
      // Mostly walking back in time a few hours at a time, sometimes a jump far away.
      at -= std::chrono::minutes(pick(round % 2 == 0 ? 600 : 6000));
      Instant when = pick(15) == 0 ? now - std::chrono::hours(24 * (100 + pick(900))) : at;
      CompletedJobRecord job = test_support::job(when, {}, {}, statuses[pick(std::size(statuses))],
                                                 pick(4) == 0, modes[pick(std::size(modes))]);
      if (pick(6) == 0) {
        job.createdAt = job.finishTime;
        job.finishTime.reset();
      }
      if (pick(20) == 0) job.finishTime.reset();
      if (pick(5) != 0) {
        for (int n = pick(5); n >= 0; --n)
          job.inkUsedUl[static_cast<std::size_t>(pick(12))] = amount();
        for (int n = pick(3); n > 0; --n)
          job.cleanInkUsedUl[static_cast<std::size_t>(pick(12))] = amount();
      }
      jobs.push_back(std::move(job));
    }
    if (round % 3 == 0) std::shuffle(jobs.begin(), jobs.end(), random);
    if (round % 3 == 1) sortCompletedJobs(jobs);
    InkPriceTable prices;
    for (const InkCostKey key : allInkCostKeys) {
      if (pick(3) != 0) prices.emplace(rawValue(key), pick(4) == 0 ? 0.0 : 10 + pick(3000) / 100.0);
    }
    std::vector<MaintenanceCounterSample> samples;
    for (int i = pick(4); i > 0; --i) {
      samples.push_back(counters(now - std::chrono::hours(pick(24 * 120)), pick(50), pick(9)));
    }
    for (const InkUsageRange range : allInkUsageRanges) {
      SCOPED_TRACE(std::string(inkUsageRangeRawValue(range)));
      for (const bool include : {false, true})
        expectSameAsPlain(jobs, samples, range, include, prices, now);
    }
  }
}

// Jobs at the very edges of each bounded range, and just beyond the two days around it that
// the pass reads closely (the 7-day range spans Berlin's spring clock change).
TEST(InkUsageTally, JobsAtTheRangesEdgesCountAsInThePlainComputation) {
  const Instant now = dayStart(2026, 3, 31) + 10h;
  const std::vector<MaintenanceCounterSample> samples = {counters(dayStart(2026, 1, 2), 10, 1),
                                                         counters(dayStart(2026, 3, 30), 14, 2)};
  const InkPriceTable prices = {{"UV-C", 19.99}, {"UV-M", 19.99}};
  const Instant tomorrow = dayStart(2026, 4, 1);
  for (const InkUsageRange range : allInkUsageRanges) {
    SCOPED_TRACE(std::string(inkUsageRangeRawValue(range)));
    const Instant start = inkUsageRangeStartDate(range, now).value_or(dayStart(2025, 3, 1));
    auto at = [](Instant when, bool estimate = false) {
      return test_support::job(when, {{0, 1000}}, {{1, 50}}, "FINISHED", estimate);
    };
    CompletedJobList jobs = {
        at(tomorrow + 30h),
        at(tomorrow + 48h),
        at(tomorrow),
        at(tomorrow - 1us),
        at(now),
        at(start + 1h, true),
        at(start),
        at(start - 1us),
        at(start - 47h),
        at(start - 48h),
        at(start - 49h),
        at(dayStart(2025, 2, 1)),
    };
    CompletedJobRecord undated = at(now);
    undated.finishTime.reset();
    jobs.push_back(undated);
    CompletedJobRecord createdOnly = at(start);
    createdOnly.finishTime.reset();
    createdOnly.createdAt = start + 5min;
    jobs.push_back(createdOnly);
    for (int i = 0; i < 50; ++i) jobs.push_back(at(dayStart(2024, 5, 1) + std::chrono::hours(i)));
    CompletedJobList inDisplayOrder = jobs;
    sortCompletedJobs(inDisplayOrder);
    for (const bool include : {false, true}) {
      expectSameAsPlain(jobs, samples, range, include, prices, now);
      expectSameAsPlain(inDisplayOrder, samples, range, include, prices, now);
    }
  }
}

}  // namespace
}  // namespace tintwell
