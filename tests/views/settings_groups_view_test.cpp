// The refill, alert, history and backup groups of the settings page, with the model
// operations recorded through the page's actions, and the platform's own file panels.

#include <gtest/gtest.h>

#include "settings_groups_page.hpp"
#include "store/database_error.hpp"
#include "studio_import/studio_log_import.hpp"
#include "support/archive_builder.hpp"

namespace tintwell::views::settings {
namespace {

namespace fs = std::filesystem;
using test::Log;
using test::SettingsGroupsTest;

// Two kinds of toggle are mixed here: the refill and nozzle toggles go through the page's actions
// and leave an entry in log, while the ink alert toggle changes the model directly and leaves
// none. That is why log still holds two entries at the end, and why a third would mean Cancel had
// called an action.
TEST_F(SettingsGroupsTest, TogglesActAtOnceAndCancelLeavesThemInForce) {
  open();
  click(find<QCheckBox>("allowRefillResetToggle"));
  click(find<QCheckBox>("hideNozzleChecksToggle"));
  // Comparing the whole log checks the order of the calls and also that nothing else was called.
  EXPECT_EQ(log, (Log{"setAllowCartridgeRefillReset on", "setHideNozzleChecksInJobs on"}));

  // The model's own operation: its state and the group's summary follow without a Save.
  EXPECT_EQ(summary(SettingsGroup::inkAlerts), "On");
  click(find<QCheckBox>("suppressInkLowAlertsToggle"));
  EXPECT_TRUE(model->suppressInkLowAlerts());
  view->rebuild();
  EXPECT_EQ(summary(SettingsGroup::inkAlerts), "Suppressed");
  EXPECT_TRUE(find<QCheckBox>("suppressInkLowAlertsToggle")->isChecked());

  click(button("cancelButton"));
  EXPECT_TRUE(model->suppressInkLowAlerts());
  EXPECT_EQ(log.size(), 2U) << "Cancel undid nothing and saved nothing";
}

TEST_F(SettingsGroupsTest, TogglesShowTheModelsValues) {
  // The values go into the store before open(), so the page has to pick them up when it is built.
  // The refill toggle is left unset to show that it starts unchecked.
  h.store->saveSuppressInkLowAlerts(true);
  h.store->saveHideNozzleChecksInJobs(true);
  open();
  EXPECT_TRUE(find<QCheckBox>("suppressInkLowAlertsToggle")->isChecked());
  EXPECT_TRUE(find<QCheckBox>("hideNozzleChecksToggle")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("allowRefillResetToggle")->isChecked());
}

TEST_F(SettingsGroupsTest, SilencedItemsLineAndItsReset) {
  // The store holds keys, while the page shows names: "UV-K" must come out as Black and "moist" as
  // Moisturizing Fluid, in the same order.
  h.store->saveDismissedInkSupplyAlerts({"UV-K", "moist"});
  h.store->saveInkSupplyAlertLevel(3);
  open();
  EXPECT_EQ(line("silencedItems")->text(), "Silenced: Black, Moisturizing Fluid");
  // The closing parenthesis is part of the match, so a level such as 30 could not pass for 3.
  EXPECT_TRUE(line("inkAlertsHelp")->text().contains("currently 3)"));
  ASSERT_TRUE(button("resetSilencedButton")->isEnabled());
  click(button("resetSilencedButton"));
  EXPECT_EQ(log, (Log{"resetDismissedInkSupplyAlerts"}));

  // The level set on the Ink Supply tab shows here at the next redraw.
  model->setInkSupplyAlertLevel(5);
  view->rebuild();
  EXPECT_TRUE(line("inkAlertsHelp")->text().contains("currently 5)"));
}

TEST_F(SettingsGroupsTest, NothingSilencedDisablesTheReset) {
  open();
  EXPECT_EQ(line("silencedItems")->text(), "No items silenced.");
  EXPECT_FALSE(button("resetSilencedButton")->isEnabled());
}

TEST_F(SettingsGroupsTest, SyncShowsItsProgressThenItsStatusLine) {
  // Exactly one log exists below the Studio folder, which is where the "1 log file" in the status
  // line comes from.
  test::writeFile(h.store->studioLogsDirectory() / "2024-05-01" / "main.log",
                  test::studioLogFixture());
  // A held worker keeps the job back until releaseOne(), so the in-progress state can be examined.
  // Without the hold the sync could be over before the labels are read.
  h.worker.hold = true;
  open();
  QPushButton* sync = button("syncStudioButton");
  QPushButton* import = button("importArchiveButton");
  EXPECT_EQ(sync->text(), "Sync Studio logs");
  // isVisibleTo() tells whether the line would show if the view were shown, so the answer does not
  // depend on the view being on screen.
  EXPECT_FALSE(line("studioStatusLine")->isVisibleTo(view.get()));

  click(sync);
  settle();
  EXPECT_EQ(sync->text(), "Syncing Studio\u2026");
  EXPECT_FALSE(sync->isEnabled());
  // A running sync blocks the import as well, but only the button that started the work changes
  // its text.
  EXPECT_FALSE(import->isEnabled());
  EXPECT_EQ(import->text(), "Import archive\u2026");

  h.worker.releaseOne();
  settle();
  EXPECT_EQ(sync->text(), "Sync Studio logs");
  EXPECT_TRUE(sync->isEnabled());
  EXPECT_TRUE(import->isEnabled());
  QLabel* status = line("studioStatusLine");
  EXPECT_TRUE(status->isVisibleTo(view.get()));
  EXPECT_TRUE(status->text().startsWith("Processed ")) << status->text().toStdString();
  EXPECT_TRUE(status->text().contains("from 1 log file (Studio folder)"));
  EXPECT_EQ(textColor(status), Palette::secondaryText());

  // Nothing changed since: "up to date", still grey.
  h.worker.hold = false;
  click(sync);
  settle();
  // The log file is the same as in the first run, so an ordinary sync finds nothing new to
  // process. The forced syncs of the failure test below avoid this outcome.
  EXPECT_TRUE(status->text().startsWith("Studio logs are up to date"));
  EXPECT_EQ(textColor(status), Palette::secondaryText());
}

// No log is written before open(), so the Studio folder does not exist when the sync looks for it.
TEST_F(SettingsGroupsTest, ASyncWithoutTheStudioFolderShowsRed) {
  open();
  click(button("syncStudioButton"));
  settle();
  QLabel* status = line("studioStatusLine");
  EXPECT_TRUE(status->text().startsWith("xTool Studio logs were not found"));
  EXPECT_EQ(textColor(status), Palette::critical());
}

// Each way a sync can fail leaves its own words; every one of them shows red, and the next
// run that works turns the line grey again.
TEST_F(SettingsGroupsTest, ASyncThatFailedShowsRedWhateverItsWords) {
  test::writeFile(h.store->studioLogsDirectory() / "2024-05-01" / "main.log",
                  test::studioLogFixture());
  // This local path hides the fixture's log of recorded actions for the rest of the test.
  const fs::path log = h.store->studioLogsDirectory() / "2024-05-01" / "main.log";
  // The first two rows throw exceptions whose own message must reach the status line, the file
  // error as path, colon and system text. The third throws an int, which a handler for
  // std::exception would not catch, so it needs the general sentence.
  const struct {
    const char* what;
    std::function<void()> fail;
    std::string text;
  } rows[] = {
      {"a file it may not read",
       [log] { throw LogFileReadError(log, std::make_error_code(std::errc::permission_denied)); },
       log.string() + ": Permission denied"},
      {"SQLite", [] { throw store::DatabaseError::stepFailed("database is locked"); },
       "database is locked"},
      {"something that is no exception", [] { throw 7; }, "The Studio logs could not be read."},
  };
  std::function<void()> failing;
  // The importer is installed once and holds failing by reference, so each row changes the
  // behaviour by assigning to that variable. When it is empty, the files are really parsed.
  h.importer = [&failing](const std::vector<fs::path>& files, std::stop_token) {
    if (failing) failing();
    return importStudioLogs(files);
  };
  open();
  QLabel* status = line("studioStatusLine");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    failing = row.fail;
    // Forced: every log is read again, so that each run reaches the parser.
    model->startStudioSync(true, true, Microseconds::zero());
    settle();
    EXPECT_TRUE(status->isVisibleTo(view.get()));
    EXPECT_EQ(status->text().toStdString(), row.text);
    EXPECT_EQ(textColor(status), Palette::critical());
  }
  // This last run is an ordinary sync, not a forced one. It must say "Processed" and not "up to
  // date", which shows that the failed runs did not mark the log as already read.
  failing = nullptr;
  click(button("syncStudioButton"));
  settle();
  EXPECT_TRUE(status->text().startsWith("Processed ")) << status->text().toStdString();
  EXPECT_EQ(textColor(status), Palette::secondaryText());
}

// The store stands on a folder of its own, as under --data-dir: the help names the Studio
// folder below it, the one the sync reads, not the one in the user's home.
TEST_F(SettingsGroupsTest, TheStudioHelpNamesTheFolderTheSyncReads) {
  open();
  const QString help = line("studioLogsHelp")->text();
  const fs::path read = model->studioLogsDirectory();
  EXPECT_EQ(read, h.folder.path() / "Library/Application Support/xTool Studio/logs");
  // The match starts at the temporary folder's own name, so a path in the user's home with the
  // same Library ending would fail. The closing code tag pins the end of the path.
  EXPECT_TRUE(help.contains(QString::fromStdString(h.folder.path().filename().string() +
                                                   "/Library/Application Support/xTool Studio/"
                                                   "logs</code>")))
      << help.toStdString();
  EXPECT_EQ(help, studioLogsHelpHtml(read));
}

TEST_F(SettingsGroupsTest, TwoArchivesGiveOneSummaryWhileTheWindowKeepsAnswering) {
  const fs::path one = temporary.path() / "one.gz";
  const fs::path two = temporary.path() / "two.gz";
  // Both archives hold the same log, yet the summary below must say 2 log files: the count goes by
  // file, not by distinct content.
  test::writeFile(one, test_support::asString(test_support::gzipMember(test::studioLogFixture())));
  test::writeFile(two, test_support::asString(test_support::gzipMember(test::studioLogFixture())));
  open();
  // A former sync status, to be replaced by the archive's summary.
  click(button("syncStudioButton"));
  settle();
  // A status must exist at this point, even one for a missing folder. Otherwise the later check
  // that the import removed it would pass without proving anything.
  ASSERT_TRUE(model->studioSyncStatus());

  logPanel.next.files = {one, two};
  // The hold starts only after the first sync has settled, so the import is the one job waiting in
  // the worker.
  h.worker.hold = true;
  click(button("importArchiveButton"));
  settle();
  EXPECT_EQ(logPanel.opened, 1);
  EXPECT_EQ(h.worker.held.size(), 1U) << "one import over both files";
  EXPECT_EQ(button("importArchiveButton")->text(), "Importing\u2026");
  EXPECT_FALSE(button("importArchiveButton")->isEnabled());
  EXPECT_FALSE(button("syncStudioButton")->isEnabled());

  // While the worker parses, the page still takes clicks.
  click(find<QCheckBox>("hideNozzleChecksToggle"));
  // The toggle's action is recorded while the import is still held, so the click did not wait for
  // the worker.
  EXPECT_EQ(log, (Log{"setHideNozzleChecksInJobs on"}));

  h.worker.releaseOne();
  settle();
  QLabel* status = line("studioStatusLine");
  EXPECT_TRUE(status->isVisibleTo(view.get()));
  EXPECT_TRUE(status->text().startsWith("Processed ")) << status->text().toStdString();
  EXPECT_TRUE(status->text().contains("from 2 log files (archive)"))
      << status->text().toStdString();
  // Two summaries joined into one text would still start with "Processed"; counting the word rules
  // that out.
  EXPECT_EQ(status->text().count(QStringLiteral("Processed")), 1);
  EXPECT_FALSE(line("studioErrorLine")->isVisibleTo(view.get()));
  // The sync status and the archive status replace each other: the import removes the former here,
  // and the next sync removes the latter below.
  EXPECT_FALSE(model->studioSyncStatus());
  EXPECT_EQ(button("importArchiveButton")->text(), "Import archive\u2026");
  EXPECT_TRUE(button("syncStudioButton")->isEnabled());
  EXPECT_FALSE(model->completedJobs().empty());

  // Syncing again empties the archive's lines first.
  h.worker.hold = false;
  click(button("syncStudioButton"));
  // There is no settle() before this check, so the archive status must be gone by the time the
  // click returns, not only once the result has been delivered.
  EXPECT_FALSE(model->studioArchiveImportStatus());
}

TEST_F(SettingsGroupsTest, ADamagedArchiveOrAFailedPanelShowsTheRedLine) {
  // A ZIP file whose directory is missing.
  const fs::path broken = temporary.path() / "broken.zip";
  // The ZIP signature is followed by 60 zero bytes, so the file begins like an archive but has no
  // directory to read. The count constructor is used because a plain literal would end at its
  // first zero byte.
  test::writeFile(broken, std::string("PK\x03\x04", 4) + std::string(60, '\0'));
  open();

  logPanel.next.files = {broken};
  click(button("importArchiveButton"));
  settle();
  QLabel* error = line("studioErrorLine");
  EXPECT_TRUE(error->isVisibleTo(view.get()));
  EXPECT_EQ(error->text(), "The log archive looks damaged.");
  EXPECT_EQ(textColor(error), Palette::critical());
  EXPECT_FALSE(line("studioStatusLine")->isVisibleTo(view.get()))
      << line("studioStatusLine")->text().toStdString();

  // Cancelling the panel changes nothing but the cleared error.
  logPanel.next = FilePick{};
  click(button("importArchiveButton"));
  settle();
  EXPECT_FALSE(error->isVisibleTo(view.get()));
  // The one job is the damaged archive's. A cancelled panel, and below it a panel that reports an
  // error, must not start another.
  EXPECT_EQ(h.worker.jobs, 1);

  logPanel.next.error = "The folder could not be read.";
  click(button("importArchiveButton"));
  settle();
  EXPECT_EQ(error->text(), "The folder could not be read.");
  EXPECT_EQ(h.worker.jobs, 1);
}

TEST_F(SettingsGroupsTest, ClearAllFollowsTheHistoryAndShowsItsFailureInRed) {
  // The callback changes the page's actions. Here clearing throws, so whatever the page shows
  // afterwards is its answer to a failed clear.
  open([](SettingsActions& a) {
    a.clearHistory = [] { throw store::DatabaseError::execFailed("disk I/O error"); };
  });
  QPushButton* clearAll = button("clearAllButton");
  EXPECT_FALSE(clearAll->isEnabled());
  // A single cartridge on hand is enough to enable Clear all; the button follows at the next
  // rebuild.
  model->setInventoryOnHand({{"UV-C", 2}});
  view->rebuild();
  ASSERT_TRUE(clearAll->isEnabled());

  const QString before = find<QLineEdit>("costField-UV-C")->text();
  click(clearAll);
  // The click only opens the question. The action that throws runs when the dialog is confirmed.
  ASSERT_NE(view->confirmation(), nullptr);
  EXPECT_EQ(view->confirmation()->text(), "Clear all data?");
  confirmDialog();
  QLabel* error = line("clearErrorLine");
  EXPECT_TRUE(error->isVisibleTo(view.get()));
  EXPECT_TRUE(error->text().contains("disk I/O error")) << error->text().toStdString();
  EXPECT_EQ(textColor(error), Palette::critical());
  // Nothing was cleared: the fields keep what the model holds.
  EXPECT_EQ(find<QLineEdit>("costField-UV-C")->text(), before);
  EXPECT_EQ(model->cartridgeInventoryOnHand().size(), 1U);
}

TEST_F(SettingsGroupsTest, BackupRoundTrip) {
  h.store->saveHost("10.0.0.2");
  h.store->saveCartridgeCosts({{"UV-C", 20}});
  // These helpers connect export and restore to the test's store, so a real backup file is written
  // and read, while log still records the calls.
  open([this](SettingsActions& a) {
    exportsFromStore(a);
    restoresIntoStore(a);
  });
  const fs::path saved = temporary.path() / "chosen.tintwellbackup";
  savePanel.next.files = {saved};

  // A price typed but not saved goes to the model before the file is written; the fields
  // left alone are not sent.
  auto* price = find<QLineEdit>("costField-UV-C");
  price->setFocus();
  // Selecting everything first makes the typed 25 replace the stored 20 instead of being added to
  // it. Key events also count as editing by the user, whereas setText() does not emit textEdited.
  price->selectAll();
  QTest::keyClicks(price, QStringLiteral("25"));
  click(button("backupButton"));
  // The order matters: the price has to reach the model before the export, or the backup would
  // still hold 20. There is no entry for the address, because that field was not touched.
  EXPECT_EQ(log, (Log{"setCartridgeCosts UV-C 25", "exportBackup"}));
  EXPECT_EQ(savePanel.opened, 1);
  // The proposed name is built from the test's clock, so it can be compared exactly. The rfind()
  // from position 0 in the next check is a test for a prefix.
  EXPECT_EQ(savePanel.proposedName, store::TintwellBackup::defaultFileName(h.clock.now()));
  EXPECT_EQ(savePanel.proposedName.rfind("Tintwell Backup 2026-", 0), 0U);

  ASSERT_TRUE(fs::exists(saved));
  // The mask leaves only the permission bits, which must be read and write for the owner and
  // nothing for group or others.
  EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Decoding is itself the check: it throws on a malformed file, and that would fail the test.
  const auto backup = store::TintwellBackup::decode(test::readFile(saved));
  EXPECT_TRUE(leftoverTemporaryFiles().empty());
  EXPECT_EQ(line("backupStatusLine")->text(), "Backup saved.");
  EXPECT_EQ(summary(SettingsGroup::backup), "Backup saved.");
  EXPECT_FALSE(line("backupErrorLine")->isVisibleTo(view.get()));

  // Restore: an unsaved edit gives way to what the model holds afterwards.
  auto* address = find<QLineEdit>("addressField");
  address->setFocus();
  address->selectAll();
  QTest::keyClicks(address, QStringLiteral("typed.example"));
  backupPanel.next.files = {saved};
  // The export's entries are removed so that the comparison below sees the restore alone.
  log.clear();
  click(button("restoreButton"));
  // At this point the restore has only been asked about, not confirmed, and "Backup saved." from
  // the export is already gone.
  EXPECT_TRUE(line("backupStatusLine")->isHidden()) << "Restore… empties the lines";
  ASSERT_NE(view->confirmation(), nullptr);
  EXPECT_EQ(view->confirmation()->text(), "Restore backup?");
  confirmDialog();
  EXPECT_EQ(log, (Log{"restoreBackup"}));
  EXPECT_EQ(line("backupStatusLine")->text(), "Backup restored.");
  EXPECT_EQ(summary(SettingsGroup::backup), "Backup restored.");
  // The typed address is neither kept nor sent: log holds only the restore, and both the field and
  // the form return to the model's host.
  EXPECT_EQ(address->text(), QString::fromStdString(model->host()));
  EXPECT_EQ(view->form().address(), model->host());
  EXPECT_EQ(h.store->loadHost(), "10.0.0.2");
}

TEST_F(SettingsGroupsTest, ACorruptBackupShowsTheRedLineAndChangesNothing) {
  h.store->saveHost("10.0.0.2");
  open([this](SettingsActions& a) { restoresIntoStore(a); });
  const fs::path corrupt = temporary.path() / "corrupt.tintwellbackup";
  // The JSON breaks off inside the first job, so decoding fails before there is anything to
  // restore.
  test::writeFile(corrupt, "{ \"formatVersion\": 1, \"completedJobs\": [ {");

  auto* address = find<QLineEdit>("addressField");
  address->setFocus();
  address->selectAll();
  QTest::keyClicks(address, QStringLiteral("typed.example"));
  backupPanel.next.files = {corrupt};
  click(button("restoreButton"));
  confirmDialog();

  std::string expected;
  // The expected text comes from decoding the same file here, so the test does not depend on the
  // parser's wording. The assertion after it makes sure that decoding did throw; otherwise an
  // empty error line would match an empty expectation.
  try {
    store::TintwellBackup::decode(test::readFile(corrupt));
  } catch (const std::exception& failure) {
    expected = failure.what();
  }
  ASSERT_FALSE(expected.empty());
  QLabel* error = line("backupErrorLine");
  EXPECT_TRUE(error->isVisibleTo(view.get()));
  EXPECT_EQ(error->text().toStdString(), expected);
  EXPECT_EQ(textColor(error), Palette::critical());
  EXPECT_FALSE(line("backupStatusLine")->isVisibleTo(view.get()));
  // The summary returns to its ordinary description; the failure is told only by the red line.
  EXPECT_EQ(summary(SettingsGroup::backup), "Export or replace all lasting data");
  // Unlike after a successful restore, the unsaved edit stays, since the model did not change
  // beneath it.
  EXPECT_EQ(address->text(), "typed.example");
  EXPECT_EQ(h.store->loadHost(), "10.0.0.2");
}

TEST_F(SettingsGroupsTest, ExportEndingsLeaveNoTemporaryFile) {
  struct Ending {
    const char* what;
    FilePick pick;
    const char* status;  // "" for none
    const char* error;   // "" for none
  };
  const Ending endings[] = {
      // Cancel is no failure: no line at all.
      {"cancelled", FilePick{}, "", ""},
      {"panel failed", FilePick{{}, std::string("The panel could not open.")}, "",
       "The panel could not open."},
  };
  open([this](SettingsActions& a) { exportsFromStore(a); });
  // Both endings run on the same page, one after the other, so the lines must be right after each
  // click and not only on a fresh page.
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.what);
    savePanel.next = ending.pick;
    click(button("backupButton"));
    QLabel* status = line("backupStatusLine");
    QLabel* error = line("backupErrorLine");
    EXPECT_EQ(status->isVisibleTo(view.get()), *ending.status != '\0');
    EXPECT_EQ(error->isVisibleTo(view.get()), *ending.error != '\0');
    if (*ending.error != '\0') {
      EXPECT_EQ(error->text(), ending.error);
    }
    // The export runs before the panel opens, so a temporary file may already exist when the panel
    // is cancelled or fails. Each of these endings has to remove it.
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
  }
}

