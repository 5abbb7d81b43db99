#include "views/usage/ink_usage_tab.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBarSet>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ink_usage_fixtures.hpp"
#include "model/model_harness.hpp"
#include "views/kit/capsule_bar.hpp"
#include "views/kit/segmented_control.hpp"
#include "views/usage/daily_ink_chart.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::usage {
namespace {

using namespace usage_fixtures;
using model::ModelProperty;
using model::test_support::ModelHarness;
using usage::DailyInkChart;

QStringList expectedReadout(const InkUsageDayPoint& point) {
  QStringList texts;
  for (const auto& line : usage::readoutLines(point)) texts << QString::fromStdString(line.text);
  return texts;
}

void moveTo(DailyInkChart& chart, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), chart.viewport()->mapToGlobal(QPointF(at)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(chart.viewport(), &move);
}

void leave(DailyInkChart& chart) {
  QEvent leaveEvent(QEvent::Leave);
  QCoreApplication::sendEvent(chart.viewport(), &leaveEvent);
}

class InkUsageTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.clock.time = localTime(2026, 6, 15, 15);
    harness.makeModel();
  }

  // Three days of jobs in the last week, one of them only a Studio estimate.
  void seedJobs() {
    const Instant now = harness.clock.time;
    harness.model->mergeCompletedJobs({
        makeJob({"1", now - std::chrono::hours(24 * 5), {{0, 4000}, {3, 1000}}, {{0, 200}}}),
        makeJob({"2", now - std::chrono::hours(24 * 2), {{1, 3000}}, {}}),
        makeJob({"3", now - std::chrono::hours(2), {{2, 2500}}, {{2, 100}}}),
        makeJob({"4", now - std::chrono::hours(3), {{2, 9000}}, {}, true}),
    });
  }

  std::unique_ptr<InkUsageTab> makeTab(InkUsageTab::EstimatesBinding binding) {
    auto tab = std::make_unique<InkUsageTab>(*harness.model, harness.clock, std::move(binding));
    tab->resize(1280, 900);
    tab->show();
    QCoreApplication::processEvents();
    return tab;
  }

  QString summaryOf(const InkUsageTab& tab) {
    return tab.findChild<QLabel*>(QStringLiteral("usageSummary"))->text();
  }

  ModelHarness harness;
};

// The report is kept between rebuilds, but not past the day it was made for, nor past a
// change of the history or the switch.
TEST_F(InkUsageTabTest, AKeptReportMovesOnAtMidnightAndWithTheHistory) {
  seedJobs();
  InkUsageTab tab(*harness.model, harness.clock);
  tab.setRange(InkUsageRange::today);
  EXPECT_EQ(tab.report().jobCount, 1);

  harness.clock.time += std::chrono::hours(12);  // 03:00 the next day
  tab.rebuild();
  EXPECT_EQ(tab.report().jobCount, 0);

  harness.model->mergeCompletedJobs(
      {makeJob({"5", harness.clock.time - std::chrono::hours(1), {{0, 1000}}, {}, true})});
  tab.rebuild();
  EXPECT_EQ(tab.report().jobCount, 0);
  EXPECT_EQ(tab.report().skippedEstimateJobCount, 1);
  harness.model->setIncludeInkUsageEstimates(true);
  tab.rebuild();
  EXPECT_EQ(tab.report().jobCount, 1);
}

