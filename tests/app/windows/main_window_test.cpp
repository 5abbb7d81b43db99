/*
 * Drives the main window, the separate Settings window and the sheets over them with clicks, key
 * presses and pushed printer snapshots, then reads back both what is on screen and what the model
 * or the store holds. A test first creates a started model, with or without a stored address, then
 * builds its window on that model and the harness's clock. Changes travel through two queues: the
 * harness queue, emptied by runUntilIdle(), and Qt's event loop, turned by test::settle() or
 * test::processUntil(), so checks come after the turn that carries the change. Widgets are found
 * by object name, so renaming one breaks the lookups here.
 */
#include "app/windows/main_window.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <set>

#include "app/windows/about_sheet.hpp"
#include "app/windows/application_windows.hpp"
#include "app/windows/printer_setup_sheet.hpp"
#include "app_windows_fixtures.hpp"
#include "link/o1_socket_error.hpp"
#include "views/activity/activity_tab.hpp"
#include "views/jobs/job_list.hpp"
#include "views/jobs/jobs_tab.hpp"
#include "views/kit/disclosure_section.hpp"
#include "views/settings/settings_view.hpp"
#include "views/views_test_app.hpp"

namespace tintwell::app {
namespace {

// The windows refer to the model held here. Those made as locals in a test body are gone before
// the fixture's members are destroyed, so the model outlives them.
class MainWindowTest : public ::testing::Test {
 protected:
  // Shows the window and lets the model's start and the first pass run.
  void showAndSettle(QWidget& window) {
    window.show();
    // Showing comes first because it is what starts monitoring. The harness queue then runs before
    // the event loop, so that widget changes caused by the model's work are also settled on
    // return.
    running->harness.queue.runUntilIdle();
    test::settle();
  }
  // Null until the test assigns it, because the stored address differs from test to test. It has
  // to be set before showAndSettle(), which dereferences it.
  std::unique_ptr<test::StartedModel> running;
};

TEST_F(MainWindowTest, OpensAtItsDefaultSizeAndCannotShrinkBelowItsMinimum) {
  running = std::make_unique<test::StartedModel>("127.0.0.1:28900");
  MainWindow window(*running->model, running->harness.clock, {});
  EXPECT_EQ(window.size(), QSize(1280, 900));
  EXPECT_EQ(window.minimumSize(), QSize(1100, 760));
  window.resize(800, 500);
  EXPECT_EQ(window.size(), QSize(1100, 760));
  // Width and height are held to the minimum separately: 1099 is one pixel too narrow and becomes
  // 1100, while the height of 2000 is kept. The 800 by 500 above falls short both ways and gives
  // the minimum itself.
  window.resize(1099, 2000);
  EXPECT_EQ(window.size(), QSize(1100, 2000));
}

TEST_F(MainWindowTest, ShowsSixTabsUnderOneToolbarOfRefreshSettingsAbout) {
  running = std::make_unique<test::StartedModel>("127.0.0.1:28900");
  MainWindow window(*running->model, running->harness.clock, {});
  QTabWidget* tabs = window.findChild<QTabWidget*>(QStringLiteral("mainTabs"));
  ASSERT_NE(tabs, nullptr);
  const QStringList titles = {"Dashboard", "Ink Usage", "Tank Information",
                              "Jobs",      "Activity",  "Ink Supply"};
  // Differs from the tab titles in the first entry alone: the Dashboard tab puts the application's
  // name in the title bar, and the other five repeat their tab's title.
  const QStringList windowTitles = {"Tintwell", "Ink Usage", "Tank Information",
                                    "Jobs",     "Activity",  "Ink Supply"};
  // Fatal, because the loop indexes both six-entry lists by tab number and a seventh tab would
  // read past their end.
  ASSERT_EQ(tabs->count(), 6);
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_EQ(tabs->tabText(i), titles[i]);
    EXPECT_FALSE(tabs->tabIcon(i).isNull()) << i;
    tabs->setCurrentIndex(i);
    EXPECT_EQ(window.windowTitle(), windowTitles[i]);
  }
  EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("dashboardPage")), nullptr);

  QToolBar* toolbar = window.findChild<QToolBar*>(QStringLiteral("sharedToolbar"));
  ASSERT_NE(toolbar, nullptr);
  QStringList tips;
  for (QAction* action : toolbar->actions()) {
    // Leaves out separators and whatever else in the bar has no icon or tip, such as a plain
    // widget. QAction::toolTip() falls back to the action's text, so it is empty only when both
    // are. The comparison below fixes the order of what remains as well as its content.
    if (action->isSeparator() || action->toolTip().isEmpty() || action->icon().isNull()) continue;
    tips << action->toolTip();
  }
  EXPECT_EQ(tips, (QStringList{"Refresh", "Settings", "About"}));
}

