/*
 * Drives the Jobs tab as a user would and checks which rows it lists and which of them are
 * unfolded. Most tests merge records into a model, open a tab on it, send clicks or keys to its
 * list view and read the outcome back from the tab and its row model. Jobs merged after the tab
 * exists are followed by an explicit rebuild(). The last two tests use a JobListModel without a
 * tab.
 */
#include "views/jobs/jobs_tab.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <set>
#include <string>

#include "jobs_fixtures.hpp"
#include "model/model_harness.hpp"
#include "views/jobs/job_list.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::jobs {
namespace {

using history_fixtures::JobBuilder;
using history_fixtures::localTime;
using model::test_support::ModelHarness;

// Newest first, a day apart, so T3, T2 and T1 land in rows 0, 1 and 2. The tests count on these
// positions.
std::vector<CompletedJobRecord> threeJobs() {
  return {JobBuilder("T3").name("Newest").finished(localTime(2026, 3, 5, 12, 0, 0)).print(0, 900),
          JobBuilder("T2").name("Middle").finished(localTime(2026, 3, 4, 12, 0, 0)),
          JobBuilder("T1").name("Oldest").finished(localTime(2026, 3, 3, 12, 0, 0)).print(0, 10)};
}

class JobsTabTest : public testing::Test {
 protected:
  // The events are processed so that the layout is done before a test reads visibility or row
  // geometry.
  void open(JobsTab& tab) {
    tab.resize(1280, 900);
    tab.show();
    QCoreApplication::processEvents();
  }
  // Clicks the middle of a listed job's header.
  void clickHeader(JobsTab& tab, const std::string& taskID) {
    const int row = tab.rows().rowOfTask(taskID);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(row, 0);
    const QModelIndex index = tab.rows().index(row);
    // Brings the row into the viewport first, since the click below is sent to a point in viewport
    // coordinates.
    tab.listView()->scrollTo(index);
    auto* delegate = static_cast<jobs::JobRowDelegate*>(tab.listView()->itemDelegate());
    // Only the header is aimed at: an unfolded row is taller, so the middle of the whole row need
    // not be on it.
    const QRect header = delegate->headerRect(tab.listView()->visualRect(index), row);
    QTest::mouseClick(tab.listView()->viewport(), Qt::LeftButton, {}, header.center());
  }
  int rowHeight(JobsTab& tab, const std::string& taskID) {
    return tab.listView()->visualRect(tab.rows().index(tab.rows().rowOfTask(taskID))).height();
  }

