// The whole settings page on the model's own operations: only the file panels and the
// temporary folder are the test's.

#include <gtest/gtest.h>

#include "settings_groups_page.hpp"

namespace tintwell::views::settings {
namespace {

namespace fs = std::filesystem;
using test::Log;
using test::SettingsGroupsTest;

// Every action is the model's own; only the file panels and the temporary folder are the
// test's. "Restarting" builds a new store and model on the same folder, as the next launch.
class SettingsOnTheRealModel : public SettingsGroupsTest {
 protected:
  void openReal() {
    open([this](SettingsActions& a) {
      // The fixture has already created and started the model when it calls the script, so the
      // pointer is valid here.
      SettingsActions real = SettingsView::modelActions(*model);
      real.groups.pickLogArchives = std::move(a.groups.pickLogArchives);
      real.groups.pickBackupFile = std::move(a.groups.pickBackupFile);
      real.groups.pickBackupDestination = std::move(a.groups.pickBackupDestination);
      real.groups.temporaryDirectory = a.groups.temporaryDirectory;
      // This overwrites the old set, so the panels must have been moved out of it before.
      a = std::move(real);
    });
  }

  // The page was built on the model, so it is destroyed first, and the store is reopened only
  // after that. Whatever a test finds afterwards has come from the files on disk.
  void restartOnTheSameFolder() {
    view.reset();
    model = nullptr;
    h.reopenStore();
    openReal();
  }

  // Types through key events as a user would, because setting a line edit's text from code does
  // not emit its textEdited signal. The old text is selected and deleted first, so passing an
  // empty text clears the field.
  void type(const char* name, const QString& text) {
    auto* into = find<QLineEdit>(name);
    into->setFocus();
    into->selectAll();
    if (!into->text().isEmpty()) QTest::keyClick(into, Qt::Key_Backspace);
    QTest::keyClicks(into, text);
  }
  QString text(const char* name) const { return find<QLineEdit>(name)->text(); }

  // One job, one alarm and a cartridge on hand, so that the history has something to clear.
  void seedHistory() {
    // Writes straight into the store, so tests call this before the page is opened, and the model
    // finds the records when it starts. The times count back from the harness clock, not the real
    // one.
    CompletedJobRecord job;
    job.taskID = "T1";
    job.name = "Mug";
    job.status = "FINISHED";
    job.finishTime = h.clock.now() - std::chrono::hours(3);
    h.store->database().replaceCompletedJobs({job});
    h.store->database().replaceAlarms(
        {AlarmRecord::make(h.clock.now() - std::chrono::hours(2), "5027", "error", "Full")});
    h.store->saveCartridgeInventoryOnHand({{"UV-C", 2}});
  }

