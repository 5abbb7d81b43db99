// The settings page against a real model on a temporary store; the model operations it calls
// are recorded through its actions.

#include "views/settings/settings_view.hpp"

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalSpy>
#include <QTest>

#include "base/local_date.hpp"
#include "ink_supply_fixtures.hpp"
#include "views/kit/disclosure_section.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/segmented_control.hpp"
#include "views/kit/symbol_label.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::settings {
namespace {

using model::test_support::ModelHarness;

// What the page handed to its actions. log keeps the order of the calls, the other fields the last
// argument of each. An empty date can mean either no call or a call without a date, so log has to
// be read along with it.
struct Calls {
  std::vector<std::string> log;
  std::string address;
  InkPriceTable costs;
  std::optional<Instant> date;
  std::optional<TemperatureUnit> unit;
  std::filesystem::path restored;
};

// The two actions whose effect the page reads back from the model (the emptied address, the
// default prices) are also carried out on it.
SettingsActions recording(Calls& calls, model::TintwellViewModel& model) {
  SettingsActions a;
  // The text is copied at once: a string_view owns no characters, and the test reads the address
  // only after the action has returned.
  a.saveAddressAndConnect = [&calls](std::string_view text) {
    calls.log.push_back("saveAddressAndConnect");
    calls.address = std::string(text);
  };
  a.forgetPrinter = [&calls, &model] {
    calls.log.push_back("forgetPrinter");
    model.forgetPrinter();
  };
  a.setCartridgeCosts = [&calls](InkPriceTable table) {
    calls.log.push_back("setCartridgeCosts");
    calls.costs = std::move(table);
  };
  a.setInitialSetupDate = [&calls](std::optional<Instant> d) {
    calls.log.push_back("setInitialSetupDate");
    calls.date = d;
  };
  a.setTemperatureUnit = [&calls](TemperatureUnit u) {
    calls.log.push_back("setTemperatureUnit");
    calls.unit = u;
  };
  a.clearHistory = [&calls, &model] {
    calls.log.push_back("clearHistory");
    model.clearHistory();
  };
  // Answers before it returns, with a default outcome and without opening the file. The paths in
  // the tests therefore need not exist, and the page's handling of the result has run by the time
  // the click is over.
  a.restoreBackup = [&calls](const std::filesystem::path& file, model::BackupRestoreDone done) {
    calls.log.push_back("restoreBackup");
    calls.restored = file;
    done(model::BackupRestoreOutcome{});
  };
  return a;
}

using Log = std::vector<std::string>;

// Lets a test hand the page a show event as the window system sends it.
class ProbedSettingsView : public SettingsView {
 public:
  using SettingsView::SettingsView;
  // A direct call, so the event reaches the handler with the flags the test has set on it.
  void deliver(QShowEvent& event) { showEvent(&event); }
};

// A test calls open() before it uses anything else; until then model, view and closes are null.
// The order of the members matters: they are destroyed last to first, so the spy goes before the
// page it watches, and the page before calls and the harness, to which its actions hold
// references.
class SettingsViewTest : public testing::Test {
 protected:
  // Seeds the store, then builds the model and the page and shows it.
  void open(const std::string& host, InkPriceTable costs = {{"UV-C", 20}, {"UV-M", 19.5}},
            std::optional<Instant> setupDate = std::nullopt, bool token = false) {
    // An empty host writes nothing, which leaves the store without an address. The prices and the
    // date are written in either case, even when empty.
    if (!host.empty()) h.store->saveHost(host);
    h.store->saveCartridgeCosts(costs);
    h.store->saveInitialSetupDate(setupDate);
    if (token) h.secrets.write({"token-1", ""});
    // The model is made only after the store is seeded, and the queue is drained after start(), so
    // the page is built on a model with no start-up work left waiting.
    model = &h.makeModel();
    model->start();
    h.queue.runUntilIdle();
    view = std::make_unique<ProbedSettingsView>(*model, h.clock, recording(calls, *model));
    closes = std::make_unique<QSignalSpy>(view.get(), &SettingsView::closeRequested);
    view->show();
  }

