// The "Time to order ink" sheet wired to a real model, as the main window wires it.

#include "views/supply/ink_supply_alert_sheet.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "ink_supply_fixtures.hpp"
#include "views/kit/palette.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::supply {
namespace {

using model::test_support::ModelHarness;

// Each test starts with the sheet open on four alerts at level 3. The sheet is given alerts and a
// level, not the model: its signals reach the model through the lambdas in SetUp, and a changed
// list comes back through setAlerts.
class AlertSheetTest : public testing::Test {
 protected:
  void SetUp() override {
    model = &test::startedModel(h, test::snapshotWithInks());
    // Tracking starts with the first stored count: cyan, magenta, yellow and the fluid are in
    // use and below the level 3.
    model->adjustInventory(CartridgeInventoryKey::uvM, 2);
    // A failed assertion in SetUp keeps the test body from running, so no test goes on with a null
    // sheet. UV-M is listed because its count of 2 is still below 3.
    ASSERT_EQ(ids(model->presentedInkSupplyAlerts()),
              (std::vector<std::string>{"UV-C", "UV-M", "UV-Y", "moist"}));
    sheet = std::make_unique<InkSupplyAlertSheet>(model->presentedInkSupplyAlerts(),
                                                  model->inkSupplyAlertLevel());
    QObject::connect(sheet.get(), &InkSupplyAlertSheet::acknowledged, [this] {
      ++acknowledgements;
      model->acknowledgeInkSupplyAlerts();
    });
    // The sheet does not see the model's change, so the shortened list must be handed back to it.
    // Without setAlerts the silenced row would stay on screen.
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
  // Null when the sheet has no button for that id, so callers ask only for alerts that are shown.
  QPushButton* silence(const char* id) const {
    return sheet->findChild<QPushButton*>(QStringLiteral("dontAlertAgain-") +
                                          QString::fromUtf8(id));
  }
  std::set<std::string> acknowledged() const {
    return model->state().acknowledgedInkSupplyAlerts.get();
  }

  // Members are destroyed in reverse order, so the sheet, whose lambdas use the model, goes before
  // the harness the model came from.
  ModelHarness h;
  model::TintwellViewModel* model = nullptr;
  std::unique_ptr<InkSupplyAlertSheet> sheet;
  int acknowledgements = 0;
};

// UV-C has no count stored and reads "None on hand"; UV-M has 2, which is below 3 and gets the
// warning colour.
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
  // An auto-default button becomes the dialog's default when it takes focus. With that turned off
  // on the row's button, Return keeps meaning OK and does not silence a supply.
  EXPECT_TRUE(sheet->okButton()->isDefault());
  EXPECT_FALSE(silence("UV-C")->autoDefault());
}

// Silencing and acknowledging are kept apart. The silenced id goes to the dismissed set, in the
// model and in the store, while the sheet stays open with the other rows. The later OK
// acknowledges just the three alerts still presented, so UV-M is not among them.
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

// Both keys must close the sheet and count as one acknowledgement each. The second half hands the
// sheet a single alert directly, without the model, which also brings up the singular wording of
// the summary.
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

// withdraw() hides the sheet without the signal, so the model still presents all four alerts. A
// plain close() does emit it, and opening the sheet again after a withdrawal must not lose that.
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

// Every part of the sheet as tall as it needs at the sheet's width, and inside the sheet.
void expectNothingCollapsed(const InkSupplyAlertSheet& sheet) {
  for (const char* name : {"alertSheetTitle", "alertSheetSummary", "alertSheetFootnote"}) {
    SCOPED_TRACE(name);
    const auto* label = sheet.findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    // A wrapped label needs more height the narrower it is, so the need is worked out at its
    // present width. Other labels have just their size hint.
    const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                  : label->sizeHint().height();
    EXPECT_GE(label->height(), needed);
    const QRect inSheet(label->mapTo(&sheet, QPoint(0, 0)), label->size());
    EXPECT_TRUE(sheet.rect().contains(inSheet));
  }
  const auto rows = sheet.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^alertRow-")));
  int shown = 0;
  for (const QWidget* row : rows) {
    // Rows hidden on purpose are left out, and the number of the rest must equal the number of
    // alerts. Rows are not checked against the sheet's rectangle, because they may be scrolled out
    // of view.
    if (row->isHidden()) continue;
    ++shown;
    SCOPED_TRACE(row->objectName().toStdString());
    EXPECT_TRUE(row->isVisible());
    EXPECT_GE(row->height(), row->sizeHint().height());
    // A fixed minimum beside the size hint, since a row whose hint had itself shrunk would pass
    // the check above.
    EXPECT_GE(row->height(), 30);
  }
  EXPECT_EQ(shown, static_cast<int>(sheet.alerts().size()));
  const QPushButton* ok = sheet.okButton();
  EXPECT_TRUE(ok->isVisible());
  EXPECT_TRUE(sheet.rect().contains(QRect(ok->mapTo(&sheet, QPoint(0, 0)), ok->size())));
}

// Pending layout events are processed before each measurement; otherwise the heights could be
// those from before the change. The sheet must get shorter with a row gone, yet leave the
// remaining rows at full height.
TEST_F(AlertSheetTest, SilencingOneOfSeveralRowsKeepsTheOthersWhole) {
  QCoreApplication::processEvents();
  expectNothingCollapsed(*sheet);
  const int before = sheet->height();
  QTest::mouseClick(silence("UV-M"), Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_EQ(sheet->alerts().size(), 3U);
  expectNothingCollapsed(*sheet);
  EXPECT_LT(sheet->height(), before);
  // The same alerts handed in again, as after any model change while the sheet is open.
  sheet->setAlerts(sheet->alerts(), model->inkSupplyAlertLevel());
  QCoreApplication::processEvents();
  expectNothingCollapsed(*sheet);
}

// Opens with one row and grows to eleven, every kind but waste, so the sheet has to limit its
// height while already open. The title and OK must stay inside the sheet and only the rows scroll.
TEST(AlertSheetOnAWindow, ElevenRowsScrollOnTheSmallestWindowAndTitleAndOKStay) {
  QMainWindow window;
  window.resize(1100, 760);
  window.show();
  std::vector<InkSupplyAlert> alerts;
  for (const auto key : allCartridgeInventoryKeys) {
    if (key != CartridgeInventoryKey::waste) alerts.push_back({key, 0});
  }
  ASSERT_EQ(alerts.size(), 11U);
  InkSupplyAlertSheet sheet({alerts.front()}, 3, &window);
  sheet.open();
  QCoreApplication::processEvents();
  sheet.setAlerts(alerts, 3);  // grown while open
  QCoreApplication::processEvents();
  EXPECT_LE(sheet.height(), window.height());
  expectNothingCollapsed(sheet);
  auto* scroll = sheet.findChild<QScrollArea*>(QStringLiteral("alertSheetRows"));
  ASSERT_NE(scroll, nullptr);
  // A maximum above 0 means the rows are taller than the visible area; 0, as expected after the
  // cut to three rows, means they fit.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());

  // Down to three rows, the list fits again and nothing scrolls.
  alerts.resize(3);
  sheet.setAlerts(alerts, 3);
  QCoreApplication::processEvents();
  expectNothingCollapsed(sheet);
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace tintwell::views::supply