TEST_F(SettingsGroupsTest, AFileThatCannotBeSavedShowsItsErrorAndGoes) {
  open([this](SettingsActions& a) { exportsFromStore(a); });
  // The parent folder does not exist, so the export itself succeeds and only saving to the chosen
  // place fails.
  savePanel.next.files = {temporary.path() / "missing-folder" / "backup.tintwellbackup"};
  click(button("backupButton"));
  QLabel* error = line("backupErrorLine");
  EXPECT_TRUE(error->isVisibleTo(view.get()));
  EXPECT_TRUE(error->text().startsWith("Could not write the backup file"))
      << error->text().toStdString();
  EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(SettingsGroupsTest, AFailedExportOpensNoPanelAndLeavesNoFile) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> exportBackup;
    const char* errorStart;
  } rows[] = {
      {"half a file, then the failure",
       [](const fs::path& file) {
         // The half-written file is left behind on purpose before the throw, so that the page has
         // something to remove.
         test::writeFile(file, "{");
         throw store::TintwellBackupError::writeFailed("disk full");
       },
       "Could not write the backup file (disk full)."},
      // No file to save: never an empty backup reported as saved.
      {"no file at all", [](const fs::path&) {}, "Could not open the backup file"},
  };
  // The action is installed once and reads row by reference, so advancing the loop selects the
  // next failure. Both rows and row are declared before open() because the page goes on using
  // them.
  std::size_t row = 0;
  open([&rows, &row](SettingsActions& a) {
    a.groups.exportBackup = [&rows, &row](const fs::path& file) { rows[row].exportBackup(file); };
  });
  for (; row < std::size(rows); ++row) {
    SCOPED_TRACE(rows[row].what);
    click(button("backupButton"));
    // The count stays at zero through both rows: a failed export is reported before the user is
    // asked where to save.
    EXPECT_EQ(savePanel.opened, 0);
    QLabel* error = line("backupErrorLine");
    EXPECT_TRUE(error->isVisibleTo(view.get()));
    EXPECT_TRUE(error->text().startsWith(rows[row].errorStart)) << error->text().toStdString();
    EXPECT_FALSE(line("backupStatusLine")->isVisibleTo(view.get()));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
  }
}