  template <class T>
  T* find(const QString& name) const {
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one. A wrong name is reported here with its text, and the caller still
    // gets null.
    auto* found = view->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  QLineEdit* field(const QString& name) const { return find<QLineEdit>(name); }
  QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
  QString summary(SettingsGroup g) const { return view->group(g)->summary(); }

  // As the user types: the old text selected and replaced (or deleted).
  void type(QLineEdit* into, const QString& text) {
    into->setFocus();
    into->selectAll();
    // With everything selected, one Backspace empties the field. An empty text then sends no
    // further keys, so type(field, {}) just clears it. Key events also make the line edit emit
    // textEdited, which setText() would not.
    if (!into->text().isEmpty()) QTest::keyClick(into, Qt::Key_Backspace);
    QTest::keyClicks(into, text);
  }

  // As a user clicks a button of the page: where it is drawn, once the layouts have placed
  // what the last change showed, with the page scrolled to it (the click goes through the
  // window).
  void press(QAbstractButton* b) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Only moves the page for a button inside the scrolled groups. For Save and Cancel, which
    // stand outside the scroll area, ensureWidgetVisible() does nothing.
    if (auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("settingsScroll"))) {
      scroll->ensureWidgetVisible(b);
    }
    QTest::mouseClick(b, Qt::LeftButton);
  }

  // Hiding and showing from code gives a show event that is not spontaneous. That is the kind on
  // which the page loads the stored values again; one from the window system leaves the edits
  // alone.
  void reopen() {
    view->hide();
    view->show();
  }

  // The confirmation on screen, its action button and its Cancel.
  QMessageBox* box() const { return view->confirmation(); }
  // Needs an open confirmation, as box() is used without a check. The button is found by its
  // object name, so the lookup does not depend on its label.
  QPushButton* boxButton(const char* name) const {
    return box()->findChild<QPushButton*>(QString::fromUtf8(name));
  }

  // reachable is derived from the phase, so the snapshot cannot contradict itself. rebuild() makes
  // the page read the new state before the caller checks it.
  void showSnapshot(LinkPhase phase, std::string message) {
    PrinterSnapshot snapshot;
    snapshot.link = phase;
    snapshot.reachable = phase == LinkPhase::reachable;
    snapshot.statusMessage = std::move(message);
    h.receive(snapshot);
    view->rebuild();
  }

  ModelHarness h;
  // Not owned; it points at the model the harness made in open().
  model::TintwellViewModel* model = nullptr;
  Calls calls;
  std::unique_ptr<ProbedSettingsView> view;
  std::unique_ptr<QSignalSpy> closes;
};

TEST_F(SettingsViewTest, OpensWithEightCollapsedGroupsAndTheirSummaries) {
  open("10.0.0.2");
  // The summaries follow from the defaults of open(): two stored prices give "2 of 10 priced", and
  // no setup date gives "Not set".
  const struct {
    SettingsGroup group;
    const char* title;
    const char* summary;
  } groups[] = {
      {SettingsGroup::printer, "Printer settings", "Address set"},
      {SettingsGroup::display, "Display", "Celsius (\u00b0C)"},
      {SettingsGroup::setupDate, "Initial setup", "Not set"},
      {SettingsGroup::inkCosts, "Ink cartridge costs", "2 of 10 priced"},
      {SettingsGroup::refill, "Cartridge refills", "Refill reset off"},
      {SettingsGroup::inkAlerts, "Ink Low alerts", "On"},
      {SettingsGroup::history, "History", "0 jobs \u00b7 0 cartridges \u00b7 0 alerts"},
      {SettingsGroup::backup, "Backup & restore", "Export or replace all lasting data"},
  };
  // Counting the sections in the widget tree catches a group that was added to the page but not to
  // this table.
  auto all = view->findChildren<DisclosureSection*>();
  ASSERT_EQ(all.size(), 8);
  for (const auto& g : groups) {
    auto* section = view->group(g.group);
    EXPECT_EQ(section->title(), QString::fromUtf8(g.title));
    EXPECT_EQ(section->summary(), QString::fromUtf8(g.summary)) << g.title;
    EXPECT_FALSE(section->isExpanded()) << g.title;
    // The page itself is on screen since open(), so the content can be invisible only because the
    // section hides it.
    EXPECT_FALSE(section->contentWidget()->isVisible()) << g.title;
  }
  // The stored values are in the fields.
  EXPECT_EQ(field(QStringLiteral("addressField"))->text(), "10.0.0.2");
  // A whole price is shown without decimals (20), any other with two (19.5 becomes 19.50), and a
  // key without a stored price has an empty field.
  EXPECT_EQ(field(QStringLiteral("costField-UV-C"))->text(), "20");
  EXPECT_EQ(field(QStringLiteral("costField-UV-M"))->text(), "19.50");
  EXPECT_EQ(field(QStringLiteral("costField-UV-Y"))->text(), "");
}

