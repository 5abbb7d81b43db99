#include <gtest/gtest.h>

#include <QLocale>

#include "activity_fixtures.hpp"
#include "jobs_fixtures.hpp"
#include "support/local_settings.hpp"
#include "views/activity/activity_feed_descriptions.hpp"
#include "views/jobs/job_row_descriptions.hpp"

namespace tintwell::views::jobs {
namespace {

// Under a comma-decimal locale, in zones with and without summer time, the history rows keep
// their decimal points and show the local wall-clock time.
TEST(HistoryRowsLocale, NumbersKeepTheirPointAndDatesTheirLocalTime) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Just after the spring clock change in Berlin.
  const Instant end = history_fixtures::localTime(2026, 3, 29, 3, 30, 0);
  const CompletedJobRecord job =
      history_fixtures::JobBuilder("T1").finished(end).print(0, 1234).clean(0, 100).print(6, 500);
  const jobs::JobRowDescription row = jobs::describeJobRow(job, history_fixtures::testPrices());
  EXPECT_EQ(row.inkText, "1.834 ml");
  EXPECT_EQ(row.costText, "$2.334");
  EXPECT_EQ(row.breakdownText, QStringLiteral("C 1.234+0.100clean \u00B7 FY 0.500"));
  EXPECT_EQ(row.endTime, "29 Mar 2026 at 03:30:00");

  const auto event = activity::describeEvent(
      history_fixtures::jobEvent("00000000-0000-4000-8000-000000000001", end, "Job finished"));
  EXPECT_EQ(event.trailing, "29 Mar 2026 at 03:30:00");
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace tintwell::views::jobs