  // Opens the store's database file by its path, apart from the model's operations. Tests use it
  // to compare all rows and to plant triggers that make certain writes fail.
  model::test_support::RawDatabase database() const {
    return model::test_support::RawDatabase(h.store->database().path());
  }
};

TEST_F(SettingsOnTheRealModel, SaveStoresTheAddressPricesAndSetupDateForTheNextLaunch) {
  h.store->saveHost("10.0.0.2");
  h.store->saveCartridgeCosts({{"UV-C", 20}, {"UV-M", 19.5}});
  openReal();
  // The fixture expands only the refill, alert, history and backup groups. The fields used here
  // are in other groups, which have to be opened before they can take input.
  for (auto g : {SettingsGroup::printer, SettingsGroup::setupDate, SettingsGroup::inkCosts}) {
    view->group(g)->setExpanded(true);
  }
  type("addressField", QStringLiteral(" 10.0.0.9 "));
  type("costField-UV-C", QStringLiteral("25"));
  // Emptying the field removes the price, so the saved table below holds UV-C alone and not a UV-M
  // of 0.
  type("costField-UV-M", QString());
  // The picker is used only after this button has been clicked, as there is no setup date yet.
  click(button("chooseSetupDate"));
  find<QDateEdit>("setupDatePicker")->setDate(QDate(2026, 2, 3));
  click(button("saveButton"));

  // The picker gives a calendar day, and what is stored is the first instant of that day in local
  // time.
  const std::optional<Instant> setup = startOfLocalDay(LocalDate{2026, 2, 3});
  ASSERT_TRUE(setup);
  EXPECT_EQ(model->host(), "10.0.0.9");
  EXPECT_EQ(model->cartridgeCosts(), (InkPriceTable{{"UV-C", 25}}));
  EXPECT_EQ(model->initialSetupDate(), setup);

  // The same values are read again from a new store and model, which shows they were written and
  // not just held in memory.
  restartOnTheSameFolder();
  EXPECT_EQ(model->host(), "10.0.0.9");
  EXPECT_EQ(model->cartridgeCosts(), (InkPriceTable{{"UV-C", 25}}));
  EXPECT_EQ(model->initialSetupDate(), setup);
  EXPECT_EQ(text("addressField"), "10.0.0.9");
  EXPECT_EQ(text("costField-UV-C"), "25");
  EXPECT_EQ(text("costField-UV-M"), "");
  EXPECT_EQ(summary(SettingsGroup::setupDate), "3 Feb 2026 at 00:00:00");
  EXPECT_EQ(summary(SettingsGroup::inkCosts), "1 of 10 priced");
}

TEST_F(SettingsOnTheRealModel, ConfirmedDisconnectLeavesNoAddressAndNoToken) {
  h.store->saveHost("10.0.0.2");
  h.store->savePairingCredentials({"token-1", "pin-1"});
  openReal();
  ASSERT_TRUE(model->hasPairingToken());
  view->group(SettingsGroup::printer)->setExpanded(true);
  click(button("disconnectButton"));
  confirmDialog();

  EXPECT_EQ(model->host(), "");
  EXPECT_FALSE(model->hasPairingToken());
  EXPECT_EQ(h.store->loadHost(), "");
  EXPECT_EQ(h.store->loadPairingCredentials().pairingToken, "");
  // Two outcomes are accepted: no credentials held at all, or held ones with an empty token.
  EXPECT_FALSE(h.secrets.held().has_value() && !h.secrets.held()->pairingToken.empty());
  // The most recent session must have been told to forget the printer last, so the pairing is
  // dropped there as well as in the store.
  EXPECT_EQ(h.sessions.made.back()->commands.back(), "forget");
  EXPECT_EQ(text("addressField"), "");
  // The field is already empty before this redraw, while the group's header is read after it.
  settle();
  EXPECT_EQ(summary(SettingsGroup::printer), "No address set");

  restartOnTheSameFolder();
  EXPECT_EQ(model->host(), "");
  EXPECT_FALSE(model->hasPairingToken());
  EXPECT_TRUE(model->needsSetup());
  // With no address, host or token left there is nothing to forget, so the button is disabled.
  EXPECT_FALSE(button("disconnectButton")->isEnabled());
}

TEST_F(SettingsOnTheRealModel, TheTogglesActAtOnceAndCancelDoesNotUndoThem) {
  openReal();
  view->group(SettingsGroup::display)->setExpanded(true);
  click(find<QCheckBox>("allowRefillResetToggle"));
  click(find<QCheckBox>("hideNozzleChecksToggle"));
  // The second segment, at index 1, is Fahrenheit.
  click(find<SegmentedControl>("temperatureUnitPicker")->button(1));
  EXPECT_TRUE(model->allowCartridgeRefillReset());
  EXPECT_TRUE(model->hideNozzleChecksInJobs());
  EXPECT_EQ(model->temperatureUnit(), TemperatureUnit::fahrenheit);
  // The toggles reached the model without Save and without running its queue. Only the headers
  // need a redraw to show it.
  view->rebuild();
  EXPECT_EQ(summary(SettingsGroup::refill), "Refill reset enabled");
  EXPECT_EQ(summary(SettingsGroup::display), "Fahrenheit (\u00b0F)");

  click(button("cancelButton"));
  EXPECT_TRUE(model->allowCartridgeRefillReset());
  EXPECT_TRUE(model->hideNozzleChecksInJobs());
  EXPECT_EQ(model->temperatureUnit(), TemperatureUnit::fahrenheit);

  restartOnTheSameFolder();
  EXPECT_TRUE(model->allowCartridgeRefillReset());
  EXPECT_TRUE(model->hideNozzleChecksInJobs());
  EXPECT_EQ(model->temperatureUnit(), TemperatureUnit::fahrenheit);
  EXPECT_TRUE(find<QCheckBox>("allowRefillResetToggle")->isChecked());
  EXPECT_TRUE(find<QCheckBox>("hideNozzleChecksToggle")->isChecked());
  EXPECT_EQ(find<SegmentedControl>("temperatureUnitPicker")->currentIndex(), 1);
}

TEST_F(SettingsOnTheRealModel, ABackupWrittenByThePageRestoresThroughIt) {
  h.store->saveHost("10.0.0.2");
  h.store->saveCartridgeCosts({{"UV-C", 20}});
  seedHistory();
  openReal();
  const fs::path saved = temporary.path() / "chosen.tintwellbackup";
  // The panel answers as soon as it opens, so the export is finished when the click on the backup
  // button returns.
  savePanel.next.files = {saved};
  // A price typed but not saved goes into the model and the file.
  type("costField-UV-M", QStringLiteral("18"));
  click(button("backupButton"));
  ASSERT_EQ(line("backupStatusLine")->text(), "Backup saved.");
  ASSERT_TRUE(fs::exists(saved));
  // The export is first written to the temporary folder, and nothing may stay there once the
  // chosen file exists.
  EXPECT_TRUE(leftoverTemporaryFiles().empty());
  EXPECT_FALSE(line("backupErrorLine")->isVisibleTo(view.get()));
  const InkPriceTable exported{{"UV-C", 20}, {"UV-M", 18}};
  EXPECT_EQ(model->cartridgeCosts(), exported);
  // The file is decoded again, so the typed price is checked in the backup itself and not only in
  // the model.
  EXPECT_EQ(store::TintwellBackup::decode(test::readFile(saved)).cartridgeCosts, exported);

  // Afterwards the user changes things, and leaves an edit unsaved.
  model->saveAddressAndConnect("other.local");
  // These values differ from the ones in the backup, so the restore has something to bring back.
  // Without them the checks below would pass even if it did nothing.
  model->setCartridgeCosts({{"UV-C", 5}});
  model->clearHistory();
  settle();
  ASSERT_TRUE(model->completedJobs().empty());
  type("addressField", QStringLiteral("typed.example"));

  backupPanel.next.files = {saved};
  click(button("restoreButton"));
  confirmDialog();
  settle();
  EXPECT_EQ(line("backupStatusLine")->text(), "Backup restored.");
  EXPECT_FALSE(line("backupErrorLine")->isVisibleTo(view.get()));
  EXPECT_EQ(model->host(), "10.0.0.2");
  EXPECT_EQ(model->cartridgeCosts(), exported);
  ASSERT_EQ(model->completedJobs().size(), 1U);
  EXPECT_EQ(model->completedJobs()[0].taskID, "T1");
  EXPECT_EQ(model->alarmHistory().size(), 1U);
  // The fields show the restored values, the unsaved edit is gone.
  EXPECT_EQ(text("addressField"), "10.0.0.2");
  EXPECT_EQ(text("costField-UV-C"), "20");
  EXPECT_EQ(text("costField-UV-M"), "18");
  EXPECT_EQ(summary(SettingsGroup::history), "1 jobs \u00b7 0 cartridges \u00b7 1 alerts");
  EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(SettingsOnTheRealModel,
       TheExportWaitsInTheHistoryFolderAndGoesWhenTheWindowDoesWithThePanelOpen) {
  seedHistory();
  // The model's own place for the file, not the test's.
  open([this](SettingsActions& a) {
    SettingsActions real = SettingsView::modelActions(*model);
    // Only the save panel is carried over, because the test has to hold back its answer. The
    // temporary folder is left to the model.
    real.groups.pickBackupDestination = std::move(a.groups.pickBackupDestination);
    a = std::move(real);
  });
  // The history folder holds other files too, so the waiting export is recognised by the start of
  // its name.
  const auto waiting = [this] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(h.store->historyDirectory())) {
      if (entry.path().filename().string().starts_with("TintwellBackup-")) {
        found.push_back(entry.path());
      }
    }
    return found;
  };
  // Holding the answer stops the export halfway: the file is written, but no destination has been
  // chosen for it yet.
  savePanel.hold = true;
  click(button("backupButton"));
  ASSERT_EQ(savePanel.opened, 1);
  const std::vector<fs::path> files = waiting();
  ASSERT_EQ(files.size(), 1U);
  // The comparison is exact, so one permission bit for the group or for others would fail it. The
  // file is readable and writable by its owner alone.
  EXPECT_EQ(fs::status(files.front()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(leftoverTemporaryFiles().empty());

  // Quitting takes the window down while the panel is still open.
  view.reset();
  // The panel's callback was not called and is still held by the test, so the file must have been
  // removed as the page was destroyed.
  EXPECT_TRUE(waiting().empty());
}

TEST_F(SettingsOnTheRealModel, ACorruptBackupShowsTheRedLineAndChangesNothing) {
  h.store->saveHost("10.0.0.2");
  h.store->saveCartridgeCosts({{"UV-C", 20}});
  seedHistory();
  openReal();
  const fs::path corrupt = temporary.path() / "corrupt.tintwellbackup";
  // The text starts like a backup but breaks off inside the first job, so it cannot be parsed.
  test::writeFile(corrupt, "{ \"formatVersion\": 1, \"completedJobs\": [ {");
  // Taken after the page has opened, so rows written while the model started do not count as
  // changes made by the restore.
  const auto rowsBefore = database().allRows();
  const auto jobsBefore = model->completedJobs();
  type("addressField", QStringLiteral("typed.example"));

  backupPanel.next.files = {corrupt};
  click(button("restoreButton"));
  confirmDialog();
  settle();
  QLabel* error = line("backupErrorLine");
  EXPECT_TRUE(error->isVisibleTo(view.get()));
  EXPECT_FALSE(error->text().isEmpty());
  EXPECT_EQ(textColor(error), Palette::critical());
  EXPECT_FALSE(line("backupStatusLine")->isVisibleTo(view.get()));
  EXPECT_EQ(database().allRows(), rowsBefore);
  EXPECT_EQ(model->completedJobs(), jobsBefore);
  EXPECT_EQ(model->host(), "10.0.0.2");
  EXPECT_EQ(model->cartridgeCosts(), (InkPriceTable{{"UV-C", 20}}));
  // A failed restore keeps the unsaved edit, whereas a successful one replaces it with the
  // restored address.
  EXPECT_EQ(text("addressField"), "typed.example");
}

TEST_F(SettingsOnTheRealModel, ClearAllThatTheStoreRefusesKeepsEverythingThenClearsOnceItWorks) {
  h.store->saveCartridgeCosts({{"UV-C", 20}});
  h.store->saveAllowCartridgeRefillReset(true);
  seedHistory();
  openReal();
  ASSERT_TRUE(find<QCheckBox>("allowRefillResetToggle")->isChecked());
  // The store refuses to delete the alarms: the clear fails inside its one transaction.
  database().execute(
      "CREATE TRIGGER refuse BEFORE DELETE ON alarms BEGIN SELECT RAISE(ABORT, 'disk full'); "
      "END");
  // All rows are recorded once the trigger is in place, as the state to which the failed clear has
  // to return.
  const auto rowsBefore = database().allRows();
  const QString historyBefore = summary(SettingsGroup::history);
  ASSERT_EQ(historyBefore, "1 jobs \u00b7 0 cartridges \u00b7 1 alerts");

  click(button("clearAllButton"));
  confirmDialog();
  settle();
  QLabel* error = line("clearErrorLine");
  EXPECT_TRUE(error->isVisibleTo(view.get()));
  EXPECT_TRUE(error->text().contains("disk full")) << error->text().toStdString();
  EXPECT_EQ(textColor(error), Palette::critical());
  // The trigger stops only the delete on the alarms. Equal rows everywhere show that the rest of
  // the clear was undone with it, the jobs and the stock on hand included.
  EXPECT_EQ(database().allRows(), rowsBefore);
  EXPECT_EQ(model->completedJobs().size(), 1U);
  EXPECT_EQ(model->alarmHistory().size(), 1U);
  EXPECT_EQ(model->cartridgeInventoryOnHand(), (InkStockTable{{"UV-C", 2}}));
  EXPECT_EQ(model->cartridgeCosts(), (InkPriceTable{{"UV-C", 20}}));
  EXPECT_EQ(text("costField-UV-C"), "20");
  EXPECT_EQ(summary(SettingsGroup::history), historyBefore);
  EXPECT_TRUE(model->allowCartridgeRefillReset());
  EXPECT_TRUE(find<QCheckBox>("allowRefillResetToggle")->isChecked());

  database().execute("DROP TRIGGER refuse");
  // The second try runs on the same page without a restart, so the failure must not have left the
  // button or the model stuck.
  click(button("clearAllButton"));
  confirmDialog();
  settle();
  EXPECT_FALSE(line("clearErrorLine")->isVisibleTo(view.get()));
  EXPECT_TRUE(model->completedJobs().empty());
  EXPECT_TRUE(model->alarmHistory().empty());
  EXPECT_TRUE(model->cartridgeInventoryOnHand().empty());
  EXPECT_EQ(summary(SettingsGroup::history), "0 jobs \u00b7 0 cartridges \u00b7 0 alerts");
  // Once history and stock are gone and the prices are back at their defaults, there is nothing
  // left to clear and the button is disabled.
  EXPECT_FALSE(button("clearAllButton")->isEnabled());
  // Clearing puts the default price in place of the stored 20. It does not leave the field empty.
  EXPECT_EQ(text("costField-UV-C"), "19.99");
  // The settings that belong to the history follow on the page.
  EXPECT_FALSE(find<QCheckBox>("allowRefillResetToggle")->isChecked());
  EXPECT_EQ(summary(SettingsGroup::refill), "Refill reset off");

  restartOnTheSameFolder();
  EXPECT_TRUE(model->completedJobs().empty());
  EXPECT_TRUE(model->alarmHistory().empty());
  EXPECT_TRUE(model->cartridgeInventoryOnHand().empty());
}

TEST_F(SettingsOnTheRealModel, AWriteTheStoreRefusesShowsTheNotSavedLineUntilItGoesThrough) {
  openReal();
  QLabel* notSaved = line("historyNotSavedLine");
  EXPECT_FALSE(notSaved->isVisibleTo(view.get()));
  // The trigger refuses this one settings key only, so other settings can still be written while
  // the line is showing.
  database().execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'hideNozzleChecksInJobs' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");

  click(find<QCheckBox>("hideNozzleChecksToggle"));
  settle();
  EXPECT_TRUE(notSaved->isVisibleTo(view.get()));
  EXPECT_EQ(notSaved->text(),
            "History is not being saved: writing to the history database failed (disk full)");
  EXPECT_EQ(textColor(notSaved), Palette::critical());
  // It stands in the History group, above the group's blocks.
  EXPECT_TRUE(view->group(SettingsGroup::history)->isAncestorOf(notSaved));

  database().execute("DROP TRIGGER refuse");
  // This click is the next write of the same setting. Once it goes through, the line disappears
  // without a restart.
  click(find<QCheckBox>("hideNozzleChecksToggle"));
  settle();
  EXPECT_FALSE(notSaved->isVisibleTo(view.get()));
}

TEST_F(SettingsOnTheRealModel, ResettingSilencedAlertsPresentsALowItemAgainAtOnce) {
  // Cyan is at 0 on hand against an alert level of 2, with tracking already started, so only its
  // entry among the silenced alerts holds the pop-up back.
  h.store->saveInkSupplyAlertLevel(2);
  h.store->saveCartridgeInventoryOnHand({{"UV-C", 0}});
  h.store->saveInkSupplyTrackingStarted(true);
  // The second key names no stock item. It is missing from the text shown, yet the reset has to
  // remove it as well.
  h.store->saveDismissedInkSupplyAlerts({"UV-C", "no-such-stock"});
  openReal();
  PrinterSnapshot snapshot;
  snapshot.link = LinkPhase::reachable;
  snapshot.reachable = true;
  snapshot.cartridges = {test::installedCartridge("Cyan", 1)};
  h.session().emit(snapshot);
  settle();
  // The snapshot has been handled by now, so an empty list means that the alert was held back.
  // Without this check, its appearance after the reset would prove nothing.
  ASSERT_TRUE(model->presentedInkSupplyAlerts().empty()) << "silenced";
  EXPECT_EQ(line("silencedItems")->text(), "Silenced: Cyan");

  click(button("resetSilencedButton"));
  EXPECT_TRUE(model->dismissedInkSupplyAlerts().empty());
  EXPECT_TRUE(h.store->loadDismissedInkSupplyAlerts().empty());
  // Read before the queue runs or the page is redrawn: the model presents the alert during the
  // click itself. Only the line and the button wait for the redraw.
  ASSERT_EQ(model->presentedInkSupplyAlerts().size(), 1U);
  EXPECT_EQ(model->presentedInkSupplyAlerts()[0].id(), "UV-C");
  settle();
  EXPECT_EQ(line("silencedItems")->text(), "No items silenced.");
  EXPECT_FALSE(button("resetSilencedButton")->isEnabled());
}

TEST_F(SettingsOnTheRealModel, ASavedPriceEnablesClearAllAndTheDefaultBackDisablesIt) {
  // Save needs an address or a stored host, so without this host the clicks below would do
  // nothing. The host by itself does not enable Clear all, as the first check shows.
  h.store->saveHost("10.0.0.2");
  openReal();
  view->group(SettingsGroup::inkCosts)->setExpanded(true);
  ASSERT_EQ(text("costField-UV-C"), "19.99");
  EXPECT_FALSE(button("clearAllButton")->isEnabled());
  const struct {
    const char* price;
    double stored;
    bool enabled;
  } saves[] = {{"25", 25, true}, {"19.99", 19.99, false}};
  // The rows run in order on the same page. 25 differs from the default and gives Clear all
  // something to do, and saving 19.99 makes the table equal to the defaults again.
  for (const auto& save : saves) {
    SCOPED_TRACE(save.price);
    type("costField-UV-C", QString::fromUtf8(save.price));
    click(button("saveButton"));
    settle();
    EXPECT_EQ(model->cartridgeCosts().at("UV-C"), save.stored);
    EXPECT_EQ(button("clearAllButton")->isEnabled(), save.enabled);
  }
}

TEST_F(SettingsOnTheRealModel, ClearAllWhileASyncParsesCallsTheSyncOff) {
  // The log lies in a dated folder below the store's Studio logs folder and is written before the
  // page opens, so the sync has a file to read.
  test::writeFile(h.store->studioLogsDirectory() / "2024-05-01" / "main.log",
                  test::studioLogFixture());
  seedHistory();
  // The worker keeps its task until it is released, which leaves the sync running while the
  // history is cleared.
  h.worker.hold = true;
  openReal();
  click(button("syncStudioButton"));
  settle();
  // Exactly one task is waiting and the sync button is disabled, so the clear below really does
  // happen in the middle of a sync.
  ASSERT_EQ(h.worker.held.size(), 1U);
  ASSERT_FALSE(button("syncStudioButton")->isEnabled());

  click(button("clearAllButton"));
  confirmDialog();
  settle();
  // The buttons are usable again although the worker still holds its task. The page does not wait
  // for the cancelled sync to finish.
  EXPECT_EQ(button("syncStudioButton")->text(), "Sync Studio logs");
  EXPECT_TRUE(button("syncStudioButton")->isEnabled());
  EXPECT_TRUE(button("importArchiveButton")->isEnabled());

  // The log it was reading belonged to the history just cleared.
  h.worker.releaseOne();
  // The released task ends late, and this runs whatever it posted back. Its jobs must not be
  // merged into the cleared history, and no status line may appear for it.
  settle();
  EXPECT_TRUE(model->completedJobs().empty());
  EXPECT_FALSE(line("studioStatusLine")->isVisibleTo(view.get()));
  EXPECT_EQ(summary(SettingsGroup::history), "0 jobs \u00b7 0 cartridges \u00b7 0 alerts");
}

}  // namespace
}  // namespace tintwell::views::settings