TEST_F(SettingsViewTest, SaveNeedsATypedOrAStoredAddress) {
  open("");
  auto* save = button(QStringLiteral("saveButton"));
  auto* address = field(QStringLiteral("addressField"));
  EXPECT_FALSE(save->isEnabled());
  // Blanks alone count as no address, for the button and the summary alike. Blanks around a real
  // address, as typed further down, do no harm.
  type(address, QStringLiteral("   "));
  EXPECT_FALSE(save->isEnabled());
  EXPECT_EQ(summary(SettingsGroup::printer), "No address set");
  type(address, QStringLiteral(" 10.0.0.7"));
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(summary(SettingsGroup::printer), "Address set");
}

// The counterpart of the test above: with a stored host, Save stays enabled on an empty field, so
// that deleting the address can be saved as well.
TEST_F(SettingsViewTest, SaveWithAStoredHostPassesAnEmptiedField) {
  open("10.0.0.2");
  auto* address = field(QStringLiteral("addressField"));
  type(address, QString());
  EXPECT_TRUE(button(QStringLiteral("saveButton"))->isEnabled());
  press(button(QStringLiteral("saveButton")));
  EXPECT_EQ(calls.address, "");
  EXPECT_EQ(closes->count(), 1);
}

TEST_F(SettingsViewTest, SaveHandsOverTheEditsInOrderAndCloses) {
  open("10.0.0.2");
  view->group(SettingsGroup::inkCosts)->setExpanded(true);
  type(field(QStringLiteral("addressField")), QStringLiteral(" 10.0.0.9 "));
  type(field(QStringLiteral("costField-UV-C")), QString());
  type(field(QStringLiteral("costField-UV-K")), QStringLiteral("$1,250"));
  type(field(QStringLiteral("costField-UV-Y")), QStringLiteral("inf"));
  press(button(QStringLiteral("chooseSetupDate")));
  press(button(QStringLiteral("saveButton")));

  // The order is part of the contract: address, then prices, then date. The temperature unit is
  // missing because its picker acts without Save.
  EXPECT_EQ(calls.log, (Log{"saveAddressAndConnect", "setCartridgeCosts", "setInitialSetupDate"}));
  // The page hands the address over as typed, with the blanks at both ends.
  EXPECT_EQ(calls.address, " 10.0.0.9 ");
  // The emptied UV-C and the "inf" for UV-Y drop out of the table, "$1,250" is read as 1250 in
  // spite of the sign and the comma, and the untouched UV-M is handed over again. The table is
  // thus the full set of prices and not a list of changes.
  EXPECT_EQ(calls.costs, (InkPriceTable{{"UV-M", 19.5}, {"UV-K", 1250}}));
  // Choosing a date starts from the harness clock's current day, cut back to its start.
  EXPECT_EQ(calls.date, startOfDay(h.clock.now()));
  EXPECT_EQ(closes->count(), 1);
}