TEST_F(MainWindowTest, TheTabsThatReadTheWholeHistoryAreBuiltWhenFirstShown) {
  running = std::make_unique<test::StartedModel>("127.0.0.1:28900");
  const auto job = [](const char* id) {
    CompletedJobRecord record;
    record.taskID = id;
    record.status = "FINISHED";
    return record;
  };
  // Merged before the window exists, so the zero rows seen later mean that the tab has not read
  // the history yet, not that there is none to read.
  running->model->mergeCompletedJobs({job("J1"), job("J2")});
  MainWindow window(*running->model, running->harness.clock, {});
  showAndSettle(window);
  auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("mainTabs"));
  auto* jobsTab = window.findChild<views::jobs::JobsTab*>();
  auto* activityTab = window.findChild<views::activity::ActivityTab*>();
  ASSERT_NE(jobsTab, nullptr);
  ASSERT_NE(activityTab, nullptr);
  // The tab objects already exist at this point, and findChild() finds them; it is their content
  // that waits for the first showing.
  EXPECT_EQ(jobsTab->rows().rowCount(), 0);
  EXPECT_EQ(activityTab->feedBuilds(), 0U);

  tabs->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("jobsPage")));
  test::settle();
  EXPECT_EQ(jobsTab->rows().rowCount(), 2);
  // Showing Jobs must not build Activity as a side effect; the two tabs are filled independently
  // of one another.
  EXPECT_EQ(activityTab->feedBuilds(), 0U);

  tabs->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("activityPage")));
  test::settle();
  // Exactly one build: a count of 2 here would mean that the whole history was read twice for a
  // single showing.
  EXPECT_EQ(activityTab->feedBuilds(), 1U);
}

TEST_F(MainWindowTest, WithNoStoredAddressTheSetupSheetOpensOnFirstShowAndAReachableLinkClosesIt) {
  running = std::make_unique<test::StartedModel>();
  MainWindow window(*running->model, running->harness.clock, {});
  // Constructing the window opens no session. The single one counted below therefore comes from
  // showing it.
  EXPECT_TRUE(running->harness.sessions.made.empty());
  showAndSettle(window);
  // Showing started monitoring.
  ASSERT_EQ(running->harness.sessions.made.size(), 1U);
  ASSERT_TRUE(test::processUntil([&] { return window.setupSheet() != nullptr; }));
  // A QPointer turns null by itself when the sheet is deleted. That lets the check after closing
  // accept either a deleted sheet or a hidden one without touching freed memory.
  QPointer<PrinterSetupSheet> sheet = window.setupSheet();
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->size(), QSize(480, 420));
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

  running->push(test::snapshotIn(LinkPhase::connecting));
  test::settle();
  // The link merely trying to connect leaves the very same sheet up; it takes the reachable phase
  // to close it.
  EXPECT_EQ(window.setupSheet(), sheet.data());
  running->push(test::snapshotIn(LinkPhase::reachable));
  ASSERT_TRUE(test::processUntil([&] { return window.setupSheet() == nullptr; }));
  // The request flag has to drop along with the widget. Were it still set, the sheet would remain
  // wanted although nothing is on screen.
  EXPECT_FALSE(window.sheets().showSetup());
  EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
  EXPECT_EQ(window.sheets().shown(), MainSheet::none);
}

// The model has no address from start to end, so the reason for the first opening never goes away.
// What keeps the sheet closed over a hide and a second show is that the user closed it, and an
// explicit requestSetup() overrides that.
TEST_F(MainWindowTest, ClosingTheSetupSheetKeepsItClosedUntilSetupIsNeededAgain) {
  running = std::make_unique<test::StartedModel>();
  MainWindow window(*running->model, running->harness.clock, {});
  showAndSettle(window);
  ASSERT_TRUE(test::processUntil([&] { return window.setupSheet() != nullptr; }));
  QPushButton* close = window.setupSheet()->findChild<QPushButton*>("setupCloseButton");
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton);
  test::settle();
  EXPECT_EQ(window.setupSheet(), nullptr);

  // Shown again (as after being hidden): monitoring is not started again, nothing reopens.
  window.hide();
  showAndSettle(window);
  EXPECT_EQ(running->harness.sessions.made.size(), 1U);
  EXPECT_EQ(window.setupSheet(), nullptr);

  // The metric grid's action opens it again.
  window.requestSetup();
  test::settle();
  EXPECT_NE(window.setupSheet(), nullptr);
}

