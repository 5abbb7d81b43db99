/*
 * Drives an ActivityTab on a model from ModelHarness and checks its rows, its filters and its
 * notification line. A test starts the model, builds the tab on it, shows the tab and then reads
 * the page through tab.rows(), often reduced to the row kinds. Input arrives as mouse and key
 * events on the widgets, or as snapshots and merged records on the model. After a snapshot or a
 * merge the tests call rebuild() before they look at the rows again.
 */
#include "views/activity/activity_tab.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "activity_fixtures.hpp"
#include "model/model_harness.hpp"
#include "views/activity/activity_feed_descriptions.hpp"
#include "views/activity/activity_list.hpp"
#include "views/kit/segmented_control.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::activity {
namespace {

using activity::ActivityFeedFilter;
using activity::PageRowKind;
using history_fixtures::activityTime;
using model::test_support::ModelHarness;

// Keeps the page order, so one comparison checks both which rows exist and where they stand.
std::vector<PageRowKind> kinds(const ActivityTab& tab) {
  std::vector<PageRowKind> out;
  for (const auto& row : tab.rows().rows()) out.push_back(row.kind);
  return out;
}

class ActivityTabTest : public testing::Test {
 protected:
  // The model, started; with a history of two job events (one a nozzle check), an alarm and a
  // cartridge change, each an hour older than the one before.
  model::TintwellViewModel& startModel(bool withHistory = false) {
    // The job events go into the store before the model is made and started, while the alarm and
    // the cartridge change are merged into the running model below. The history therefore reaches
    // the tab by both routes.
    if (withHistory) {
      h.store->saveEvents(
          {history_fixtures::jobEvent("00000000-0000-4000-8000-000000000002",
                                      activityTime(5, 11, 0), "Job finished", "Mug"),
           history_fixtures::jobEvent("00000000-0000-4000-8000-000000000001",
                                      activityTime(5, 10, 0), "Nozzle check finished")});
    }
    auto& model = h.makeModel();
    model.start();
    // Finishes the work that start() put on the queue, so the merges below and the test itself
    // meet a settled model.
    h.queue.runUntilIdle();
    if (withHistory) {
      model.mergeAlarms(
          {history_fixtures::alarm("a1", activityTime(5, 9, 0), "5027", "warning", "Lid open")});
      model.mergeCartridgeChanges(
          {history_fixtures::change("c1", activityTime(5, 8, 0), "Cyan", "A", "B")});
    }
    return model;
  }
  // The list passed in is the whole set of active alarms, so an empty list clears them. The tab is
  // not rebuilt here; the caller does that.
  void sendSnapshot(std::vector<PrinterAlarm> alarms) {
    PrinterSnapshot snapshot;
    snapshot.alarms = std::move(alarms);
    h.receive(snapshot);
  }
  // The fixed size and the processed events give the list its layout before a test clicks at a
  // position in it.
  void open(ActivityTab& tab) {
    tab.resize(1280, 900);
    tab.show();
    QCoreApplication::processEvents();
  }
  // Uses the numeric value of the filter as the button index, so the enum values must follow the
  // order of the segments. A failed ASSERT leaves only this helper, and the calling test goes on.
  void choose(ActivityTab& tab, ActivityFeedFilter filter) {
    QTest::mouseClick(tab.filterControl()->button(static_cast<int>(filter)), Qt::LeftButton);
    ASSERT_EQ(tab.filter(), filter);
  }