TEST_F(SettingsViewTest, CancelAppliesNothingAndReopeningShowsTheStoredValues) {
  const auto stored = startOfLocalDay(LocalDate{2026, 2, 3});
  open("10.0.0.2", {{"UV-C", 20}}, stored);
  type(field(QStringLiteral("addressField")), QStringLiteral("10.9.9.9"));
  type(field(QStringLiteral("costField-UV-C")), QStringLiteral("5"));
  // Clears the date in the form only. The summary follows the form at once, while the store keeps
  // its date until Save.
  press(button(QStringLiteral("clearSetupDate")));
  EXPECT_EQ(summary(SettingsGroup::setupDate), "Not set");

  press(button(QStringLiteral("cancelButton")));
  EXPECT_EQ(closes->count(), 1);
  EXPECT_TRUE(calls.log.empty());

  // Cancel only asks to be closed and the page lives on, so the edits must be dropped when it is
  // shown the next time. The test hides and shows it in place of its owner.
  reopen();
  EXPECT_EQ(field(QStringLiteral("addressField"))->text(), "10.0.0.2");
  EXPECT_EQ(field(QStringLiteral("costField-UV-C"))->text(), "20");
  EXPECT_EQ(summary(SettingsGroup::setupDate), "3 Feb 2026 at 00:00:00");
  EXPECT_EQ(view->form().setupDate(), stored);
}

TEST_F(SettingsViewTest, ComingBackFromTheTaskbarKeepsTheEdits) {
  open("10.0.0.2");
  type(field(QStringLiteral("addressField")), QStringLiteral("10.9.9.9"));
  QShowEvent restored;
  // QEvent has no public setter for this flag, so the helper class of Qt Test sets it. A
  // spontaneous show event comes from the window system, as when a minimised window returns;
  // loading the stored values then would throw away what the user has typed.
  QSpontaneKeyEvent::setSpontaneous(&restored);
  view->deliver(restored);
  EXPECT_EQ(field(QStringLiteral("addressField"))->text(), "10.9.9.9");
  EXPECT_EQ(view->form().address(), "10.9.9.9");
}

TEST_F(SettingsViewTest, TypingAPriceUpdatesItsColumnAndTheSummaryAtOnce) {
  open("10.0.0.2");
  view->group(SettingsGroup::inkCosts)->setExpanded(true);
  // Empties every price, the two stored ones included, so that the counts below start from zero.
  for (const auto key : allInkCostKeys) {
    type(field(QStringLiteral("costField-") + QString::fromStdString(std::string(rawValue(key)))),
         {});
  }
  auto* perMl = find<QLabel>(QStringLiteral("perMilliliter-UV-C"));
  EXPECT_EQ(summary(SettingsGroup::inkCosts), "No prices set \u00b7 10 cartridges");
  // Without a price the column holds a single blank, not an empty text.
  EXPECT_EQ(perMl->text(), " ");
  type(field(QStringLiteral("costField-UV-C")), QStringLiteral("19.99"));
  EXPECT_EQ(perMl->text(), "$0.160/ml");
  EXPECT_EQ(summary(SettingsGroup::inkCosts), "1 of 10 priced");
  type(field(QStringLiteral("costField-UV-FW")), QStringLiteral("34.99"));
  // The divisor depends on the cartridge: 19.99 at 0.160 comes to about 125 ml, 34.99 at 0.121 to
  // about 289 ml. One volume for all of them would fail here.
  EXPECT_EQ(find<QLabel>(QStringLiteral("perMilliliter-UV-FW"))->text(), "$0.121/ml");
  // 0 is a price for the summary, but has no price per millilitre.
  type(field(QStringLiteral("costField-UV-C")), QStringLiteral("0"));
  EXPECT_EQ(perMl->text(), " ");
  EXPECT_EQ(summary(SettingsGroup::inkCosts), "2 of 10 priced");
  type(field(QStringLiteral("costField-UV-C")), QStringLiteral("abc"));
  // Text that is not a number is no price at all, unlike 0: the count falls from 2 to 1, and only
  // UV-FW is left.
  EXPECT_EQ(summary(SettingsGroup::inkCosts), "1 of 10 priced");
  // Typing changes the form and the labels, but calls no action before Save.
  EXPECT_TRUE(calls.log.empty());
}

TEST_F(SettingsViewTest, DisconnectIsOnlyOfferedWithSomethingToForget) {
  open("");
  auto* disconnect = button(QStringLiteral("disconnectButton"));
  EXPECT_FALSE(disconnect->isEnabled());
  type(field(QStringLiteral("addressField")), QStringLiteral("10.0.0.4"));
  // An address that is only typed, not saved, is already something to forget.
  EXPECT_TRUE(disconnect->isEnabled());
}

