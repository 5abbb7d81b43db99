// Report windows in zones whose clocks skip midnight: where daylight saving time begins at
// 00:00, and where a whole day was dropped (Samoa moving across the date line). CTest runs
// this once per zone below, each with its own TZ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "accounting/accounting_fixtures.hpp"
#include "accounting/ink_usage_report.hpp"

namespace tintwell {
namespace {

using namespace std::chrono_literals;
using test_support::job;
using test_support::utc;

struct SkippingZone {
  std::string_view name;
  // Known offsets, to tell that the zone really loaded: an unknown one silently gives UTC.
  std::time_t probes[2];
  long offsets[2];
  LocalDate changeDay;   // the day whose midnight the clock skips
  bool wholeDay;         // the clock skips that whole day
  Instant firstInstant;  // the first instant from the change day's midnight on
};

const SkippingZone zones[] = {
    // 00:00 became 01:00 on the last Sunday of March.
    {"Asia/Beirut",
     {1705320000, 1721044800},
     {7200, 10800},
     {2024, 3, 31},
     false,
     utc(2024, 3, 30, 22)},
    // 00:00 became 01:00 on the first Sunday of November (until 2019).
    {"America/Sao_Paulo",
     {1516017600, 1531656000},
     {-7200, -10800},
     {2018, 11, 4},
     false,
     utc(2018, 11, 4, 3)},
    // 29 December 2011 23:59:59 was followed by 31 December 00:00:00.
    {"Pacific/Apia",
     {1308139200, 1339761600},
     {-39600, 46800},
     {2011, 12, 30},
     true,
     utc(2011, 12, 30, 10)},
};

const SkippingZone* zone = nullptr;

long offsetAt(std::time_t t) {
  tzset();
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

class ZoneEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    ASSERT_NE(tz, nullptr) << "TZ is not set: run this test through ctest";
    for (const SkippingZone& z : zones) {
      if (z.name == tz) zone = &z;
    }
    ASSERT_NE(zone, nullptr) << "no expectations for the zone " << tz;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(offsetAt(zone->probes[i]), zone->offsets[i])
          << "the zone " << tz << " did not load (is tzdata installed?)";
    }
  }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ZoneEnvironment);

Instant noonOn(const LocalDate& date) {
  return *instantFromLocal(date, 12, 0, 0);
}

TEST(SkippedMidnight, AWindowFromTheChangeDayBeginsAtItsFirstInstant) {
  ASSERT_NE(zone, nullptr);
  const Instant now = noonOn(addingDays(zone->changeDay, 6));
  const ReportingWindow week = reportingWindow(InkUsageRange::days7, now);
  EXPECT_EQ(week.start, zone->firstInstant);
  EXPECT_EQ(inkUsageRangeStartDate(InkUsageRange::days7, now), zone->firstInstant);
  EXPECT_EQ(week.firstDay, zone->changeDay);

  const auto r = InkUsageReport::make(
      {job(zone->firstInstant - 1us, {{0, 1000}}), job(zone->firstInstant, {{0, 1000}}),
       job(zone->firstInstant - 40 * 24h, {{0, 1000}})},
      InkUsageRange::days7, false, {}, now);
  EXPECT_EQ(r.jobCount, 1);
  ASSERT_FALSE(r.daily.empty());
  EXPECT_EQ(r.daily.front().day, zone->firstInstant);
  EXPECT_EQ(r.daily.front().jobCount, 1);
}

TEST(SkippedMidnight, TheDayBeforeEndsWhereTheChangeDayBegins) {
  ASSERT_NE(zone, nullptr);
  const LocalDate dayBefore = addingDays(zone->changeDay, -1);
  const Instant now = noonOn(dayBefore);
  const ReportingWindow today = reportingWindow(InkUsageRange::today, now);
  EXPECT_EQ(today.end, zone->firstInstant);
  const auto r = InkUsageReport::make({job(zone->firstInstant - 1us, {{0, 1000}})},
                                      InkUsageRange::today, false, {}, now);
  EXPECT_EQ(r.jobCount, 1);
}

TEST(SkippedMidnight, EveryDayAroundTheChangeKeepsItsJobs) {
  ASSERT_NE(zone, nullptr);
  const Instant now = noonOn(addingDays(zone->changeDay, 3));
  // The days of the week that exist, each from its first instant to the next one's.
  std::vector<Instant> starts;
  for (int back = 6; back >= -1; --back) {
    const LocalDate date = addingDays(zone->changeDay, 3 - back);
    if (date == zone->changeDay && zone->wholeDay) continue;
    starts.push_back(*startOfLocalDay(date));
  }
  CompletedJobList jobs;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    jobs.push_back(job(starts[i], {{0, 1000}}));
    jobs.push_back(job(starts[i + 1] - 1us, {{0, 1000}}));
  }
  const auto r = InkUsageReport::make(jobs, InkUsageRange::days7, false, {}, now);
  EXPECT_EQ(r.jobCount, static_cast<std::int64_t>(jobs.size()));
  ASSERT_EQ(r.daily.size(), starts.size() - 1);
  for (std::size_t i = 0; i < r.daily.size(); ++i) {
    EXPECT_EQ(r.daily[i].day, starts[i]) << "day " << i;
    EXPECT_EQ(r.daily[i].jobCount, 2) << "day " << i;
  }
  // The change day itself, or the day after a skipped one, starts at the zone's first instant.
  EXPECT_EQ(r.daily[3].day, zone->firstInstant);
}

}  // namespace
}  // namespace tintwell