TEST_F(SettingsGroupsTest, CancellingTheRestoreDialogTouchesNothing) {
  h.store->saveHost("10.0.0.2");
  open([this](SettingsActions& a) { restoresIntoStore(a); });
  // This file is never created. The confirmation appears all the same, so the page asks before it
  // reads the chosen file.
  backupPanel.next.files = {temporary.path() / "any.tintwellbackup"};
  click(button("restoreButton"));
  ASSERT_NE(view->confirmation(), nullptr);
  // The button is looked up inside the dialog because the settings page has a cancelButton of its
  // own.
  click(view->confirmation()->findChild<QPushButton*>(QStringLiteral("cancelButton")));
  EXPECT_TRUE(log.empty());
  // Cancelling must also drop the pending restore, not just close the dialog.
  EXPECT_FALSE(view->form().pendingRestore);
  EXPECT_FALSE(line("backupStatusLine")->isVisibleTo(view.get()));
  EXPECT_FALSE(line("backupErrorLine")->isVisibleTo(view.get()));
}

// The platform's panels open window-modal without a nested event loop, and report once.
TEST(SettingsGroupsPanels, ThePlatformPanelsReportTheirOutcomeOnce) {
  QWidget owner;
  owner.show();
  std::vector<FilePick> picks;
  // All three panels report into the same list, so its size is the total number of reports so far.
  const auto record = [&picks](FilePick pick) { picks.push_back(std::move(pick)); };

  // The call returns while the panel is still open. With a nested event loop it would block here
  // until someone closed the dialog.
  openBackupSavePanel(&owner, "Tintwell Backup 2026-05-28.tintwellbackup", record);
  auto* save = owner.findChild<QFileDialog*>(QStringLiteral("backupSavePanel"));
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->isVisible());
  EXPECT_EQ(save->windowModality(), Qt::WindowModal);
  EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(save->defaultSuffix(), "tintwellbackup");
  EXPECT_TRUE(picks.empty()) << "nothing reported while it is open";
  save->reject();
  ASSERT_EQ(picks.size(), 1U);
  // No files and no error together mean cancelled, the same pick the page tests use for a
  // cancelled panel.
  EXPECT_TRUE(picks[0].files.empty());
  EXPECT_FALSE(picks[0].error);

  openLogArchivePanel(&owner, record);
  auto* logs = owner.findChild<QFileDialog*>(QStringLiteral("logArchivePanel"));
  ASSERT_NE(logs, nullptr);
  // Several archives may be chosen at once, as the import of two files needs; the backup panel
  // below accepts a single file.
  EXPECT_EQ(logs->fileMode(), QFileDialog::ExistingFiles);
  logs->reject();

  openBackupFilePanel(&owner, record);
  auto* backup = owner.findChild<QFileDialog*>(QStringLiteral("backupFilePanel"));
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(backup->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(backup->nameFilters(),
            (QStringList{QStringLiteral("Tintwell backup (*.tintwellbackup)"),
                         QStringLiteral("JSON (*.json)")}));
  backup->reject();
  // Three panels were rejected and three picks arrived, so none reported twice, for example once
  // on rejection and again on closing.
  EXPECT_EQ(picks.size(), 3U);
}

}  // namespace
}  // namespace tintwell::views::settings