TEST_F(SettingsViewTest, AStoredPairingTokenAloneEnablesDisconnect) {
  // Neither a stored host nor typed text is there, so only the token can enable the button.
  open("", {}, std::nullopt, true);
  EXPECT_TRUE(button(QStringLiteral("disconnectButton"))->isEnabled());
}

TEST_F(SettingsViewTest, DisconnectAsksFirstAndEmptiesTheField) {
  open("10.0.0.2");
  view->group(SettingsGroup::printer)->setExpanded(true);
  press(button(QStringLiteral("disconnectButton")));
  // press() has returned with the box still open, so it is shown without blocking. A box run with
  // exec() would hold the test at the click until someone closed it.
  ASSERT_NE(box(), nullptr);
  EXPECT_EQ(box()->objectName(), "disconnectConfirmation");
  EXPECT_EQ(box()->text(), "Disconnect printer?");
  EXPECT_EQ(box()->informativeText(), "This clears the printer address and pairing token on " +
                                          thisComputerText() +
                                          ". History, Ink Supply, and other settings stay.");
  EXPECT_EQ(box()->windowModality(), Qt::WindowModal);
  EXPECT_EQ(boxButton("confirmButton")->text(), "Disconnect");
  EXPECT_EQ(box()->buttonRole(boxButton("confirmButton")), QMessageBox::DestructiveRole);
  // As the only button with the reject role, Cancel is also what Escape triggers in a QMessageBox.
  EXPECT_EQ(box()->buttonRole(boxButton("cancelButton")), QMessageBox::RejectRole);

  QTest::mouseClick(boxButton("cancelButton"), Qt::LeftButton);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(field(QStringLiteral("addressField"))->text(), "10.0.0.2");

  press(button(QStringLiteral("disconnectButton")));
  QTest::mouseClick(boxButton("confirmButton"), Qt::LeftButton);
  // Confirming calls forgetPrinter and nothing else; the empty field is no edit that would need a
  // Save.
  EXPECT_EQ(calls.log, (Log{"forgetPrinter"}));
  EXPECT_EQ(field(QStringLiteral("addressField"))->text(), "");
  EXPECT_EQ(view->form().address(), "");
}

TEST_F(SettingsViewTest, ClearAllResetsThePricesAndTheDateWithoutASave) {
  open("10.0.0.2", {{"UV-C", 3}}, startOfLocalDay(LocalDate{2026, 2, 3}));
  view->requestClearAll();
  ASSERT_NE(box(), nullptr);
  EXPECT_EQ(box()->text(), "Clear all data?");
  EXPECT_EQ(boxButton("confirmButton")->text(), "Clear all");
  QTest::mouseClick(boxButton("cancelButton"), Qt::LeftButton);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(field(QStringLiteral("costField-UV-C"))->text(), "3");

  view->requestClearAll();
  QTest::mouseClick(boxButton("confirmButton"), Qt::LeftButton);
  // The prices and the date change without setCartridgeCosts or setInitialSetupDate being called.
  // The page reads them back from the model, which is why recording() really clears it.
  EXPECT_EQ(calls.log, (Log{"clearHistory"}));
  for (const auto key : allInkCostKeys) {
    const QString raw = QString::fromStdString(std::string(rawValue(key)));
    EXPECT_EQ(field(QStringLiteral("costField-") + raw)->text(),
              QString::fromStdString(priceText(defaultInkPrices().at(std::string(rawValue(key))))));
  }
  // The loop takes its expected texts from defaultInkPrices() and priceText(). This literal pins
  // one of them without relying on either function.
  EXPECT_EQ(field(QStringLiteral("costField-UV-C"))->text(), "19.99");
  EXPECT_EQ(summary(SettingsGroup::setupDate), "Not set");
  EXPECT_EQ(summary(SettingsGroup::inkCosts), "10 of 10 priced");
}

