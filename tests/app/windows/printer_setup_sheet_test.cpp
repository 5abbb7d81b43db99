/*
 * Takes the printer setup sheet by itself through the phases of the link and checks its panels,
 * buttons, countdown and layout. A phase arrives in two steps: running.push() hands the model a
 * snapshot, and sheet->rebuild() then makes the sheet show it. The sheet's callbacks for
 * finishing, connecting and opening Settings are replaced by counters and a list, so a click shows
 * what was asked for without carrying it out. Time is moved on the harness's clock and read by the
 * sheet on tick(), so no test waits for the countdown.
 */
#include "app/windows/printer_setup_sheet.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <set>

#include "app_windows_fixtures.hpp"
#include "link/o1_socket_error.hpp"
#include "views/kit/symbol_label.hpp"
#include "views/views_test_app.hpp"

namespace tintwell::app {
namespace {

using namespace std::chrono_literals;

class PrinterSetupSheetTest : public ::testing::Test {
 protected:
  explicit PrinterSetupSheetTest(std::string host = "192.168.1.20") : running(std::move(host)) {
    // The start is run to its end before a sheet exists, so the snapshots pushed later are not
    // mixed with work left over from it.
    running.model->start();
    running.harness.queue.runUntilIdle();
  }

  // The callbacks capture the fixture, so the sheet must not outlive it; held by a local in the
  // test body, it goes first. It gets no parent because the returned unique_ptr owns it.
  std::unique_ptr<PrinterSetupSheet> makeSheet() {
    auto sheet = std::make_unique<PrinterSetupSheet>(
        *running.model, running.harness.clock, [this] { ++finished; }, nullptr,
        [this](const std::string& address) { connects.push_back(address); },
        [this] { ++settingsOpened; });
    sheet->show();
    test::settle();
    return sheet;
  }