  ModelHarness h;
};

TEST_F(JobsTabTest, EmptyHistoryShowsTheEmptyText) {
  auto& model = h.makeModel();
  JobsTab tab(model);
  open(tab);
  EXPECT_TRUE(tab.emptyLabel()->isVisible());
  EXPECT_FALSE(tab.listView()->isVisible());
  EXPECT_EQ(tab.emptyLabel()->text(), jobs::jobsEmptyText());
}

TEST_F(JobsTabTest, OnlyNozzleChecksWhileHidingThemShowsTheEmptyText) {
  // Saved before makeModel(), so the model is built on a store that already holds the setting.
  h.store->saveHideNozzleChecksInJobs(true);
  auto& model = h.makeModel();
  model.mergeCompletedJobs(
      {JobBuilder("N1").mode("nozzle_check").finished(localTime(2026, 3, 5, 1, 0, 0))});
  JobsTab tab(model);
  open(tab);
  EXPECT_TRUE(tab.emptyLabel()->isVisible());

  // A real job arrives: the list replaces the text.
  model.mergeCompletedJobs({JobBuilder("J1").finished(localTime(2026, 3, 5, 2, 0, 0))});
  tab.rebuild();
  EXPECT_FALSE(tab.emptyLabel()->isVisible());
  // One row, not two: the nozzle check stays hidden beside the new job. The ASSERT also guards the
  // dereference of job(0).
  ASSERT_EQ(tab.rows().rowCount(), 1);
  EXPECT_EQ(tab.rows().job(0)->taskID, "J1");
}

TEST_F(JobsTabTest, AClickedJobStaysUnfoldedAcrossARebuild) {
  auto& model = h.makeModel();
  model.mergeCompletedJobs(threeJobs());
  JobsTab tab(model);
  open(tab);
  ASSERT_EQ(tab.rows().rowCount(), 3);
  const int folded = rowHeight(tab, "T2");

  clickHeader(tab, "T2");
  EXPECT_TRUE(tab.isExpanded("T2"));
  EXPECT_FALSE(tab.isExpanded("T1"));
  // Lets the view lay out the changed row before its height is measured.
  QCoreApplication::processEvents();
  const int unfolded = rowHeight(tab, "T2");
  EXPECT_GT(unfolded, folded);

  // A newer job moves every row down by one; the unfolded job is still unfolded.
  model.mergeCompletedJobs(
      {JobBuilder("T4").name("Newer").finished(localTime(2026, 3, 6, 8, 0, 0))});
  tab.rebuild();
  QCoreApplication::processEvents();
  ASSERT_EQ(tab.rows().rowCount(), 4);
  // The order is now T4, T3, T2, T1. Row 1, where T2 was unfolded, holds T3 and must be folded,
  // which shows that the state follows the task ID and not the row number.
  EXPECT_EQ(tab.rows().rowOfTask("T2"), 2);
  EXPECT_TRUE(tab.rows().isExpanded(2));
  EXPECT_FALSE(tab.rows().isExpanded(1));
  EXPECT_EQ(rowHeight(tab, "T2"), unfolded);

  // A second click folds it again.
  clickHeader(tab, "T2");
  EXPECT_FALSE(tab.isExpanded("T2"));
  QCoreApplication::processEvents();
  EXPECT_EQ(rowHeight(tab, "T2"), folded);
}

TEST_F(JobsTabTest, KeyboardFoldsTheCurrentRow) {
  auto& model = h.makeModel();
  model.mergeCompletedJobs(threeJobs());
  JobsTab tab(model);
  open(tab);
  tab.listView()->setCurrentIndex(tab.rows().index(0));
  // Both keys toggle: Space unfolds T3 here and Return folds it again.
  QTest::keyClick(tab.listView(), Qt::Key_Space);
  EXPECT_TRUE(tab.isExpanded("T3"));
  QTest::keyClick(tab.listView(), Qt::Key_Return);
  EXPECT_FALSE(tab.isExpanded("T3"));
}

TEST_F(JobsTabTest, RebuildWithoutAJobChangeKeepsTheRows) {
  auto& model = h.makeModel();
  model.mergeCompletedJobs(threeJobs());
  JobsTab tab(model);
  open(tab);
  // Created after the tab is open, so resets from the first fill are not counted. A needless reset
  // would cost the view its selection and current row.
  QSignalSpy resets(&tab.rows(), &QAbstractItemModel::modelReset);
  // A rebuild for another reason (the main window showing the tab again, say).
  tab.rebuild();
  tab.rebuild();
  EXPECT_EQ(resets.count(), 0);

  model.mergeCompletedJobs({JobBuilder("T9").finished(localTime(2026, 3, 9, 1, 0, 0))});
  tab.rebuild();
  EXPECT_EQ(resets.count(), 1);
}

TEST_F(JobsTabTest, AJobThatLeavesTheListIsFoldedWhenItComesBack) {
  auto& model = h.makeModel();
  model.mergeCompletedJobs(threeJobs());
  jobs::JobListModel rows(model);
  // The numbers are positions in the model's job list, so row 1 is T2.
  rows.setRows({0, 1, 2});
  rows.toggleExpanded(1);
  ASSERT_EQ(rows.expandedTaskIDs(), (std::set<std::string, std::less<>>{"T2"}));

  // Dropping T2 also forgets its unfolded state, so its return below starts folded.
  rows.setRows({0, 2});
  EXPECT_TRUE(rows.expandedTaskIDs().empty());
  rows.setRows({0, 1, 2});
  EXPECT_FALSE(rows.isExpanded(1));
}

TEST_F(JobsTabTest, RowsPastTheModelsListDrawNothing) {
  auto& model = h.makeModel();
  model.mergeCompletedJobs(threeJobs());
  jobs::JobListModel rows(model);
  // Positions from a longer list, until the next rebuild replaces them.
  rows.setRows({1, 7});
  EXPECT_NE(rows.description(0), nullptr);
  EXPECT_EQ(rows.description(1), nullptr);
  EXPECT_EQ(rows.description(2), nullptr);
  EXPECT_EQ(rows.description(-1), nullptr);
  EXPECT_FALSE(rows.data(rows.index(1), Qt::DisplayRole).isValid());
  // There is no job behind this row, so no task ID may be recorded as unfolded.
  rows.toggleExpanded(1);
  EXPECT_TRUE(rows.expandedTaskIDs().empty());
}

}  // namespace
}  // namespace tintwell::views::jobs