TEST_F(SettingsViewTest, CancellingARestoreForgetsThePickedFile) {
  open("10.0.0.2");
  view->requestRestore("/backups/one.tintwellbackup");
  ASSERT_NE(box(), nullptr);
  EXPECT_EQ(box()->text(), "Restore backup?");
  EXPECT_EQ(boxButton("confirmButton")->text(), "Restore");
  // The picked file waits in the form until the question is answered. Both answers have to empty
  // it, or a later confirmation could act on an old choice.
  EXPECT_EQ(view->form().pendingRestore, std::filesystem::path("/backups/one.tintwellbackup"));
  QTest::mouseClick(boxButton("cancelButton"), Qt::LeftButton);
  EXPECT_FALSE(view->form().pendingRestore);
  EXPECT_TRUE(calls.log.empty());

  // Picking again asks again; Escape counts as Cancel.
  view->requestRestore("/backups/two.tintwellbackup");
  ASSERT_NE(box(), nullptr);
  QTest::keyClick(box(), Qt::Key_Escape);
  EXPECT_FALSE(view->form().pendingRestore);

  // A second pick while the first still waits replaces it.
  view->requestRestore("/backups/four.tintwellbackup");
  view->requestRestore("/backups/three.tintwellbackup");
  int shown = 0;
  // Only visible boxes are counted, since a closed box may still be a child of the page until it
  // is deleted.
  for (auto* other : view->findChildren<QMessageBox*>()) shown += other->isVisible() ? 1 : 0;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(view->form().pendingRestore, std::filesystem::path("/backups/three.tintwellbackup"));
  QTest::mouseClick(boxButton("confirmButton"), Qt::LeftButton);
  EXPECT_EQ(calls.log, (Log{"restoreBackup"}));
  // The path given to the action is that of the second pick, so the question on screen and the
  // waiting file belong together.
  EXPECT_EQ(calls.restored, std::filesystem::path("/backups/three.tintwellbackup"));
  EXPECT_FALSE(view->form().pendingRestore);
}

TEST_F(SettingsViewTest, TheUnitPickerActsAtOnceAndFollowsTheModel) {
  open("10.0.0.2");
  view->group(SettingsGroup::display)->setExpanded(true);
  auto* picker = find<SegmentedControl>(QStringLiteral("temperatureUnitPicker"));
  EXPECT_EQ(picker->segmentText(0), "Celsius (\u00b0C)");
  EXPECT_EQ(picker->segmentText(1), "Fahrenheit (\u00b0F)");
  EXPECT_EQ(picker->currentIndex(), 0);
  // Acts on the click itself; no Save follows in this test.
  press(picker->button(1));
  EXPECT_EQ(calls.log, (Log{"setTemperatureUnit"}));
  EXPECT_EQ(calls.unit, TemperatureUnit::fahrenheit);
  // A redraw from the model's value calls nothing.
  view->rebuild();
  // The recorded action leaves the model on its old unit, so the redraw meets a picker that
  // differs from the model. Even then the action must not be called a second time, or a redraw
  // would look like a choice of the user.
  EXPECT_EQ(calls.log.size(), 1U);
}

TEST_F(SettingsViewTest, ThePairingHintShowsOnlyWhileThePrinterWaitsForItsButton) {
  open("10.0.0.2");
  // The group has to be open: in a collapsed one the hint would be invisible in any phase, and the
  // checks for its absence would prove nothing.
  view->group(SettingsGroup::printer)->setExpanded(true);
  auto* hint = find<SymbolLabel>(QStringLiteral("pairingHint"));
  auto* status = find<QLabel>(QStringLiteral("statusMessage"));
  EXPECT_FALSE(hint->isVisible());
  showSnapshot(LinkPhase::pairing, "Waiting for the button");
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->systemImage(), "button.programmable");
  EXPECT_EQ(status->text(), "Waiting for the button");
  showSnapshot(LinkPhase::reachable, "");
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(status->text(), "");
}

