/*
 * Checks how job events, alarms and cartridge changes become one activity feed, which rows the
 * page shows for each filter, and what those rows say. A merged item carries its kind and an index
 * into the list it came from, and a page row likewise names its source by kind and index, so most
 * expectations are about order and indexes. The row descriptions are then checked separately, from
 * single records to finished texts and colour roles. The tests call the view functions directly on
 * fixture records, without opening a window, and share no state.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "activity_fixtures.hpp"
#include "views/activity/activity_feed_descriptions.hpp"

namespace tintwell::views::activity {
namespace {

using history_fixtures::activityTime;
using history_fixtures::jobEvent;

// Reduces the items to their ids, so that one comparison covers both the order and the number of
// items.
std::vector<std::string> ids(const std::vector<ActivityFeedItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id);
  return out;
}

// Two events, one alarm and one change share the same noon, so their order rests on the id alone.
// The 13:00 event and the alarm of the day before show that time is compared first.
TEST(ActivityFeed, LaterFirstThenGreaterIdAcrossTheThreeLists) {
  const Instant noon = activityTime(5, 12, 0);
  const std::vector<JobEvent> events{
      jobEvent("0a000000-0000-4000-8000-000000000000", noon, "Job started"),
      jobEvent("b0000000-0000-4000-8000-000000000000", noon, "Job finished"),
      jobEvent("c0000000-0000-4000-8000-000000000000", activityTime(5, 13, 0), "Job paused"),
      // Alerts belong to the alarm list, not to the feed.
      jobEvent("d0000000-0000-4000-8000-000000000000", activityTime(5, 14, 0), "Alarm", "",
               EventKind::alert),
  };
  const std::vector<AlarmRecord> alarms{
      history_fixtures::alarm("5027|Lid open|2026-03-05T12:00:00.000", noon, "5027", "warning",
                              "Lid open"),
      history_fixtures::alarm("1|old", activityTime(4, 9, 0), "1", "", ""),
  };
  const std::vector<CartridgeChangeRecord> changes{
      history_fixtures::change("UV-C|NEW|2026-03-05", noon, "Cyan", "OLD", "NEW"),
  };

  const auto feed = mergedFeedItems(events, alarms, changes);
  // At noon: "job-B…" > "job-0A…" (upper-case ids), and "job-" > "cartridge-" > "alarm-".
  EXPECT_EQ(ids(feed), (std::vector<std::string>{
                           "job-C0000000-0000-4000-8000-000000000000",
                           "job-B0000000-0000-4000-8000-000000000000",
                           "job-0A000000-0000-4000-8000-000000000000",
                           "cartridge-UV-C|NEW|2026-03-05",
                           "alarm-5027|Lid open|2026-03-05T12:00:00.000",
                           "alarm-1|old",
                       }));
  EXPECT_EQ(feed[0].kind, FeedItemKind::job);
  // The index is the position in the input list, not in the feed: the first item is the 13:00
  // event, third in `events`. In the same way the last item, "alarm-1|old", has index 1 in
  // `alarms`.
  EXPECT_EQ(feed[0].index, 2U);
  EXPECT_EQ(feed[3].kind, FeedItemKind::cartridge);
  EXPECT_EQ(feed[4].kind, FeedItemKind::alarm);
  EXPECT_EQ(feed[5].index, 1U);
}

TEST(ActivityFeed, CalibrationTakesNozzleCheckTitlesAsWritten) {
  const Instant at = activityTime(5, 12, 0);
  const std::vector<JobEvent> events{
      jobEvent("00000000-0000-4000-8000-000000000001", at, "Nozzle check finished"),
      jobEvent("00000000-0000-4000-8000-000000000002", at, "nozzle check started"),
      jobEvent("00000000-0000-4000-8000-000000000003", at, "Job finished"),
      jobEvent("00000000-0000-4000-8000-000000000004", at, "Nozzle check", "", EventKind::alert),
  };
  EXPECT_EQ(jobEventIndexes(events), (std::vector<std::size_t>{0, 1, 2}));
  // The match respects case, so "nozzle check started" at index 1 is left out, though it still
  // counts as a job event above. The fourth record has a matching title but is an alert, so it is
  // in neither list.
  EXPECT_EQ(calibrationEventIndexes(events), (std::vector<std::size_t>{0}));
}

TEST(ActivityFeed, FiltersReadBackFromTheirLabelsOnly) {
  // Going through the whole list of filters makes the round trip cover a filter added to it later.
  // The checks below show that the text must match exactly: another case or a trailing space gives
  // no filter.
  for (const ActivityFeedFilter filter : activityFeedFilters) {
    EXPECT_EQ(activityFeedFilterFromRawValue(rawValue(filter)), filter);
  }
  EXPECT_EQ(rawValue(ActivityFeedFilter::cartridges), "Cartridges");
  EXPECT_EQ(activityFeedFilterFromRawValue("all"), std::nullopt);
  EXPECT_EQ(activityFeedFilterFromRawValue("All "), std::nullopt);
}

// --- The rows each filter shows ----------------------------------------------------------

constexpr int B = blockSpacing;
// Short names for the table below, where the third value of a row is its spacing: B for a row that
// opens a block, R for one that follows within it. Both come from the view's constants, so
// changing a distance there does not break the table.
constexpr int R = rowSpacing;
using K = PageRowKind;

// One row of the table. `withHistory` fills or empties the feed, the index lists and both history
// counts together, while `activeAlarms` is set on its own, because an alarm can be active with no
// history.
struct PageCase {
  const char* label;
  ActivityFeedFilter filter;
  bool withHistory;
  std::size_t activeAlarms;
  std::vector<PageRow> expected;
  // GoogleTest finds this by argument-dependent lookup and prints the label when a case fails,
  // instead of the bytes of the struct.
  friend void PrintTo(const PageCase& c, std::ostream* out) { *out << c.label; }
};

class PageRows : public testing::TestWithParam<PageCase> {};

TEST_P(PageRows, ShowTheFilterContentOrItsEmptyText) {
  const PageCase& c = GetParam();
  // The feed: event 1, alarm 0, change 0, event 0; event 1 is a nozzle check.
  const std::vector<ActivityFeedItem> feed =
      c.withHistory ? std::vector<ActivityFeedItem>{{FeedItemKind::job, 1, "job-2", {}},
                                                    {FeedItemKind::alarm, 0, "alarm-a", {}},
                                                    {FeedItemKind::cartridge, 0, "cartridge-c", {}},
                                                    {FeedItemKind::job, 0, "job-1", {}}}
                    : std::vector<ActivityFeedItem>{};
  const std::vector<std::size_t> jobs =
      c.withHistory ? std::vector<std::size_t>{0, 1} : std::vector<std::size_t>{};
  const std::vector<std::size_t> calibration =
      c.withHistory ? std::vector<std::size_t>{1} : std::vector<std::size_t>{};
  // The two counts are 2 past alarms and 1 cartridge change. The feed above holds just alarm 0, so
  // the alerts case, which expects alarms 0 and 1, shows that its rows follow the count and not
  // the feed.
  const PageContent content{
      feed, jobs, calibration, c.withHistory ? 2U : 0U, c.withHistory ? 1U : 0U, c.activeAlarms};
  EXPECT_EQ(pageRows(c.filter, content), c.expected);
}

// With everything present, two active alarms give a heading and rows 0 and 1; the feed then opens
// a new block in its own order, event 1, alarm 0, change 0, event 0, and the notification line
// closes the page. The activity filter lists events as 0, 1 instead, from the job list, and leaves
// out the active alarm. An active alarm does not replace the empty text for missing alarm history:
// the alerts page shows both. Labels become test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Filters, PageRows,
    testing::Values(
        PageCase{"AllWithEverything",
                 ActivityFeedFilter::all,
                 true,
                 2,
                 {{K::activeHeading, 0, B},
                  {K::activeAlarm, 0, R},
                  {K::activeAlarm, 1, R},
                  {K::event, 1, B},
                  {K::alarm, 0, R},
                  {K::change, 0, R},
                  {K::event, 0, R},
                  {K::notificationLine, 0, B}}},
        PageCase{"AllEmpty",
                 ActivityFeedFilter::all,
                 false,
                 0,
                 {{K::emptyText, 0, B}, {K::notificationLine, 0, B}}},
        PageCase{"ActivityListsEveryJobEvent",
                 ActivityFeedFilter::activity,
                 true,
                 1,
                 {{K::event, 0, B}, {K::event, 1, R}}},
        PageCase{"ActivityEmpty", ActivityFeedFilter::activity, false, 1, {{K::emptyText, 0, B}}},
        PageCase{"Calibration", ActivityFeedFilter::calibration, true, 0, {{K::event, 1, B}}},
        PageCase{
            "CalibrationEmpty", ActivityFeedFilter::calibration, false, 0, {{K::emptyText, 0, B}}},
        PageCase{"AlertsWithHistory",
                 ActivityFeedFilter::alerts,
                 true,
                 0,
                 {{K::alarm, 0, B}, {K::alarm, 1, R}, {K::notificationLine, 0, B}}},
        PageCase{"AlertsActiveWithoutHistory",
                 ActivityFeedFilter::alerts,
                 false,
                 1,
                 {{K::activeHeading, 0, B},
                  {K::activeAlarm, 0, R},
                  {K::emptyText, 0, B},
                  {K::notificationLine, 0, B}}},
        PageCase{"Cartridges", ActivityFeedFilter::cartridges, true, 1, {{K::change, 0, B}}},
        PageCase{
            "CartridgesEmpty", ActivityFeedFilter::cartridges, false, 0, {{K::emptyText, 0, B}}}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.label); });

TEST(ActivityFeed, EachFilterHasItsEmptyText) {
  // Here the beginning is enough to tell the five texts apart; the alerts text is also compared in
  // full below.
  EXPECT_TRUE(emptyText(ActivityFeedFilter::all).startsWith("Job events, cartridge changes"));
  EXPECT_TRUE(emptyText(ActivityFeedFilter::activity).startsWith("Recent job starts"));
  EXPECT_TRUE(emptyText(ActivityFeedFilter::calibration).startsWith("Nozzle check steps"));
  EXPECT_TRUE(emptyText(ActivityFeedFilter::alerts).startsWith("Alarms appear here"));
  EXPECT_TRUE(emptyText(ActivityFeedFilter::cartridges).startsWith("Cartridge replacements"));
  EXPECT_EQ(emptyText(ActivityFeedFilter::alerts),
            QStringLiteral("Alarms appear here from the live printer or Settings \u2192 Import "
                           "logs. Titles are human-readable; history does not expire."));
}

// --- Row texts ---------------------------------------------------------------------------

TEST(ActivityRows, DescribeEachKindOfRow) {
  // The 5th at 14:07:09; the fixture's month and year show in the stamp, which the event, alarm
  // and change rows all end with.
  const Instant at = activityTime(5, 14, 7, 9);
  const QString stamp = QStringLiteral("5 Mar 2026 at 14:07:09");

  const auto event = describeEvent(
      jobEvent("00000000-0000-4000-8000-000000000001", at, "Job finished", "Mug \u00B7 12m"));
  EXPECT_EQ(event, (FeedRowDescription{"Job finished", ColorRole::primaryText,
                                       QStringLiteral("Mug \u00B7 12m"), stamp,
                                       ColorRole::secondaryText, false}));
  EXPECT_TRUE(describeEvent(jobEvent("00000000-0000-4000-8000-000000000001", at, "Job started"))
                  .detail.isEmpty());

  // The severity is "warning", yet the title takes the critical role; the severity itself appears
  // in capitals in the detail, before the number. The title is compared with what
  // alarmDisplayTitle returns, so this test does not depend on its wording.
  const auto alarm =
      describeAlarm(history_fixtures::alarm("x", at, "5027", "warning", "Something odd happened"));
  EXPECT_EQ(alarm.titleRole, ColorRole::critical);
  EXPECT_EQ(alarm.title, QString::fromStdString(alarmDisplayTitle("5027", "Something odd happened",
                                                                  std::string_view())));
  EXPECT_EQ(alarm.detail, QStringLiteral("WARNING \u00B7 5027"));
  EXPECT_EQ(alarm.trailing, stamp);

  // A long serial keeps its last ten characters behind an ellipsis: the 14 letters A to N become E
  // to N. The four characters of "OLD1" stay whole.
  const auto change =
      describeChange(history_fixtures::change("c", at, "Cyan", "OLD1", "ABCDEFGHIJKLMN"));
  EXPECT_EQ(change, (FeedRowDescription{"Cyan replaced", ColorRole::primaryText,
                                        QStringLiteral("OLD1 \u2192 \u2026EFGHIJKLMN"), stamp,
                                        ColorRole::secondaryText, false}));

  // With an empty first argument the detail is the severity alone, without the dot and number seen
  // above. An active alarm ends with "Active" where the other rows have a time, and it is the one
  // kind here whose last field is true.
  const auto active = describeActiveAlarm(history_fixtures::activeAlarm("", "error", "Lid open"));
  EXPECT_EQ(active, (FeedRowDescription{"Lid open", ColorRole::critical, "ERROR", "Active",
                                        ColorRole::warning, true}));
}

TEST(ActivityRows, NotificationLineOffersAllowOnlyWhileOff) {
  // The line for the off state is compared as a whole, including the note that monitoring goes on.
  // For the on state the single fields are checked, above all that Allow is no longer offered.
  const auto off = notificationLine(false);
  EXPECT_EQ(off, (NotificationLineDescription{"bell.slash", ColorRole::secondaryText,
                                              "System notifications are off", true,
                                              "Monitoring continues while Tintwell is running."}));
  const auto on = notificationLine(true);
  EXPECT_EQ(on.symbol, "bell");
  EXPECT_EQ(on.symbolRole, ColorRole::good);
  EXPECT_EQ(on.text, "System notifications allowed");
  EXPECT_FALSE(on.showsAllow);
}

}  // namespace
}  // namespace tintwell::views::activity
