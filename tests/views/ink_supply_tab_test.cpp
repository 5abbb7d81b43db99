// The Ink Supply tab against a real model on a temporary store.

#include "views/supply/ink_supply_tab.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "ink_supply_fixtures.hpp"
#include "views/kit/palette.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::supply {
namespace {

using model::test_support::ModelHarness;

// The tab keeps working on the harness's model, so `tab` is declared after `h`: members are
// destroyed in reverse order, and the tab goes before the harness that owns what it shows. SetUp
// starts the model first for the same reason.
class InkSupplyTabTest : public testing::Test {
 protected:
  void SetUp() override {
    model = &test::startedModel(h, test::snapshotWithInks());
    tab = std::make_unique<InkSupplyTab>(*model);
    tab->resize(1280, 900);
    tab->show();
  }

  // A click, then the redraw the main window's bridge makes after a model operation.
  void click(const QString& name) {
    auto* button = tab->findChild<QToolButton*>(name);
    // ASSERT_NE returns from `click` alone, not from the test that called it. A misspelt name is
    // recorded as a failure, and the test then goes on with an unchanged count.
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    tab->rebuild();
  }

  QLabel* label(const QString& name) const { return tab->findChild<QLabel*>(name); }
  // The key must be spelled as in the label's object name, since the label is used without a null
  // check.
  QString count(const char* key) const {
    return label(QStringLiteral("stockCount-") + QString::fromUtf8(key))->text();
  }

  ModelHarness h;
  model::TintwellViewModel* model = nullptr;
  std::unique_ptr<InkSupplyTab> tab;
};

TEST_F(InkSupplyTabTest, ShowsEveryKindWithItsCaption) {
  for (const auto key : allCartridgeInventoryKeys) {
    const QString raw = QString::fromStdString(std::string(rawValue(key)));
    ASSERT_NE(label(QStringLiteral("stockCount-") + raw), nullptr) << raw.toStdString();
    EXPECT_EQ(label(QStringLiteral("stockCount-") + raw)->text(), "0");
  }
  EXPECT_EQ(label(QStringLiteral("stockCaption-UV-RW"))->text(), "UV-RW \u00b7 290 ml");
  EXPECT_EQ(label(QStringLiteral("stockCaption-moist"))->text(), "moist");
  // One count for the moisturizing fluid, whichever slot it goes into.
  EXPECT_EQ(tab->findChildren<QLabel*>(QStringLiteral("stockCount-moist")).size(), 1);
}

TEST_F(InkSupplyTabTest, PlusAndMinusChangeTheCountsAndSurviveARestart) {
  // All counts start at 0, so UV-C goes 0, 1, 2, waste drops to -1 and moist goes to 1 and back.
  // Stock may fall below zero, unlike the alert level, and a negative count is drawn in the
  // critical colour.
  click(QStringLiteral("stockIncrease-UV-C"));
  click(QStringLiteral("stockIncrease-UV-C"));
  click(QStringLiteral("stockDecrease-waste"));
  click(QStringLiteral("stockIncrease-moist"));
  click(QStringLiteral("stockDecrease-moist"));
  EXPECT_EQ(count("UV-C"), "2");
  EXPECT_EQ(count("waste"), "-1");
  EXPECT_EQ(count("moist"), "0");
  EXPECT_EQ(label(QStringLiteral("stockCount-waste"))->palette().color(QPalette::WindowText),
            Palette::critical());
  EXPECT_EQ(label(QStringLiteral("stockCount-UV-C"))->palette().color(QPalette::WindowText),
            Palette::primaryText());
  EXPECT_EQ(label(QStringLiteral("stockCount-waste"))->accessibleName(), "-1 in ink supply");

  // A new store and model on the same folder, as at the next start.
  tab.reset();
  // The tab has to be gone before this, because the model under it is about to be replaced. The
  // new model is shown no snapshot, so the counts below come from what was stored.
  h.reopenStore();
  auto& again = h.makeModel();
  InkSupplyTab reopened(again);
  EXPECT_EQ(reopened.findChild<QLabel*>(QStringLiteral("stockCount-UV-C"))->text(), "2");
  EXPECT_EQ(reopened.findChild<QLabel*>(QStringLiteral("stockCount-waste"))->text(), "-1");
  EXPECT_EQ(reopened.findChild<QLabel*>(QStringLiteral("stockCount-moist"))->text(), "0");
}

TEST_F(InkSupplyTabTest, ItsOperationsChangeWhatItRedrawsFrom) {
  // Recording begins after SetUp, so starting the model adds nothing to the list. Two clicks must
  // give exactly two notices, which also means that the rebuild inside `click` sends none.
  model::test_support::ChangeRecorder changes(model->changes());
  click(QStringLiteral("stockIncrease-UV-Y"));
  click(QStringLiteral("alertLevelIncrease"));
  ASSERT_EQ(changes.notices.size(), 2U);
  for (const auto& notice : changes.notices) {
    EXPECT_TRUE(notice.intersects(tab->dependencies()));
  }
}

TEST_F(InkSupplyTabTest, TheAlertLevelStopsAtZero) {
  auto* minus = tab->findChild<QToolButton*>(QStringLiteral("alertLevelDecrease"));
  // Both pointers are fetched once and read after several rebuilds, so a rebuild has to update
  // these widgets in place rather than create new ones.
  auto* level = label(QStringLiteral("alertLevelValue"));
  model->setInkSupplyAlertLevel(1);
  tab->rebuild();
  EXPECT_EQ(level->text(), "1");
  EXPECT_TRUE(minus->isEnabled());

  click(QStringLiteral("alertLevelDecrease"));
  EXPECT_EQ(model->inkSupplyAlertLevel(), 0);
  EXPECT_EQ(level->text(), "0");
  EXPECT_FALSE(minus->isEnabled());
  // A disabled button takes no click: the level never goes below 0.
  click(QStringLiteral("alertLevelDecrease"));
  EXPECT_EQ(model->inkSupplyAlertLevel(), 0);

  click(QStringLiteral("alertLevelIncrease"));
  click(QStringLiteral("alertLevelIncrease"));
  EXPECT_EQ(level->text(), "2");
  // Reading the store directly shows that each step is written at once, without a separate save:
  // 0, then 1, then 2.
  EXPECT_EQ(h.store->loadInkSupplyAlertLevel(), 2);
}

}  // namespace
}  // namespace tintwell::views::supply