TEST_F(InkUsageTabTest, HoverShowsTheDayAndLeavingClearsIt) {
  seedJobs();
  InkUsageTab tab(*harness.model, harness.clock);
  tab.resize(1280, 900);
  tab.show();
  QCoreApplication::processEvents();
  auto* chart = tab.findChild<DailyInkChart*>(QStringLiteral("usageDailyChart"));
  ASSERT_NE(chart, nullptr);
  auto* readout = chart->findChild<QFrame*>(QStringLiteral("usageHoverReadout"));
  ASSERT_NE(readout, nullptr);
  const auto& daily = tab.report().daily;
  ASSERT_EQ(chart->dayCount(), daily.size());
  ASSERT_EQ(daily.size(), 30U);
  EXPECT_FALSE(readout->isVisible());

  // The first bar, the last, and one in the middle; the read-out stays inside the plot.
  const QRectF plot = chart->plotAreaInViewport();
  for (std::size_t index : {std::size_t{0}, daily.size() - 1, daily.size() - 3}) {
    SCOPED_TRACE(index);
    moveTo(*chart, chart->barPosition(index, 0.01));
    ASSERT_EQ(tab.hoveredDay(), daily[index].day);
    EXPECT_TRUE(readout->isVisible());
    EXPECT_EQ(chart->readoutIndex(), index);
    EXPECT_EQ(chart->readoutTexts(), expectedReadout(daily[index]));
    EXPECT_GE(readout->geometry().left(), plot.left() - 1);
    EXPECT_LE(readout->geometry().right(), plot.right() + 1);
  }

  // Into the margin left of the plot, where no day is under the pointer: the last day stays.
  moveTo(*chart, QPoint(static_cast<int>(plot.left()) - 3, static_cast<int>(plot.center().y())));
  EXPECT_EQ(tab.hoveredDay(), daily[daily.size() - 3].day);
  EXPECT_TRUE(readout->isVisible());

  leave(*chart);
  EXPECT_FALSE(tab.hoveredDay());
  EXPECT_FALSE(readout->isVisible());
  EXPECT_TRUE(chart->readoutTexts().isEmpty());
}

// The box holds each of its lines whole: as wide as the widest and as tall as all of them.
void expectReadoutFitsItsLines(const QFrame& readout) {
  const auto labels = readout.findChildren<QLabel*>();
  int widest = 0;
  int height = 0;
  int shown = 0;
  for (const QLabel* label : labels) {
    if (label->isHidden()) continue;
    ++shown;
    EXPECT_TRUE(label->isVisible()) << label->text().toStdString();
    const QFontMetrics metrics(label->font());
    widest = std::max(widest, metrics.horizontalAdvance(label->text()));
    height += metrics.height();
    EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()));
    EXPECT_GE(label->height(), metrics.height());
  }
  EXPECT_GE(shown, 4);
  EXPECT_GE(readout.width(), widest + 16);
  EXPECT_GE(readout.height(), height + 4 * (shown - 1) + 16);
}

TEST_F(InkUsageTabTest, TheReadOutKeepsItsSizeFromOneHoverToTheNext) {
  seedJobs();
  auto tab = makeTab({});
  auto* chart = tab->chart();
  auto* readout = chart->readout();
  const auto& daily = tab->report().daily;
  const std::size_t busy = daily.size() - 1;  // two jobs: printing, cleaning, cost and jobs
  const std::size_t quiet = daily.size() - 3;
  for (std::size_t index : {busy, quiet, quiet, busy, busy}) {
    SCOPED_TRACE(index);
    moveTo(*chart, chart->barPosition(index, 0.01));
    QCoreApplication::processEvents();
    ASSERT_TRUE(readout->isVisible());
    EXPECT_EQ(chart->readoutTexts(), expectedReadout(daily[index]));
    expectReadoutFitsItsLines(*readout);
  }
}

TEST_F(InkUsageTabTest, TheRangePickerRedrawsAndKeepsTheHoveredDay) {
  seedJobs();
  auto tab = makeTab({[] { return false; }, [](bool) {}});
  auto* picker = tab->findChild<SegmentedControl*>(QStringLiteral("usageRangePicker"));
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->count(), 5);
  EXPECT_EQ(picker->segmentText(2), QStringLiteral("30D"));
  EXPECT_EQ(tab->range(), InkUsageRange::days30);
  auto* chart = tab->chart();
  EXPECT_EQ(chart->xLabels().size(), 6);

  const auto hovered = tab->report().daily.back().day;
  moveTo(*chart, chart->barPosition(chart->dayCount() - 1, 0.01));
  ASSERT_EQ(tab->hoveredDay(), hovered);

  QTest::mouseClick(picker->button(1), Qt::LeftButton);
  EXPECT_EQ(tab->range(), InkUsageRange::days7);
  EXPECT_EQ(tab->report().range, InkUsageRange::days7);
  EXPECT_EQ(chart->dayCount(), 7U);
  EXPECT_EQ(chart->xLabels().size(), 7);
  EXPECT_TRUE(summaryOf(*tab).startsWith(QStringLiteral("7 days \u00b7 3 measured")));
  // The same day is still under the pointer's last place, now at the end of a shorter chart.
  EXPECT_EQ(tab->hoveredDay(), hovered);
  EXPECT_EQ(chart->readoutIndex(), 6U);

  QTest::mouseClick(picker->button(0), Qt::LeftButton);
  EXPECT_EQ(chart->dayCount(), 1U);
  EXPECT_EQ(chart->xLabels().size(), 1);
  // Today: two measured jobs, printing and cleaning stacked in one bar.
  ASSERT_NE(chart->printingSet(), nullptr);
  EXPECT_DOUBLE_EQ(chart->printingSet()->at(0), 2.5);
  EXPECT_DOUBLE_EQ(chart->cleaningSet()->at(0), 0.1);
}