TEST_F(SettingsViewTest, TheSetupDateIsAlwaysAStartOfDay) {
  open("10.0.0.2");
  view->group(SettingsGroup::setupDate)->setExpanded(true);
  // setupDateUnset and setupDateSet take turns: the one is on screen without a date, the other
  // with one.
  EXPECT_TRUE(find<QWidget>(QStringLiteral("setupDateUnset"))->isVisible());
  press(button(QStringLiteral("chooseSetupDate")));
  EXPECT_EQ(view->form().setupDate(), startOfDay(h.clock.now()));
  EXPECT_TRUE(find<QWidget>(QStringLiteral("setupDateSet"))->isVisible());

  // In zones with European summer time the clocks go back on this day, which makes it 25 hours
  // long. A start of day found by counting back 24 hours would miss midnight here.
  find<QDateEdit>(QStringLiteral("setupDatePicker"))->setDate(QDate(2025, 10, 26));
  EXPECT_EQ(view->form().setupDate(), startOfLocalDay(LocalDate{2025, 10, 26}));
  EXPECT_EQ(summary(SettingsGroup::setupDate), "26 Oct 2025 at 00:00:00");

  press(button(QStringLiteral("clearSetupDate")));
  EXPECT_FALSE(view->form().setupDate());
  EXPECT_TRUE(find<QWidget>(QStringLiteral("setupDateUnset"))->isVisible());
  EXPECT_EQ(summary(SettingsGroup::setupDate), "Not set");
}

