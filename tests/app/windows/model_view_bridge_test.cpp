/*
 * Tests how ModelViewBridge turns model changes into view rebuilds. A change is only noted when
 * the model reports it; a later pass in the Qt event loop rebuilds the visible views whose
 * dependencies it touches, and hidden views catch up when shown. The tests therefore drain the
 * model's queue first and run Qt's events second, checking the counters between the two.
 * bridge.passes() tells when a pass has happened, which matters most where a view is expected to
 * stay as it was.
 */
#include "app/windows/model_view_bridge.hpp"

#include <gtest/gtest.h>

#include <QTabWidget>
#include <memory>

#include "app_windows_fixtures.hpp"
#include "views/views_test_app.hpp"

namespace tintwell::app {
namespace {

using model::ModelProperty;

// A view that counts its rebuilds and records what it read.
class CountingView final : public QWidget, public views::ModelView {
 public:
  CountingView(const model::TintwellViewModel& model, model::ModelPropertySet dependencies)
      : model_(model), dependencies_(dependencies) {}
  model::ModelPropertySet dependencies() const override { return dependencies_; }
  void rebuild() override {
    ++rebuilds;
    // Records the state found during the rebuild, so a test can tell whether the view was drawn
    // from the last change or from one in between.
    seenLink = model_.snapshot().link;
  }
  int rebuilds = 0;
  LinkPhase seenLink = LinkPhase::needsAddress;

 private:
  const model::TintwellViewModel& model_;
  model::ModelPropertySet dependencies_;
};

class ModelViewBridgeTest : public ::testing::Test {
 protected:
  ModelViewBridgeTest() {
    // Starting and draining here, before a test makes its bridge, keeps the changes of the start
    // itself out of the counts.
    running.model->start();
    running.harness.queue.runUntilIdle();
  }
  test::StartedModel running{"127.0.0.1:28900"};
};

TEST_F(ModelViewBridgeTest, ThreeChangesInOneTurnGiveOneRebuildAfterTheNotices) {
  ModelViewBridge bridge(running.model->changes());
  CountingView view(*running.model, {ModelProperty::snapshot});
  view.show();
  bridge.add(view, view);
  // Already visible: drawn at once.
  EXPECT_EQ(view.rebuilds, 1);
  const std::uint64_t passesBefore = bridge.passes();

  running.hand(test::snapshotIn(LinkPhase::connecting));
  running.hand(test::snapshotIn(LinkPhase::pairing));
  running.hand(test::snapshotIn(LinkPhase::reachable));
  // All three snapshots are taken in this call, with no Qt event run in between.
  running.harness.queue.runUntilIdle();
  // Each snapshot was its own model operation, and none redrew the view from inside it.
  EXPECT_EQ(view.rebuilds, 1);

  ASSERT_TRUE(test::processUntil([&] { return bridge.passes() > passesBefore; }));
  // The wait above ends at the first pass. Settling gives a surplus second pass the chance to run,
  // so that the exact counts below mean something: one rebuild from add() and one for all three
  // changes.
  test::settle();
  EXPECT_EQ(view.rebuilds, 2);
  EXPECT_EQ(view.seenLink, LinkPhase::reachable);
  EXPECT_EQ(bridge.passes(), passesBefore + 1);
}

TEST_F(ModelViewBridgeTest, AChangeOutsideTheDependenciesRebuildsNothing) {
  ModelViewBridge bridge(running.model->changes());
  CountingView view(*running.model, {ModelProperty::completedJobs});
  view.show();
  bridge.add(view, view);
  const std::uint64_t passesBefore = bridge.passes();
  running.push(test::snapshotIn(LinkPhase::reachable));
  // Waiting for the pass proves that the change was handled; without it the unchanged count could
  // just mean it was read too early. The single rebuild is the one from add().
  ASSERT_TRUE(test::processUntil([&] { return bridge.passes() > passesBefore; }));
  EXPECT_EQ(view.rebuilds, 1);
}

TEST_F(ModelViewBridgeTest, AHiddenTabRebuildsOnceWhenShown) {
  ModelViewBridge bridge(running.model->changes());
  QTabWidget tabs;
  // addTab() hands the views to the tab widget, which deletes them. It is declared after the
  // bridge, so the views go while the bridge still exists.
  auto* first = new CountingView(*running.model, {ModelProperty::snapshot});
  auto* second = new CountingView(*running.model, {ModelProperty::snapshot});
  tabs.addTab(first, QStringLiteral("First"));
  tabs.addTab(second, QStringLiteral("Second"));
  bridge.add(*first, *first);
  bridge.add(*second, *second);
  tabs.show();
  test::settle();
  EXPECT_EQ(first->rebuilds, 1);
  EXPECT_EQ(second->rebuilds, 0);

  const std::uint64_t passesBefore = bridge.passes();
  running.push(test::snapshotIn(LinkPhase::reachable));
  running.push(test::snapshotIn(LinkPhase::notResponding));
  ASSERT_TRUE(test::processUntil([&] { return bridge.passes() > passesBefore; }));
  EXPECT_EQ(first->rebuilds, 2);
  EXPECT_EQ(second->rebuilds, 0);

  tabs.setCurrentIndex(1);
  // No events are processed after the switch, so the overdue rebuild happens while the tab is
  // being shown. Two missed changes cost one rebuild, which reads the newer link.
  EXPECT_EQ(second->rebuilds, 1);
  EXPECT_EQ(second->seenLink, LinkPhase::notResponding);
  // Shown again with nothing new: no second rebuild.
  tabs.setCurrentIndex(0);
  tabs.setCurrentIndex(1);
  EXPECT_EQ(second->rebuilds, 1);
  EXPECT_EQ(first->rebuilds, 2);
}

TEST_F(ModelViewBridgeTest, AViewGoneWithItsWidgetIsNeverCalled) {
  ModelViewBridge bridge(running.model->changes());
  auto survivor = std::make_unique<CountingView>(*running.model,
                                                 model::ModelPropertySet{ModelProperty::snapshot});
  survivor->show();
  bridge.add(*survivor, *survivor);
  {
    CountingView gone(*running.model, {ModelProperty::snapshot});
    gone.show();
    bridge.add(gone, gone);
    // Draining the model's queue gives the notice but runs no Qt events, so the pass is still
    // pending when `gone` is destroyed at the end of this block.
    running.push(test::snapshotIn(LinkPhase::reachable));
  }  // destroyed after the notice, before the pass
  const std::uint64_t passesBefore = bridge.passes();
  ASSERT_TRUE(test::processUntil([&] { return bridge.passes() > passesBefore; }));
  // One rebuild from add() and one from the pass, which shows that the pass ran and had views to
  // redraw after the other was gone.
  EXPECT_EQ(survivor->rebuilds, 2);
}

}  // namespace
}  // namespace tintwell::app