TEST_F(MainWindowTest, AboutShowsThePrinterIdentityAndDoneClosesIt) {
  running = std::make_unique<test::StartedModel>("127.0.0.1:28900");
  MainWindow window(*running->model, running->harness.clock, {});
  showAndSettle(window);
  running->push(test::identifiedPrinter());
  test::settle();
  EXPECT_EQ(window.setupSheet(), nullptr);

  QAction* about = window.findChild<QAction*>(QStringLiteral("aboutAction"));
  ASSERT_NE(about, nullptr);
  about->trigger();
  test::settle();
  AboutSheet* sheet = window.aboutSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->width(), 480);
  QStringList values;
  for (QLabel* label : sheet->valueLabels()) values << label->text();
  EXPECT_EQ(values, (QStringList{"Dual Head UV", "Studio O1", "MXO1-2024-0042", "40.51.012.11",
                                 "A4:C1:38:2F:90:11"}));

  // A change of the snapshot while it is open shows in it.
  PrinterSnapshot renamed = test::identifiedPrinter();
  renamed.deviceName = "Workshop";
  // The pushed snapshot is a full copy with one field changed. The label is then read through the
  // sheet pointer obtained earlier, so the open sheet itself has to update, in its second row,
  // where "Studio O1" stood.
  running->push(renamed);
  test::settle();
  EXPECT_EQ(sheet->valueLabels()[1]->text(), QStringLiteral("Workshop"));

  // From here on the checks ask the window and not the old sheet pointer, so they hold whether
  // closing hides the sheet or deletes it.
  QTest::mouseClick(sheet->findChild<QPushButton*>("aboutDoneButton"), Qt::LeftButton);
  test::settle();
  EXPECT_EQ(window.aboutSheet(), nullptr);
  EXPECT_FALSE(window.sheets().showInfo());
}

TEST_F(MainWindowTest, TheSettingsWindowOpensOnceAndIsRaisedOnTheSecondCommand) {
  running = std::make_unique<test::StartedModel>("127.0.0.1:28900");
  ApplicationWindows windows(*running->model, running->harness.clock);
  showAndSettle(windows.mainWindow());
  QAction* settings = windows.mainWindow().findChild<QAction*>(QStringLiteral("settingsAction"));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(windows.settingsWindow(), nullptr);

  settings->trigger();
  test::settle();
  SettingsWindow* first = windows.settingsWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Settings"));
  EXPECT_EQ(first->size(), QSize(560, 640));
  EXPECT_EQ(first->minimumSize(), QSize(480, 360));

  // Minimized on purpose: the second command then has to restore the window and not merely leave
  // it open, which isMinimized() below confirms.
  first->showMinimized();
  settings->trigger();
  test::settle();
  EXPECT_EQ(windows.settingsWindow(), first);
  // The pointer comparison alone could be fooled by a new window allocated at a freed address. The
  // count of windows made rules that out.
  EXPECT_EQ(windows.settingsWindowsMade(), 1);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(first->isMinimized());

  // Closed, it is gone; the next command opens a new one.
  first->close();
  test::settle();
  EXPECT_EQ(windows.settingsWindow(), nullptr);
  settings->trigger();
  EXPECT_EQ(windows.settingsWindowsMade(), 2);
}