// Save and Cancel stand in a bar of their own under the scrolling groups: whole and in sight
// at the default size, at the smallest and in between, however far the page is scrolled.
TEST_F(SettingsViewTest, SaveAndCancelStayInSightBelowTheScrollingGroupsAtEverySize) {
  open("10.0.0.2");
  for (auto g : {SettingsGroup::printer, SettingsGroup::inkCosts})
    view->group(g)->setExpanded(true);
  auto* scroll = find<QScrollArea>(QStringLiteral("settingsScroll"));
  auto* footer = find<QWidget>(QStringLiteral("settingsFooter"));
  // The bar must not be part of the scrolled content, or it would move away with it.
  EXPECT_FALSE(scroll->isAncestorOf(footer));
  for (const QSize size :
       {SettingsView::defaultSize, SettingsView::smallestSize, QSize(520, 480)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    view->resize(size);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A minimum size could refuse the resize, and everything below would then measure a different
    // window.
    ASSERT_EQ(view->size(), size);
    // The open groups are taller than the window: the page scrolls.
    QScrollBar* bar = scroll->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    for (const int position : {bar->minimum(), bar->maximum()}) {
      bar->setValue(position);
      for (auto* b :
           {button(QStringLiteral("cancelButton")), button(QStringLiteral("saveButton"))}) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_TRUE(b->isVisible());
        const QRect drawn(b->mapTo(view.get(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(view->rect().contains(drawn));
        // QRect::bottom() is the last row inside the rectangle, so a button may start there at the
        // earliest. The comparison holds while the scroll area's parent has its origin in the
        // page's top left corner, as geometry() is relative to the parent.
        EXPECT_GE(drawn.top(), scroll->geometry().bottom());
        // Not smaller than the size hint: a squeezed layout could keep the buttons in sight and
        // still cut off their text.
        EXPECT_GE(b->height(), b->sizeHint().height());
        EXPECT_GE(b->width(), b->sizeHint().width());
      }
    }
    // Save sits at the trailing edge, Cancel before it.
    const QRect save(button(QStringLiteral("saveButton"))->mapTo(view.get(), QPoint(0, 0)),
                     button(QStringLiteral("saveButton"))->size());
    // QRect::right() is left + width - 1, hence the extra 1: in a page 520 wide with a margin of
    // 24, the last column of the button is 495, and 520 - 495 = 25.
    EXPECT_LE(view->width() - save.right(), 24 + 1);
    EXPECT_LT(button(QStringLiteral("cancelButton"))->mapTo(view.get(), QPoint(0, 0)).x(),
              save.left());
  }
}

// Every push button of the page keeps 12 px between its text and its sides, and 4 px above
// and below, at the smallest window with every group open.
TEST_F(SettingsViewTest, PushButtonsKeepRoomAroundTheirText) {
  open("10.0.0.2", {{"UV-C", 20}}, startOfLocalDay(LocalDate{2026, 2, 3}), true);
  // Casting the index relies on the groups being numbered from 0 without gaps up to
  // settingsGroupCount.
  for (std::size_t i = 0; i < settingsGroupCount; ++i) {
    view->group(static_cast<SettingsGroup>(i))->setExpanded(true);
  }
  view->resize(SettingsView::smallestSize);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  int checked = 0;
  for (auto* b : view->findChildren<QPushButton*>()) {
    // isVisibleTo() asks whether the button would be seen if the page were, so one that is
    // scrolled out of view is still measured. Those a group hides for its present state are left
    // out.
    if (!b->isVisibleTo(view.get()) || b->text().isEmpty()) continue;
    SCOPED_TRACE(b->objectName().toStdString());
    const QFontMetrics metrics(b->font());
    const int text = metrics.horizontalAdvance(b->text());
    // The difference covers both sides together: a text 60 px wide needs a button of at least 84
    // px.
    EXPECT_GE(b->width() - text, 2 * 12) << b->width() << " for " << text;
    EXPECT_GE(b->height() - metrics.height(), 2 * 4) << b->height();
    ++checked;
  }
  // Disconnect, Choose/Clear, Reset, Sync, Import, Clear all, Backup, Restore, Cancel, Save.
  EXPECT_GE(checked, 10);
}

// The setup date's calendar in the dark look: its month bar in a raised grey rather than the
// selection blue, no red weekend, no green month arrows.
TEST_F(SettingsViewTest, TheSetupDateCalendarFollowsTheDarkLook) {
  open("10.0.0.2", {}, startOfLocalDay(LocalDate{2026, 2, 3}));
  view->group(SettingsGroup::setupDate)->setExpanded(true);
  QCalendarWidget* calendar = find<QDateEdit>(QStringLiteral("setupDatePicker"))->calendarWidget();
  ASSERT_NE(calendar, nullptr);
  // The calendar is a popup that has not been opened yet. Polishing applies the style now, without
  // which the formats and colours below might not be the final ones.
  calendar->ensurePolished();
  for (const auto day : {Qt::Monday, Qt::Saturday, Qt::Sunday}) {
    EXPECT_EQ(calendar->weekdayTextFormat(day).foreground().color(), Palette::primaryText()) << day;
  }
  calendar->resize(calendar->sizeHint());
  const QImage drawn = calendar->grab().toImage();
  // This is the name Qt itself gives the month bar. The assertion stops the test, should it
  // change, before the pointer is used.
  auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
  ASSERT_NE(bar, nullptr);
  // Two pixels in from the corner, to read the fill and not a border.
  const QPoint barCorner = bar->mapTo(calendar, QPoint(2, 2));
  // grab() gives device pixels, so the position is scaled by the pixel ratio.
  EXPECT_EQ(drawn.pixelColor(barCorner * drawn.devicePixelRatio()).rgb(),
            Palette::raisedFill().rgb());
  int red = 0;
  int green = 0;  // the icon theme's month arrows
  int stockBlue = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor c = drawn.pixelColor(x, y);
      // Counts a pixel only if one channel clearly stands out: (220, 40, 40) is red, while white
      // and greys, with all channels alike, are neither red nor green.
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
      if (c.green() > 120 && c.red() < 100 && c.blue() < 100) ++green;
      if (c == selectionHighlight()) ++stockBlue;
    }
  }
  EXPECT_EQ(red, 0);
  EXPECT_EQ(green, 0);
  // Only the chosen day is drawn in the selection colour, not the month bar above the grid.
  const QRect barArea(bar->mapTo(calendar, QPoint(0, 0)), bar->size());
  int blueInBar = 0;
  for (int y = barArea.top(); y <= barArea.bottom(); ++y) {
    for (int x = barArea.left(); x <= barArea.right(); ++x) {
      if (drawn.pixelColor(x, y) == selectionHighlight()) ++blueInBar;
    }
  }
  EXPECT_EQ(blueInBar, 0);
  // At most a twentieth of the picture: in one of 300 x 200 pixels fewer than 3000 may have the
  // selection colour, room for a single day but not for a row of them and a bar.
  EXPECT_LT(stockBlue, drawn.width() * drawn.height() / 20);
}

}  // namespace
}  // namespace tintwell::views::settings
