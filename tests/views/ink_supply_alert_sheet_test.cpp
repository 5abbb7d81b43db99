// The "Time to order ink" sheet wired to a real model, as the main window wires it.

#include "views/supply/ink_supply_alert_sheet.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ink_supply_fixtures.hpp"
#include "views/kit/palette.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::supply {
namespace {

using model::test_support::ModelHarness;

class AlertSheetTest : public testing::Test {
 protected:
  void SetUp() override {
    model = &test::startedModel(h, test::snapshotWithInks());
    // Tracking starts with the first stored count: cyan, magenta, yellow and the fluid are in
    // use and below the level 3.
    model->adjustInventory(CartridgeInventoryKey::uvM, 2);
    ASSERT_EQ(ids(model->presentedInkSupplyAlerts()),
              (std::vector<std::string>{"UV-C", "UV-M", "UV-Y", "moist"}));
    sheet = std::make_unique<InkSupplyAlertSheet>(model->presentedInkSupplyAlerts(),
                                                  model->inkSupplyAlertLevel());
    QObject::connect(sheet.get(), &InkSupplyAlertSheet::acknowledged, [this] {
      ++acknowledgements;
      model->acknowledgeInkSupplyAlerts();
    });
    QObject::connect(sheet.get(), &InkSupplyAlertSheet::dontAlertAgain, [this](const QString& id) {
      model->dontAlertAgain(id.toStdString());
      sheet->setAlerts(model->presentedInkSupplyAlerts(), model->inkSupplyAlertLevel());
    });
    sheet->open();
  }

  static std::vector<std::string> ids(const std::vector<InkSupplyAlert>& alerts) {
    std::vector<std::string> out;
    for (const auto& alert : alerts) out.push_back(alert.id());
    return out;
  }
  QLabel* label(const QString& name) const { return sheet->findChild<QLabel*>(name); }
  QPushButton* silence(const char* id) const {
    return sheet->findChild<QPushButton*>(QStringLiteral("dontAlertAgain-") +
                                          QString::fromUtf8(id));
  }
  std::set<std::string> acknowledged() const {
    return model->state().acknowledgedInkSupplyAlerts.get();
  }

  ModelHarness h;
  model::TintwellViewModel* model = nullptr;
  std::unique_ptr<InkSupplyAlertSheet> sheet;
  int acknowledgements = 0;
};

TEST_F(AlertSheetTest, ShowsOneRowPerAlertWithItsCount) {
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->width(), 460);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(label(QStringLiteral("alertSheetSummary"))->text(),
            "4 items are below your Ink Supply alert level of 3.");
  EXPECT_EQ(label(QStringLiteral("alertCount-UV-C"))->text(), "None on hand");
  EXPECT_EQ(label(QStringLiteral("alertCount-UV-M"))->text(), "2 on hand");
  EXPECT_EQ(label(QStringLiteral("alertCount-UV-M"))->palette().color(QPalette::WindowText),
            Palette::warning());
  EXPECT_EQ(silence("UV-C")->toolTip(),
            "Stop alerting for Cyan. Alerts return if you restock it and it runs low again.");
  EXPECT_TRUE(sheet->okButton()->isDefault());
  EXPECT_FALSE(silence("UV-C")->autoDefault());
}

TEST_F(AlertSheetTest, SilencingRemovesOneRowAndAcknowledgesNothing) {
  QTest::mouseClick(silence("UV-M"), Qt::LeftButton);
  EXPECT_EQ(ids(model->presentedInkSupplyAlerts()),
            (std::vector<std::string>{"UV-C", "UV-Y", "moist"}));
  EXPECT_EQ(model->dismissedInkSupplyAlerts(), (std::set<std::string>{"UV-M"}));
  EXPECT_EQ(h.store->loadDismissedInkSupplyAlerts(), (std::set<std::string>{"UV-M"}));
  EXPECT_EQ(ids(sheet->alerts()), ids(model->presentedInkSupplyAlerts()));
  EXPECT_EQ(label(QStringLiteral("alertSheetSummary"))->text(),
            "3 items are below your Ink Supply alert level of 3.");
  EXPECT_EQ(acknowledgements, 0);
  EXPECT_TRUE(acknowledged().empty());
  EXPECT_TRUE(sheet->isVisible());

  QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
  EXPECT_EQ(acknowledgements, 1);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(model->presentedInkSupplyAlerts().empty());
  EXPECT_EQ(acknowledged(), (std::set<std::string>{"UV-C", "UV-Y", "moist"}));
}

TEST_F(AlertSheetTest, ReturnAndEscapeDismissAsOK) {
  QTest::keyClick(sheet.get(), Qt::Key_Return);
  EXPECT_EQ(acknowledgements, 1);
  EXPECT_FALSE(sheet->isVisible());

  sheet->setAlerts({InkSupplyAlert{CartridgeInventoryKey::uvK, 1}}, 3);
  sheet->open();
  EXPECT_EQ(label(QStringLiteral("alertSheetSummary"))->text(),
            "1 item is below your Ink Supply alert level of 3.");
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_EQ(acknowledgements, 2);
  EXPECT_FALSE(sheet->isVisible());
}

TEST_F(AlertSheetTest, WithdrawingClosesWithoutAcknowledging) {
  QSignalSpy spy(sheet.get(), &InkSupplyAlertSheet::acknowledged);
  sheet->withdraw();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(ids(model->presentedInkSupplyAlerts()),
            (std::vector<std::string>{"UV-C", "UV-M", "UV-Y", "moist"}));

  // Shown again later, a user's close still acknowledges.
  sheet->open();
  sheet->close();
  EXPECT_EQ(spy.count(), 1);
}

}  // namespace
}  // namespace tintwell::views::supply