TEST_F(MainWindowTest, AChangedCertificateLeadsFromTheSetupSheetToSettings) {
  running = std::make_unique<test::StartedModel>("127.0.0.1:28900");
  ApplicationWindows windows(*running->model, running->harness.clock);
  showAndSettle(windows.mainWindow());
  // The status text is what carries the reason: the snapshot holds the same words that
  // O1SocketError::certificateChanged() gives, and with them the setup sheet shows its Settings
  // button.
  running->push(test::snapshotIn(LinkPhase::notResponding,
                                 std::string(O1SocketError::certificateChanged().description())));
  windows.mainWindow().requestSetup();
  test::settle();
  PrinterSetupSheet* sheet = windows.mainWindow().setupSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  auto* button = sheet->findChild<QPushButton*>(QStringLiteral("setupSettingsButton"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());

  QTest::mouseClick(button, Qt::LeftButton);
  test::settle();
  SettingsWindow* settings = windows.settingsWindow();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isVisible());
  // A window of its own: the sheet, modal to the main window only, does not block it.
  EXPECT_TRUE(settings->isWindow());
  // isWindow() would also be true of a dialog parented to the main window. Having no parent is
  // what keeps Settings outside the window family that a window-modal sheet blocks.
  EXPECT_EQ(settings->parentWidget(), nullptr);
  EXPECT_EQ(windows.mainWindow().setupSheet(), sheet);

  // Pressed again, it brings the same window forward.
  QTest::mouseClick(button, Qt::LeftButton);
  test::settle();
  EXPECT_EQ(windows.settingsWindowsMade(), 1);
}

// Settings stays open while the printer is forgotten there and paired again in the setup
// sheet: the address field follows the model, so Save keeps the new address. An address the
// user empties on purpose is still removed by Save.
TEST_F(MainWindowTest, SaveInSettingsKeepsAnAddressPairedMeanwhileAndRemovesOneEmptiedOnPurpose) {
  running = std::make_unique<test::StartedModel>("127.0.0.1:28900");
  ApplicationWindows windows(*running->model, running->harness.clock);
  showAndSettle(windows.mainWindow());
  // Expands the printer group after opening, so that its fields and buttons are visible to the
  // clicks that follow. The check inside is an EXPECT because ASSERT macros return without a value
  // and do not compile in a lambda that returns one.
  const auto openSettings = [&] {
    windows.openSettings();
    test::settle();
    SettingsWindow* settings = windows.settingsWindow();
    EXPECT_NE(settings, nullptr);
    auto* page = settings->findChild<views::settings::SettingsView*>();
    page->group(views::settings::SettingsGroup::printer)->setExpanded(true);
    test::settle();
    return settings;
  };
  const auto child = [](QWidget* in, const char* name) {
    auto* found = in->findChild<QWidget*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  };

  SettingsWindow* settings = openSettings();
  auto* page = settings->findChild<views::settings::SettingsView*>();
  auto* address = static_cast<QLineEdit*>(child(settings, "addressField"));
  EXPECT_EQ(address->text(), "127.0.0.1:28900");
  // Disconnecting takes two steps: this click only brings up the confirmation, and the address is
  // removed after its own button is pressed and the queue has run.
  QTest::mouseClick(static_cast<QPushButton*>(child(settings, "disconnectButton")), Qt::LeftButton);
  ASSERT_NE(page->confirmation(), nullptr);
  QTest::mouseClick(static_cast<QPushButton*>(child(page->confirmation(), "confirmButton")),
                    Qt::LeftButton);
  running->harness.queue.runUntilIdle();
  test::settle();
  EXPECT_EQ(running->model->host(), "");
  // Read through the pointer taken before disconnecting, so this shows the open field being
  // refreshed in place, not a new field being filled.
  EXPECT_EQ(address->text(), "");

  // Paired again in the setup sheet, Settings still open.
  windows.mainWindow().requestSetup();
  test::settle();
  PrinterSetupSheet* sheet = windows.mainWindow().setupSheet();
  ASSERT_NE(sheet, nullptr);
  auto* typed = static_cast<QLineEdit*>(child(sheet, "setupAddressField"));
  typed->clear();
  // The port differs from the first address by one digit, so a field still holding the old address
  // cannot pass for an updated one. The field is cleared beforehand because typed keys are
  // inserted into the text already there.
  QTest::keyClicks(typed, QStringLiteral("127.0.0.1:28901"));
  QTest::mouseClick(static_cast<QPushButton*>(child(sheet, "setupConnectButton")), Qt::LeftButton);
  running->harness.queue.runUntilIdle();
  running->push(test::snapshotIn(LinkPhase::reachable));
  test::settle();
  ASSERT_EQ(running->model->host(), "127.0.0.1:28901");

  ASSERT_EQ(windows.settingsWindow(), settings);
  EXPECT_TRUE(address->isVisible());
  EXPECT_EQ(address->text(), "127.0.0.1:28901");
  EXPECT_EQ(page->group(views::settings::SettingsGroup::printer)->summary(), "Address set");
  auto* save = static_cast<QPushButton*>(child(settings, "saveButton"));
  EXPECT_TRUE(save->isVisible());
  EXPECT_TRUE(save->isEnabled());
  // Save is pressed without touching the field. Had the field kept the empty text from the
  // disconnect, this would remove the address that was just paired.
  QTest::mouseClick(save, Qt::LeftButton);
  running->harness.queue.runUntilIdle();
  test::settle();
  EXPECT_EQ(windows.settingsWindow(), nullptr);
  EXPECT_EQ(running->model->host(), "127.0.0.1:28901");
  // The model and the store are checked separately, since an address held only in memory would be
  // lost at the next start.
  EXPECT_EQ(running->harness.store->loadHost(), "127.0.0.1:28901");

  // Emptied by the user: Save removes it, with no question asked.
  settings = openSettings();
  // Save closed the earlier Settings window, so the old field pointer must not be used again; the
  // field is looked up in the new window.
  address = static_cast<QLineEdit*>(child(settings, "addressField"));
  EXPECT_EQ(address->text(), "127.0.0.1:28901");
  address->setFocus();
  address->selectAll();
  // Emptied by a key press, as a user would do it. QLineEdit emits textEdited for this, which it
  // does not do for setText(), so the edit differs from a refresh by the program.
  QTest::keyClick(address, Qt::Key_Backspace);
  QTest::mouseClick(static_cast<QPushButton*>(child(settings, "saveButton")), Qt::LeftButton);
  running->harness.queue.runUntilIdle();
  test::settle();
  EXPECT_EQ(running->model->host(), "");
  EXPECT_EQ(running->harness.store->loadHost(), "");
}