  // A missing child is reported by name and null is returned. The check is an EXPECT because an
  // ASSERT cannot be used in a function that returns a value.
  template <class T>
  static T* part(QWidget& sheet, const char* name) {
    T* found = sheet.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  test::StartedModel running;
  std::vector<std::string> connects;
  int finished = 0;
  int settingsOpened = 0;
};

// Whether the whole of `part` lies in the scroll area's visible viewport.
bool inSight(const QScrollArea& scroll, const QWidget& part) {
  const QRect inViewport(part.mapTo(scroll.viewport(), QPoint(0, 0)), part.size());
  // isVisible() stays true for a widget that is merely scrolled out of view, hence the test
  // against the viewport. The whole rectangle has to fit, so a part cut off at an edge does not
  // count.
  return part.isVisible() && scroll.viewport()->rect().contains(inViewport);
}

TEST_F(PrinterSetupSheetTest, ReturnInTheFieldDoesNotConnectButTheButtonsDo) {
  auto sheet = makeSheet();
  auto* field = part<QLineEdit>(*sheet, "setupAddressField");
  EXPECT_EQ(field->text(), QStringLiteral("192.168.1.20"));
  field->setFocus();
  field->setText(QStringLiteral(" 10.0.0.7 "));
  // Return and the keypad's Enter are separate keys in Qt, and either can press a dialog's default
  // button, so both are tried.
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClick(field, Qt::Key_Enter);
  test::settle();
  EXPECT_TRUE(connects.empty());
  EXPECT_TRUE(sheet->isVisible());

  QTest::mouseClick(part<QPushButton>(*sheet, "setupConnectButton"), Qt::LeftButton);
  // The spaces around the address arrive unchanged: the sheet passes on what was typed and leaves
  // trimming to the receiver.
  EXPECT_EQ(connects, (std::vector<std::string>{" 10.0.0.7 "}));

  running.push(test::snapshotIn(LinkPhase::notResponding));
  sheet->rebuild();
  auto* retry = part<QPushButton>(*sheet, "setupRetryButton");
  EXPECT_TRUE(retry->isVisible());
  QTest::mouseClick(retry, Qt::LeftButton);
  EXPECT_EQ(connects.size(), 2U);
}

TEST_F(PrinterSetupSheetTest, ShowsOnePanelPerPhaseWithTheLinksStatusText) {
  auto sheet = makeSheet();
  auto* panels = part<QStackedWidget>(*sheet, "setupPhasePanels");
  auto* connect = part<QPushButton>(*sheet, "setupConnectButton");
  auto* field = part<QLineEdit>(*sheet, "setupAddressField");

  running.push(test::snapshotIn(LinkPhase::connecting, "Logging in…"));
  sheet->rebuild();
  EXPECT_EQ(panels->currentIndex(), 1);
  EXPECT_EQ(part<QLabel>(*sheet, "setupConnectingText")->text(), QStringLiteral("Logging in…"));
  EXPECT_FALSE(connect->isEnabled());
  // Connect is off while the link is trying the address in the field, and comes back as soon as
  // the field holds another one, here .21 in place of .20. During pairing, below, the field is
  // locked as well.
  field->setText(QStringLiteral("192.168.1.21"));
  EXPECT_TRUE(connect->isEnabled());

  running.push(test::snapshotIn(LinkPhase::pairing));
  sheet->rebuild();
  EXPECT_EQ(panels->currentIndex(), 2);
  EXPECT_FALSE(field->isEnabled());
  EXPECT_FALSE(connect->isEnabled());
  EXPECT_FALSE(part<QPushButton>(*sheet, "setupRetryButton")->isVisible());
  EXPECT_EQ(part<QLabel>(*sheet, "setupPairingStatus")->text(),
            QStringLiteral("Tintwell is waiting for you to confirm pairing on the printer."));

  running.push(test::snapshotIn(LinkPhase::notResponding, "Invalid address"));
  sheet->rebuild();
  EXPECT_EQ(panels->currentIndex(), 4);
  EXPECT_EQ(part<views::SymbolLabel>(*sheet, "setupNotRespondingText")->title(),
            QStringLiteral("Invalid address"));
  EXPECT_TRUE(field->isEnabled());
  EXPECT_EQ(finished, 0);
}

TEST_F(PrinterSetupSheetTest, TheCountdownRunsFromSixtyToZeroOnTheClock) {
  auto sheet = makeSheet();
  running.push(test::snapshotIn(LinkPhase::pairing));
  sheet->rebuild();
  auto* text = part<QLabel>(*sheet, "setupCountdownText");
  auto* progress = part<QProgressBar>(*sheet, "setupPairingProgress");
  ASSERT_EQ(sheet->countdown().deadline(), running.harness.clock.time + 60s);
  EXPECT_EQ(text->text(), QStringLiteral("About 60s left to press the button."));
  EXPECT_EQ(progress->value(), 0);

  running.harness.clock.time += 30s;
  sheet->tick();
  EXPECT_EQ(text->text(), QStringLiteral("About 30s left to press the button."));
  EXPECT_EQ(progress->value(), progress->maximum() / 2);

  // 30 s and 29.6 s make 59.6 s, which leaves 0.4 s. The text rounds up to 1s, so it does not
  // claim that time is up before the deadline; the next 400 ms reach exactly 60 s.
  running.harness.clock.time += 29'600ms;
  sheet->tick();
  EXPECT_EQ(text->text(), QStringLiteral("About 1s left to press the button."));

  running.harness.clock.time += 400ms;
  sheet->tick();
  EXPECT_EQ(text->text(),
            QStringLiteral("Time is up — tap Retry after you press the printer button."));
  EXPECT_EQ(progress->value(), progress->maximum());
}

TEST_F(PrinterSetupSheetTest, AReachableLinkFinishesAndClosesTheSheet) {
  auto sheet = makeSheet();
  // The sheet sees a phase other than reachable first. It is the change to reachable that finishes
  // and closes it.
  running.push(test::snapshotIn(LinkPhase::connecting));
  sheet->rebuild();
  running.push(test::snapshotIn(LinkPhase::reachable));
  sheet->rebuild();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

TEST_F(PrinterSetupSheetTest, OpenedWhileReachableItShowsConnectedAndStays) {
  // Pushed before the sheet is made, so the sheet sees no change to reachable. It shows the
  // connected panel, and a further rebuild() must not close it either.
  running.push(test::snapshotIn(LinkPhase::reachable));
  auto sheet = makeSheet();
  sheet->rebuild();
  EXPECT_EQ(part<QStackedWidget>(*sheet, "setupPhasePanels")->currentIndex(), 3);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(finished, 0);
}

TEST_F(PrinterSetupSheetTest, EscapeClosesWithoutFinishing) {
  auto sheet = makeSheet();
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(sheet->result(), QDialog::Rejected);
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(connects.empty());
}

TEST_F(PrinterSetupSheetTest, EnteringPairingBringsTheCountdownIntoSight) {
  auto sheet = makeSheet();
  auto* scroll = part<QScrollArea>(*sheet, "setupScrollArea");
  auto* card = part<QWidget>(*sheet, "setupPairingPanel");
  auto* countdown = part<QLabel>(*sheet, "setupCountdownText");
  EXPECT_EQ(sheet->size(), QSize(480, 420));
  running.push(test::snapshotIn(LinkPhase::connecting));
  sheet->rebuild();
  running.push(test::snapshotIn(LinkPhase::pairing));
  sheet->rebuild();
  // Scroll position and geometry are meaningful only after the event loop has laid out the new
  // panel.
  test::settle();
  EXPECT_GT(countdown->height(), 0);
  EXPECT_TRUE(inSight(*scroll, *countdown));
  EXPECT_TRUE(inSight(*scroll, *card));
  // The address field stays reachable above it.
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(PrinterSetupSheetTest, ARefusedConnectionRetriesWithoutTheLayoutJumping) {
  auto sheet = makeSheet();
  auto* panels = part<QStackedWidget>(*sheet, "setupPhasePanels");
  auto* scroll = part<QScrollArea>(*sheet, "setupScrollArea");
  std::vector<int> heights;
  std::vector<int> contentHeights;
  // Two rounds, so that the way back from connecting to a failure is measured too. The four
  // heights go into a set, which drops duplicates: a size of 1 means that they were all equal.
  for (int round = 0; round < 2; ++round) {
    running.push(test::snapshotIn(LinkPhase::notResponding, "Connection refused"));
    sheet->rebuild();
    test::settle();
    heights.push_back(panels->height());
    contentHeights.push_back(scroll->widget()->height());
    running.push(test::snapshotIn(LinkPhase::connecting));
    sheet->rebuild();
    test::settle();
    heights.push_back(panels->height());
    contentHeights.push_back(scroll->widget()->height());
  }
  EXPECT_EQ(std::set<int>(heights.begin(), heights.end()).size(), 1U);
  EXPECT_EQ(std::set<int>(contentHeights.begin(), contentHeights.end()).size(), 1U);
}

TEST_F(PrinterSetupSheetTest, AChangedCertificateOffersSettingsBesideClose) {
  auto sheet = makeSheet();
  auto* settings = part<QPushButton>(*sheet, "setupSettingsButton");
  auto* close = part<QPushButton>(*sheet, "setupCloseButton");
  EXPECT_FALSE(settings->isVisible());

  struct Case {
    const char* status;
    bool offers;
  };
  // Kept in a named string because the table below stores bare pointers into it, which stay valid
  // only while it lives.
  const std::string changed(O1SocketError::certificateChanged().description());
  // The certificate text comes first and last, with other failures between, so the button has to
  // appear, go away and appear again within the same phase.
  const Case cases[] = {
      {changed.c_str(), true},
      {"Connection refused", false},
      {"", false},
      {changed.c_str(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    running.push(test::snapshotIn(LinkPhase::notResponding, c.status));
    sheet->rebuild();
    test::settle();
    EXPECT_EQ(settings->isVisible(), c.offers);
  }
  ASSERT_TRUE(settings->isVisible());
  EXPECT_EQ(settings->text(), QStringLiteral("Settings\u2026"));
  // In the footer, just before Close, on the same line, whole inside the sheet.
  const QRect settingsRect(settings->mapTo(sheet.get(), QPoint(0, 0)), settings->size());
  const QRect closeRect(close->mapTo(sheet.get(), QPoint(0, 0)), close->size());
  EXPECT_TRUE(sheet->rect().contains(settingsRect));
  // QRect::right() is the last column inside the rectangle, so a strictly smaller value means that
  // the two buttons do not share a pixel.
  EXPECT_LT(settingsRect.right(), closeRect.left());
  EXPECT_EQ(settingsRect.center().y(), closeRect.center().y());
  EXPECT_GE(settings->width(), settings->sizeHint().width());
  QTest::mouseClick(settings, Qt::LeftButton);
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_TRUE(sheet->isVisible());

  // Pairing again in Settings: the way there goes with the failure.
  running.push(test::snapshotIn(LinkPhase::pairing));
  sheet->rebuild();
  EXPECT_FALSE(settings->isVisible());
}

}  // namespace
}  // namespace tintwell::app