  // Outlives the tabs, which are locals of the test bodies and are gone before the fixture is
  // destroyed.
  ModelHarness h;
};

TEST_F(ActivityTabTest, EachFilterShowsItsRows) {
  auto& model = startModel(true);
  ActivityTab tab(model);
  open(tab);
  EXPECT_EQ(tab.filterControl()->segmentText(0), "All");
  EXPECT_EQ(tab.filter(), ActivityFeedFilter::all);
  // Four history rows of three different kinds are mixed by time, and the notification line comes
  // after them.
  EXPECT_EQ(kinds(tab),
            (std::vector<PageRowKind>{PageRowKind::event, PageRowKind::event, PageRowKind::alarm,
                                      PageRowKind::change, PageRowKind::notificationLine}));
  // Newest first: the finished job, then the nozzle check.
  EXPECT_EQ(tab.rows().content(0)->row.title, "Job finished");

  choose(tab, ActivityFeedFilter::calibration);
  // ASSERT rather than EXPECT, because content(0) is read next and needs a row to be there.
  ASSERT_EQ(kinds(tab), (std::vector<PageRowKind>{PageRowKind::event}));
  EXPECT_EQ(tab.rows().content(0)->row.title, "Nozzle check finished");

  // The notification line belongs to this filter and to the unfiltered page; the other three
  // filters checked here leave it out.
  choose(tab, ActivityFeedFilter::alerts);
  EXPECT_EQ(kinds(tab),
            (std::vector<PageRowKind>{PageRowKind::alarm, PageRowKind::notificationLine}));

  choose(tab, ActivityFeedFilter::cartridges);
  ASSERT_EQ(kinds(tab), (std::vector<PageRowKind>{PageRowKind::change}));
  EXPECT_EQ(tab.rows().content(0)->row.title, "Cyan replaced");

  // Both job events appear, so the nozzle check counts as activity as well as calibration.
  choose(tab, ActivityFeedFilter::activity);
  EXPECT_EQ(kinds(tab), (std::vector<PageRowKind>{PageRowKind::event, PageRowKind::event}));
}

TEST_F(ActivityTabTest, EmptyHistoryShowsEachFiltersEmptyText) {
  auto& model = startModel();
  ActivityTab tab(model);
  open(tab);
  for (const ActivityFeedFilter filter : activity::activityFeedFilters) {
    choose(tab, filter);
    const int row = tab.rows().rowOf(PageRowKind::emptyText);
    ASSERT_GE(row, 0) << activity::rawValue(filter).toStdString();
    // Compares with the text function itself, so this checks that the right text reaches the page,
    // not how it is worded.
    EXPECT_EQ(tab.rows().content(row)->text, activity::emptyText(filter));
  }
}

TEST_F(ActivityTabTest, ActiveAlarmsFollowTheSnapshotWithoutSortingTheFeedAgain) {
  auto& model = startModel(true);
  ActivityTab tab(model);
  open(tab);
  // The count so far is the baseline, as opening the tab may already have built the feed.
  const auto builds = tab.feedBuilds();
  // A model reset makes a Qt view drop its current index and selection. The active group has to
  // come and go through row changes instead, and this spy must stay at 0 until the history
  // changes.
  QSignalSpy resets(&tab.rows(), &QAbstractItemModel::modelReset);

  sendSnapshot({history_fixtures::activeAlarm("5027", "warning", "Lid open")});
  tab.rebuild();
  // The active alarm has the same code, 5027, as the one in the history, yet both rows stay: the
  // group is put in front of the feed and takes nothing out of it.
  EXPECT_EQ(kinds(tab),
            (std::vector<PageRowKind>{PageRowKind::activeHeading, PageRowKind::activeAlarm,
                                      PageRowKind::event, PageRowKind::event, PageRowKind::alarm,
                                      PageRowKind::change, PageRowKind::notificationLine}));
  EXPECT_EQ(tab.rows().content(1)->row.trailing, "Active");

  // A snapshot with the same alarms changes nothing on the page.
  QSignalSpy inserted(&tab.rows(), &QAbstractItemModel::rowsInserted);
  sendSnapshot({history_fixtures::activeAlarm("5027", "warning", "Lid open")});
  tab.rebuild();
  // The spy was made after the group first appeared, so it counts just the repeated snapshot.
  EXPECT_EQ(inserted.count(), 0);

  // The alarm clears: the group goes.
  sendSnapshot({});
  tab.rebuild();
  EXPECT_EQ(kinds(tab).front(), PageRowKind::event);
  // Three snapshots and three rebuilds have passed without a new feed build.
  EXPECT_EQ(tab.feedBuilds(), builds);
  EXPECT_EQ(resets.count(), 0);

  // A new alarm in the history sorts the feed again.
  model.mergeAlarms({history_fixtures::alarm("a2", activityTime(6, 9, 0), "1", "", "Door")});
  tab.rebuild();
  // One merge and one rebuild give exactly one more build. The new alarm is dated a day after the
  // rest, so it leads the page.
  EXPECT_EQ(tab.feedBuilds(), builds + 1);
  EXPECT_EQ(kinds(tab).front(), PageRowKind::alarm);
}

TEST_F(ActivityTabTest, AllowAsksForThePermissionWhileNotificationsAreOff) {
  auto& model = startModel();
  ASSERT_FALSE(model.notificationsAllowed());
  ActivityTab tab(model);
  int asked = 0;
  tab.setAllowNotificationsAction([&asked] { ++asked; });
  open(tab);

  // The rectangle is in viewport coordinates, and the clicks go to the viewport of the list rather
  // than to a button widget. An empty rectangle means that no button is shown.
  const QRect allow = tab.allowButtonRect();
  ASSERT_FALSE(allow.isEmpty());
  // A click beside the button does nothing.
  QTest::mouseClick(tab.listView()->viewport(), Qt::LeftButton, {},
                    allow.topLeft() + QPoint(-40, allow.height() / 2));
  EXPECT_EQ(asked, 0);
  QTest::mouseClick(tab.listView()->viewport(), Qt::LeftButton, {}, allow.center());
  EXPECT_EQ(asked, 1);
  // From the keyboard, on the notification line only.
  const int notification = tab.rows().rowOf(PageRowKind::notificationLine);
  // The key acts on the current row, so the index is set before each key press.
  tab.listView()->setCurrentIndex(tab.rows().index(notification));
  QTest::keyClick(tab.listView(), Qt::Key_Space);
  EXPECT_EQ(asked, 2);
  tab.listView()->setCurrentIndex(tab.rows().index(tab.rows().rowOf(PageRowKind::emptyText)));
  QTest::keyClick(tab.listView(), Qt::Key_Space);
  EXPECT_EQ(asked, 2);
  const int line = tab.rows().rowOf(PageRowKind::notificationLine);
  EXPECT_EQ(tab.rows().content(line)->notification.text, "System notifications are off");
}

TEST_F(ActivityTabTest, NoAllowButtonOnceNotificationsAreAllowed) {
  // Comes before startModel(), so the model already finds the permission when it starts.
  h.allowNotifications();
  auto& model = startModel();
  ASSERT_TRUE(model.notificationsAllowed());
  ActivityTab tab(model);
  int asked = 0;
  tab.setAllowNotificationsAction([&asked] { ++asked; });
  open(tab);

  EXPECT_TRUE(tab.allowButtonRect().isEmpty());
  // The line itself stays when the button goes; its text changes and showsAllow is false.
  const int line = tab.rows().rowOf(PageRowKind::notificationLine);
  ASSERT_GE(line, 0);
  EXPECT_EQ(tab.rows().content(line)->notification.text, "System notifications allowed");
  EXPECT_FALSE(tab.rows().content(line)->notification.showsAllow);
}

}  // namespace
}  // namespace tintwell::views::activity