TEST_F(MainWindowTest, TheDesktopsKeysQuitOpenSettingsAndCloseSettings) {
  running = std::make_unique<test::StartedModel>("127.0.0.1:28900");
  int quits = 0;
  MainWindow::Actions actions;
  // Quitting is replaced by a counter, so that the test process goes on and can tell how often it
  // was asked for.
  actions.quit = [&quits] { ++quits; };
  ApplicationWindows windows(*running->model, running->harness.clock, std::move(actions));
  MainWindow& main = windows.mainWindow();
  showAndSettle(main);

  // Each key pressed on the window it belongs to, which is the active one.
  const auto press = [](QWidget& window, Qt::Key key) {
    window.activateWindow();
    // Window shortcuts are matched against the active window, so the key waits for activation. A
    // failure here returns from the lambda only, and the loop still runs the row's expectations.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, key, Qt::ControlModifier);
    test::settle();
  };
  struct Case {
    const char* what;
    // A function and not a reference, because the Settings window does not exist while the table
    // is being built and is made anew along the way. It is called right before the key is pressed.
    std::function<QWidget&()> window;
    Qt::Key key;
    std::function<void()> expect;
  };
  // The rows depend on their order, as each starts from the state the one before left. Settings is
  // made (1), closed, made again (2) and then stays open to the end, while the quit count goes
  // from 0 to 1 to 2.
  const Case cases[] = {
      {"Ctrl+, opens Settings", [&]() -> QWidget& { return main; }, Qt::Key_Comma,
       [&] {
         ASSERT_NE(windows.settingsWindow(), nullptr);
         EXPECT_TRUE(windows.settingsWindow()->isVisible());
         EXPECT_EQ(windows.settingsWindowsMade(), 1);
       }},
      {"Ctrl+W closes Settings", [&]() -> QWidget& { return *windows.settingsWindow(); }, Qt::Key_W,
       [&] {
         EXPECT_EQ(windows.settingsWindow(), nullptr);
         EXPECT_TRUE(main.isVisible());
         EXPECT_EQ(quits, 0);
       }},
      {"Ctrl+, opens it again", [&]() -> QWidget& { return main; }, Qt::Key_Comma,
       [&] { EXPECT_EQ(windows.settingsWindowsMade(), 2); }},
      {"Ctrl+W on the main window does nothing", [&]() -> QWidget& { return main; }, Qt::Key_W,
       [&] {
         EXPECT_TRUE(main.isVisible());
         EXPECT_NE(windows.settingsWindow(), nullptr);
       }},
      {"Ctrl+, on the Settings window keeps it",
       [&]() -> QWidget& { return *windows.settingsWindow(); }, Qt::Key_Comma,
       [&] { EXPECT_EQ(windows.settingsWindowsMade(), 2); }},
      {"Ctrl+Q on the Settings window quits",
       [&]() -> QWidget& { return *windows.settingsWindow(); }, Qt::Key_Q,
       [&] { EXPECT_EQ(quits, 1); }},
      {"Ctrl+Q quits", [&]() -> QWidget& { return main; }, Qt::Key_Q, [&] { EXPECT_EQ(quits, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    press(c.window(), c.key);
    c.expect();
  }
}

// A reachable printer with a cyan cartridge in use, and none of it on hand: one alert.
class MainWindowAlertTest : public MainWindowTest {
 protected:
  // Of the two inks in the inventory, UV-C has none left and its cartridge is loaded, while UV-M
  // has 4, so a single alert results. The closing ASSERT guards that starting point: after a fatal
  // failure in SetUp(), GoogleTest skips the test body.
  void SetUp() override {
    running = std::make_unique<test::StartedModel>("127.0.0.1:28900");
    window = std::make_unique<MainWindow>(*running->model, running->harness.clock,
                                          MainWindow::Actions{});
    showAndSettle(*window);
    PrinterSnapshot snapshot = test::identifiedPrinter();
    snapshot.cartridges = {test::cartridge(1, 1, "Cyan", InkFamily::uv)};
    running->push(snapshot);
    running->model->setInventoryOnHand({{"UV-C", 0}, {"UV-M", 4}});
    test::settle();
    ASSERT_EQ(running->model->presentedInkSupplyAlerts().size(), 1U);
  }
  const std::set<std::string>& acknowledged() const {
    return running->model->state().acknowledgedInkSupplyAlerts.get();
  }
  // Declared in the derived fixture, so it is destroyed before the base's model, which it refers
  // to.
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowAlertTest, ASheetShownOverTheAlertsHidesThemWithoutAcknowledging) {
  ASSERT_NE(window->inkAlertSheet(), nullptr);
  EXPECT_TRUE(window->inkAlertSheet()->isVisible());

  window->requestSetup();
  test::settle();
  EXPECT_EQ(window->inkAlertSheet(), nullptr);
  ASSERT_NE(window->setupSheet(), nullptr);
  EXPECT_TRUE(acknowledged().empty());
  // The alert is still presented in the model while no alert sheet is on screen. That is what
  // allows the sheet to return once setup is closed.
  EXPECT_EQ(running->model->presentedInkSupplyAlerts().size(), 1U);

  QTest::mouseClick(window->setupSheet()->findChild<QPushButton*>("setupCloseButton"),
                    Qt::LeftButton);
  test::settle();
  ASSERT_NE(window->inkAlertSheet(), nullptr);

  // About holds them back the same way, and they come back when it closes.
  window->showAbout();
  test::settle();
  EXPECT_EQ(window->inkAlertSheet(), nullptr);
  ASSERT_NE(window->aboutSheet(), nullptr);
  // Escape is used here where setup was closed by its button, so leaving a covering sheet by key
  // brings the alerts back too.
  QTest::keyClick(window->aboutSheet(), Qt::Key_Escape);
  test::settle();
  ASSERT_NE(window->inkAlertSheet(), nullptr);
  EXPECT_TRUE(acknowledged().empty());
}

TEST_F(MainWindowAlertTest, TheUsersOKAcknowledgesThePresentedAlerts) {
  ASSERT_NE(window->inkAlertSheet(), nullptr);
  QTest::mouseClick(window->inkAlertSheet()->findChild<QPushButton*>("alertSheetOK"),
                    Qt::LeftButton);
  test::settle();
  EXPECT_EQ(window->inkAlertSheet(), nullptr);
  EXPECT_TRUE(running->model->presentedInkSupplyAlerts().empty());
  // The set holds the inventory's own key for the ink. UV-M is absent because it was never
  // presented.
  EXPECT_EQ(acknowledged(), (std::set<std::string>{"UV-C"}));
}

TEST_F(MainWindowAlertTest, SilencingTheLastAlertClosesTheSheetWithoutAcknowledging) {
  ASSERT_NE(window->inkAlertSheet(), nullptr);
  // The other way to be rid of an alert: the sheet closes as it does after OK, but the
  // acknowledged set stays empty, so silencing an ink is not recorded as having acknowledged it.
  running->model->dontAlertAgain("UV-C");
  test::settle();
  EXPECT_EQ(window->inkAlertSheet(), nullptr);
  EXPECT_TRUE(acknowledged().empty());
}

}  // namespace
}  // namespace tintwell::app