TEST_F(InkUsageTabTest, TheSwitchIsStoredAndSurvivesARestart) {
  seedJobs();
  // The model's own setter is filled in elsewhere: here the binding stores the setting as the
  // model will, and the tab is redrawn as the window does after a model change.
  bool include = harness.model->includeInkUsageEstimates();
  std::vector<bool> written;
  auto tab = makeTab({[&] { return include; },
                      [&](bool on) {
                        written.push_back(on);
                        harness.store->saveIncludeInkUsageEstimates(on);
                        include = on;
                      }});
  auto* toggle = tab->findChild<QCheckBox*>(QStringLiteral("usageEstimatesToggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(toggle->toolTip().isEmpty());
  EXPECT_TRUE(summaryOf(*tab).contains(QStringLiteral("1 estimate excluded")));

  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(written, std::vector<bool>{true});
  tab->rebuild();
  EXPECT_TRUE(tab->report().includeEstimates);
  EXPECT_TRUE(summaryOf(*tab).contains(QStringLiteral("1 estimate included")));
  // A redraw sets the box from the setting without writing it again.
  EXPECT_EQ(written.size(), 1U);
  tab.reset();

  // A new run on the same folder.
  harness.reopenStore();
  harness.makeModel();
  InkUsageTab reopened(*harness.model, harness.clock);
  EXPECT_TRUE(reopened.findChild<QCheckBox*>(QStringLiteral("usageEstimatesToggle"))->isChecked());
  EXPECT_TRUE(reopened.report().includeEstimates);
}

TEST_F(InkUsageTabTest, TheModelsOwnSwitchSurvivesANewModelOnTheSameFolder) {
  seedJobs();
  harness.model->saveHistory();
  auto tab = std::make_unique<InkUsageTab>(*harness.model, harness.clock);
  tab->resize(1280, 900);
  tab->show();
  auto* toggle = tab->findChild<QCheckBox*>(QStringLiteral("usageEstimatesToggle"));
  ASSERT_NE(toggle, nullptr);
  ASSERT_FALSE(toggle->isChecked());
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_TRUE(harness.model->includeInkUsageEstimates());
  tab->rebuild();
  EXPECT_TRUE(summaryOf(*tab).contains(QStringLiteral("1 estimate included")));
  tab.reset();

  harness.reopenStore();
  harness.makeModel();
  EXPECT_TRUE(harness.model->includeInkUsageEstimates());
  InkUsageTab reopened(*harness.model, harness.clock);
  reopened.resize(1280, 900);
  reopened.show();
  EXPECT_TRUE(reopened.findChild<QCheckBox*>(QStringLiteral("usageEstimatesToggle"))->isChecked());
  EXPECT_TRUE(summaryOf(reopened).contains(QStringLiteral("1 estimate included")));

  // And back off, through the same switch.
  QTest::mouseClick(reopened.findChild<QCheckBox*>(QStringLiteral("usageEstimatesToggle")),
                    Qt::LeftButton);
  EXPECT_FALSE(harness.model->includeInkUsageEstimates());
  EXPECT_FALSE(harness.store->loadIncludeInkUsageEstimates());
}

TEST_F(InkUsageTabTest, WithoutHistoryOnlyTheHeaderAndTheEmptyTextShow) {
  auto tab = makeTab({[] { return false; }, [](bool) {}});
  EXPECT_TRUE(tab->findChild<QLabel*>(QStringLiteral("usageEmptyState"))->isVisible());
  EXPECT_FALSE(tab->findChild<QWidget*>(QStringLiteral("usageBody"))->isVisible());
  // The picker still works.
  auto* picker = tab->findChild<SegmentedControl*>(QStringLiteral("usageRangePicker"));
  QTest::mouseClick(picker->button(4), Qt::LeftButton);
  EXPECT_EQ(tab->range(), InkUsageRange::all);

  // A history arriving shows the blocks at the next rebuild; "All" has one bar per day with jobs.
  seedJobs();
  tab->rebuild();
  EXPECT_FALSE(tab->findChild<QLabel*>(QStringLiteral("usageEmptyState"))->isVisible());
  EXPECT_TRUE(tab->findChild<QWidget*>(QStringLiteral("usageBody"))->isVisible());
  EXPECT_EQ(tab->chart()->dayCount(), 3U);
  EXPECT_FALSE(tab->findChild<QLabel*>(QStringLiteral("usageDailyEmpty"))->isVisible());
}

TEST_F(InkUsageTabTest, ATinyShareStillShowsAStub) {
  const Instant now = harness.clock.time;
  harness.model->mergeCompletedJobs(
      {makeJob({"1", now - std::chrono::hours(1), {{0, 10'000}}, {{0, 0.6}}})});
  auto tab = makeTab({[] { return false; }, [](bool) {}});
  auto* card = tab->findChild<QWidget*>(QStringLiteral("usageCausesCard"));
  ASSERT_NE(card, nullptr);
  // The bar has no meta-object of its own, so findChildren cannot tell it from other widgets.
  std::vector<CapsuleBar*> bars;
  for (auto* child : card->findChildren<QWidget*>()) {
    if (auto* bar = dynamic_cast<CapsuleBar*>(child)) bars.push_back(bar);
  }
  ASSERT_EQ(bars.size(), 2U);
  std::vector<qreal> widths;
  for (auto* bar : bars) widths.push_back(bar->fillWidth(bar->width()));
  std::sort(widths.begin(), widths.end());
  EXPECT_EQ(widths.front(), 4);
  EXPECT_EQ(widths.back(), bars.front()->width());
  EXPECT_EQ(tab->findChild<QLabel*>(QStringLiteral("usageAttributed"))->text(),
            QStringLiteral("Attributed 10.001 ml in this range"));
}

// Each amount is finite, but their sums are not: the tab still draws, with a finite axis.
TEST_F(InkUsageTabTest, AmountsTooLargeToAddUpStillDraw) {
  const Instant now = harness.clock.time;
  harness.model->mergeCompletedJobs(
      {makeJob({"1", now - std::chrono::hours(1), {{0, 1e308}, {1, 1e308}}, {{0, 1e308}}}),
       makeJob({"2", now - std::chrono::hours(30), {{0, 500}}, {}})});
  auto tab = makeTab({[] { return false; }, [](bool) {}});
  auto* chart = tab->chart();
  ASSERT_EQ(chart->dayCount(), 30U);
  EXPECT_DOUBLE_EQ(chart->printingSet()->at(28), 0.5);
  EXPECT_EQ(chart->printingSet()->at(29), 0);
  moveTo(*chart, chart->barPosition(28, 0.1));
  EXPECT_EQ(tab->hoveredDay(), tab->report().daily[28].day);
}

TEST_F(InkUsageTabTest, RebuildsOnHistoryAndItsSettingsOnly) {
  InkUsageTab tab(*harness.model, harness.clock);
  const auto deps = tab.dependencies();
  for (auto p :
       {ModelProperty::completedJobs, ModelProperty::cartridgeCosts,
        ModelProperty::maintenanceCounterSamples, ModelProperty::includeInkUsageEstimates}) {
    EXPECT_TRUE(deps.contains(p)) << model::propertyName(p);
  }
  EXPECT_EQ(deps.size(), 4U);
  EXPECT_FALSE(deps.contains(ModelProperty::snapshot));
}

}  // namespace
}  // namespace tintwell::views::usage
