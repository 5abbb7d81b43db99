// The refill, alert, history and backup groups of the settings page, offscreen, against a real
// model on a temporary store. Some tests record the model operations through the page's
// actions; the last ones run the whole page on the model's own operations. The file panels
// are replaced by scripted ones.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "base/local_date.hpp"
#include "ink_supply_fixtures.hpp"
#include "model/database_error.hpp"
#include "model/tintwell_backup.hpp"
#include "model/view_model_test_support.hpp"
#include "settings_groups_fixtures.hpp"
#include "views/kit/disclosure_section.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/segmented_control.hpp"
#include "views/settings/backup_section.hpp"
#include "views/settings/history_section.hpp"
#include "views/settings/settings_view.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::settings {
namespace {

namespace fs = std::filesystem;
using model::test_support::ModelHarness;
using model::test_support::TemporaryFolder;
using Log = std::vector<std::string>;

// A file panel that answers with what the test put in `next`, once per opening.
struct ScriptedPanel {
  FilePick next;
  int opened = 0;
  std::string proposedName;
  // Holds the answer back until the test calls `answer()`.
  bool hold = false;
  std::function<void(FilePick)> waiting;

  OpenPanel open() {
    return [this](QWidget*, std::function<void(FilePick)> done) { deliver(std::move(done)); };
  }
  SavePanel save() {
    return [this](QWidget*, const std::string& name, std::function<void(FilePick)> done) {
      proposedName = name;
      deliver(std::move(done));
    };
  }
  void deliver(std::function<void(FilePick)> done) {
    ++opened;
    if (hold) {
      waiting = std::move(done);
      return;
    }
    done(next);
  }
};

class SettingsGroupsTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(temporary.path() / "tmp"); }

  // Builds the model on what the test stored, then the page with the model's own operations,
  // the recorded ones of `script`, and the scripted panels.
  void open(std::function<void(SettingsActions&)> script = {}) {
    model = &h.makeModel();
    model->start();
    h.queue.runUntilIdle();
    SettingsActions actions = SettingsView::modelActions(*model);
    actions.saveAddressAndConnect = [this](std::string_view a) {
      log.push_back("saveAddressAndConnect " + std::string(a));
    };
    actions.setCartridgeCosts = [this](const InkPriceTable& costs) {
      const auto c = costs.find("UV-C");
      log.push_back("setCartridgeCosts UV-C " +
                    (c == costs.end() ? std::string("none") : priceText(c->second)));
    };
    actions.setInitialSetupDate = [this](std::optional<Instant>) {
      log.push_back("setInitialSetupDate");
    };
    auto& g = actions.groups;
    g.setAllowCartridgeRefillReset = [this](bool on) {
      record("setAllowCartridgeRefillReset", on);
    };
    g.setHideNozzleChecksInJobs = [this](bool on) { record("setHideNozzleChecksInJobs", on); };
    g.resetDismissedInkSupplyAlerts = [this] { log.push_back("resetDismissedInkSupplyAlerts"); };
    g.pickLogArchives = logPanel.open();
    g.pickBackupFile = backupPanel.open();
    g.pickBackupDestination = savePanel.save();
    g.temporaryDirectory = temporary.path() / "tmp";
    if (script) script(actions);
    view = std::make_unique<SettingsView>(*model, h.clock, std::move(actions));
    view->resize(560, 900);
    view->show();
    for (auto* g2 : {view->group(SettingsGroup::refill), view->group(SettingsGroup::inkAlerts),
                     view->group(SettingsGroup::history), view->group(SettingsGroup::backup)}) {
      g2->setExpanded(true);
    }
  }

  void record(const char* what, bool on) {
    log.push_back(std::string(what) + (on ? " on" : " off"));
  }

  template <class T>
  T* find(const char* name) const {
    auto* found = view->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QPushButton* button(const char* name) const { return find<QPushButton>(name); }
  QLabel* line(const char* name) const { return find<QLabel>(name); }
  // As a user clicks: where the button is drawn, once the layouts have placed what the last
  // change showed, with the page scrolled to it (the click goes through the window).
  void reveal(QWidget* w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (auto* scroll = w->window()->findChild<QScrollArea*>(QStringLiteral("settingsScroll"))) {
      scroll->ensureWidgetVisible(w);
    }
  }
  void click(QAbstractButton* b) {
    reveal(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // On the box itself: the checkbox's row is wider than what takes a click.
  void click(QCheckBox* b) {
    reveal(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  QString summary(SettingsGroup g) const { return view->group(g)->summary(); }
  // Runs what the model posted to its main queue, then draws once, as the window's bridge does.
  void settle() {
    h.queue.runUntilIdle();
    view->rebuild();
  }
  QColor textColor(QLabel* label) const { return label->palette().color(QPalette::WindowText); }

  void confirmDialog() {
    ASSERT_NE(view->confirmation(), nullptr);
    click(view->confirmation()->findChild<QPushButton*>(QStringLiteral("confirmButton")));
  }

  std::vector<fs::path> leftoverTemporaryFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(temporary.path() / "tmp")) {
      files.push_back(entry.path());
    }
    return files;
  }

  // A real backup of what the store holds, as the model's export writes it.
  void exportsFromStore(SettingsActions& a) {
    a.groups.exportBackup = [this](const fs::path& file) {
      log.push_back("exportBackup");
      h.store->exportBackup(file, h.clock.now());
    };
  }
  // Reads, checks and stores the backup; a file that is no backup throws its error.
  void restoresIntoStore(SettingsActions& a) {
    a.restoreBackup = [this](const fs::path& file) {
      log.push_back("restoreBackup");
      h.store->applyBackup(model::TintwellBackup::decode(model::TintwellBackup::readFile(file)));
    };
  }

  ModelHarness h;
  TemporaryFolder temporary;
  model::TintwellViewModel* model = nullptr;
  std::unique_ptr<SettingsView> view;
  Log log;
  ScriptedPanel logPanel;
  ScriptedPanel backupPanel;
  ScriptedPanel savePanel;
};

TEST_F(SettingsGroupsTest, TogglesActAtOnceAndCancelLeavesThemInForce) {
  open();
  click(find<QCheckBox>("allowRefillResetToggle"));
  click(find<QCheckBox>("hideNozzleChecksToggle"));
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
  h.store->saveSuppressInkLowAlerts(true);
  h.store->saveHideNozzleChecksInJobs(true);
  open();
  EXPECT_TRUE(find<QCheckBox>("suppressInkLowAlertsToggle")->isChecked());
  EXPECT_TRUE(find<QCheckBox>("hideNozzleChecksToggle")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("allowRefillResetToggle")->isChecked());
}

TEST_F(SettingsGroupsTest, SilencedItemsLineAndItsReset) {
  h.store->saveDismissedInkSupplyAlerts({"UV-K", "moist"});
  h.store->saveInkSupplyAlertLevel(3);
  open();
  EXPECT_EQ(line("silencedItems")->text(), "Silenced: Black, Moisturizing Fluid");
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
  test::writeFile(h.store->studioLogsDirectory() / "2024-05-01" / "main.log",
                  test::studioLogFixture());
  h.worker.hold = true;
  open();
  QPushButton* sync = button("syncStudioButton");
  QPushButton* import = button("importArchiveButton");
  EXPECT_EQ(sync->text(), "Sync Studio logs");
  EXPECT_FALSE(line("studioStatusLine")->isVisibleTo(view.get()));

  click(sync);
  settle();
  EXPECT_EQ(sync->text(), "Syncing Studio\u2026");
  EXPECT_FALSE(sync->isEnabled());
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
  EXPECT_TRUE(status->text().startsWith("Studio logs are up to date"));
  EXPECT_EQ(textColor(status), Palette::secondaryText());
}

TEST_F(SettingsGroupsTest, ASyncWithoutTheStudioFolderShowsRed) {
  open();
  click(button("syncStudioButton"));
  settle();
  QLabel* status = line("studioStatusLine");
  EXPECT_TRUE(status->text().startsWith("xTool Studio logs were not found"));
  EXPECT_EQ(textColor(status), Palette::critical());
}

TEST_F(SettingsGroupsTest, TwoArchivesGiveOneSummaryWhileTheWindowKeepsAnswering) {
  const fs::path one = temporary.path() / "one.gz";
  const fs::path two = temporary.path() / "two.gz";
  test::writeFile(one, test::gzipOf(test::studioLogFixture()));
  test::writeFile(two, test::gzipOf(test::studioLogFixture()));
  open();
  // A former sync status, to be replaced by the archive's summary.
  click(button("syncStudioButton"));
  settle();
  ASSERT_TRUE(model->studioSyncStatus());

  logPanel.next.files = {one, two};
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
  EXPECT_EQ(log, (Log{"setHideNozzleChecksInJobs on"}));

  h.worker.releaseOne();
  settle();
  QLabel* status = line("studioStatusLine");
  EXPECT_TRUE(status->isVisibleTo(view.get()));
  EXPECT_TRUE(status->text().startsWith("Processed ")) << status->text().toStdString();
  EXPECT_TRUE(status->text().contains("from 2 log files (archive)"))
      << status->text().toStdString();
  EXPECT_EQ(status->text().count(QStringLiteral("Processed")), 1);
  EXPECT_FALSE(line("studioErrorLine")->isVisibleTo(view.get()));
  EXPECT_FALSE(model->studioSyncStatus());
  EXPECT_EQ(button("importArchiveButton")->text(), "Import archive\u2026");
  EXPECT_TRUE(button("syncStudioButton")->isEnabled());
  EXPECT_FALSE(model->completedJobs().empty());

  // Syncing again empties the archive's lines first.
  h.worker.hold = false;
  click(button("syncStudioButton"));
  EXPECT_FALSE(model->studioArchiveImportStatus());
}

TEST_F(SettingsGroupsTest, ADamagedArchiveOrAFailedPanelShowsTheRedLine) {
  // A ZIP file whose directory is missing.
  const fs::path broken = temporary.path() / "broken.zip";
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
  EXPECT_EQ(h.worker.jobs, 1);

  logPanel.next.error = "The folder could not be read.";
  click(button("importArchiveButton"));
  settle();
  EXPECT_EQ(error->text(), "The folder could not be read.");
  EXPECT_EQ(h.worker.jobs, 1);
}

TEST_F(SettingsGroupsTest, ClearAllFollowsTheHistoryAndShowsItsFailureInRed) {
  open([](SettingsActions& a) {
    a.clearHistory = [] { throw model::DatabaseError::execFailed("disk I/O error"); };
  });
  QPushButton* clearAll = button("clearAllButton");
  EXPECT_FALSE(clearAll->isEnabled());
  model->setInventoryOnHand({{"UV-C", 2}});
  view->rebuild();
  ASSERT_TRUE(clearAll->isEnabled());

  const QString before = find<QLineEdit>("costField-UV-C")->text();
  click(clearAll);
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
  open([this](SettingsActions& a) {
    exportsFromStore(a);
    restoresIntoStore(a);
  });
  const fs::path saved = temporary.path() / "chosen.tintwellbackup";
  savePanel.next.files = {saved};

  // A price typed but not saved goes to the model before the file is written.
  auto* price = find<QLineEdit>("costField-UV-C");
  price->setFocus();
  price->selectAll();
  QTest::keyClicks(price, QStringLiteral("25"));
  click(button("backupButton"));
  EXPECT_EQ(log, (Log{"saveAddressAndConnect 10.0.0.2", "setCartridgeCosts UV-C 25",
                      "setInitialSetupDate", "exportBackup"}));
  EXPECT_EQ(savePanel.opened, 1);
  EXPECT_EQ(savePanel.proposedName, model::TintwellBackup::defaultFileName(h.clock.now()));
  EXPECT_EQ(savePanel.proposedName.rfind("Tintwell Backup 2026-", 0), 0U);

  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const auto backup = model::TintwellBackup::decode(test::readFile(saved));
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
  log.clear();
  click(button("restoreButton"));
  EXPECT_TRUE(line("backupStatusLine")->isHidden()) << "Restore… empties the lines";
  ASSERT_NE(view->confirmation(), nullptr);
  EXPECT_EQ(view->confirmation()->text(), "Restore backup?");
  confirmDialog();
  EXPECT_EQ(log, (Log{"restoreBackup"}));
  EXPECT_EQ(line("backupStatusLine")->text(), "Backup restored.");
  EXPECT_EQ(summary(SettingsGroup::backup), "Backup restored.");
  EXPECT_EQ(address->text(), QString::fromStdString(model->host()));
  EXPECT_EQ(view->form().address, model->host());
  EXPECT_EQ(h.store->loadHost(), "10.0.0.2");
}

TEST_F(SettingsGroupsTest, ACorruptBackupShowsTheRedLineAndChangesNothing) {
  h.store->saveHost("10.0.0.2");
  open([this](SettingsActions& a) { restoresIntoStore(a); });
  const fs::path corrupt = temporary.path() / "corrupt.tintwellbackup";
  test::writeFile(corrupt, "{ \"formatVersion\": 1, \"completedJobs\": [ {");

  auto* address = find<QLineEdit>("addressField");
  address->setFocus();
  address->selectAll();
  QTest::keyClicks(address, QStringLiteral("typed.example"));
  backupPanel.next.files = {corrupt};
  click(button("restoreButton"));
  confirmDialog();

  std::string expected;
  try {
    model::TintwellBackup::decode(test::readFile(corrupt));
  } catch (const std::exception& failure) {
    expected = failure.what();
  }
  ASSERT_FALSE(expected.empty());
  QLabel* error = line("backupErrorLine");
  EXPECT_TRUE(error->isVisibleTo(view.get()));
  EXPECT_EQ(error->text().toStdString(), expected);
  EXPECT_EQ(textColor(error), Palette::critical());
  EXPECT_FALSE(line("backupStatusLine")->isVisibleTo(view.get()));
  EXPECT_EQ(summary(SettingsGroup::backup), "Export or replace all lasting data");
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
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
  }
}

TEST_F(SettingsGroupsTest, AFileThatCannotBeSavedShowsItsErrorAndGoes) {
  open([this](SettingsActions& a) { exportsFromStore(a); });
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
         test::writeFile(file, "{");
         throw model::TintwellBackupError::writeFailed("disk full");
       },
       "Could not write the backup file (disk full)."},
      // No file to save: never an empty backup reported as saved.
      {"no file at all", [](const fs::path&) {}, "Could not open the backup file"},
  };
  std::size_t row = 0;
  open([&rows, &row](SettingsActions& a) {
    a.groups.exportBackup = [&rows, &row](const fs::path& file) { rows[row].exportBackup(file); };
  });
  for (; row < std::size(rows); ++row) {
    SCOPED_TRACE(rows[row].what);
    click(button("backupButton"));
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
  backupPanel.next.files = {temporary.path() / "any.tintwellbackup"};
  click(button("restoreButton"));
  ASSERT_NE(view->confirmation(), nullptr);
  click(view->confirmation()->findChild<QPushButton*>(QStringLiteral("cancelButton")));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(view->form().pendingRestore);
  EXPECT_FALSE(line("backupStatusLine")->isVisibleTo(view.get()));
  EXPECT_FALSE(line("backupErrorLine")->isVisibleTo(view.get()));
}

// --- The whole page on the model's own operations ------------------------------------------

// Every action is the model's own; only the file panels and the temporary folder are the
// test's. "Restarting" builds a new store and model on the same folder, as the next launch.
class SettingsOnTheRealModel : public SettingsGroupsTest {
 protected:
  void openReal() {
    open([this](SettingsActions& a) {
      SettingsActions real = SettingsView::modelActions(*model);
      real.groups.pickLogArchives = std::move(a.groups.pickLogArchives);
      real.groups.pickBackupFile = std::move(a.groups.pickBackupFile);
      real.groups.pickBackupDestination = std::move(a.groups.pickBackupDestination);
      real.groups.temporaryDirectory = a.groups.temporaryDirectory;
      a = std::move(real);
    });
  }

  void restartOnTheSameFolder() {
    view.reset();
    h.model.reset();
    model = nullptr;
    h.store = std::make_unique<model::SettingsStore>(
        h.defaults, h.secrets, model::StorageLocations::below(h.folder.path()));
    openReal();
  }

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

  model::test_support::RawDatabase database() const {
    return model::test_support::RawDatabase(h.store->database().path());
  }
};

TEST_F(SettingsOnTheRealModel, SaveStoresTheAddressPricesAndSetupDateForTheNextLaunch) {
  h.store->saveHost("10.0.0.2");
  h.store->saveCartridgeCosts({{"UV-C", 20}, {"UV-M", 19.5}});
  openReal();
  for (auto g : {SettingsGroup::printer, SettingsGroup::setupDate, SettingsGroup::inkCosts}) {
    view->group(g)->setExpanded(true);
  }
  type("addressField", QStringLiteral(" 10.0.0.9 "));
  type("costField-UV-C", QStringLiteral("25"));
  type("costField-UV-M", QString());
  click(button("chooseSetupDate"));
  find<QDateEdit>("setupDatePicker")->setDate(QDate(2026, 2, 3));
  click(button("saveButton"));

  const std::optional<Instant> setup = startOfLocalDay(LocalDate{2026, 2, 3});
  ASSERT_TRUE(setup);
  EXPECT_EQ(model->host(), "10.0.0.9");
  EXPECT_EQ(model->cartridgeCosts(), (InkPriceTable{{"UV-C", 25}}));
  EXPECT_EQ(model->initialSetupDate(), setup);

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
  EXPECT_FALSE(h.secrets.held().has_value() && !h.secrets.held()->pairingToken.empty());
  EXPECT_EQ(h.sessions.made.back()->commands.back(), "forget");
  EXPECT_EQ(text("addressField"), "");
  settle();
  EXPECT_EQ(summary(SettingsGroup::printer), "No address set");

  restartOnTheSameFolder();
  EXPECT_EQ(model->host(), "");
  EXPECT_FALSE(model->hasPairingToken());
  EXPECT_TRUE(model->needsSetup());
  EXPECT_FALSE(button("disconnectButton")->isEnabled());
}

TEST_F(SettingsOnTheRealModel, TheTogglesActAtOnceAndCancelDoesNotUndoThem) {
  openReal();
  view->group(SettingsGroup::display)->setExpanded(true);
  click(find<QCheckBox>("allowRefillResetToggle"));
  click(find<QCheckBox>("hideNozzleChecksToggle"));
  click(find<SegmentedControl>("temperatureUnitPicker")->button(1));
  EXPECT_TRUE(model->allowCartridgeRefillReset());
  EXPECT_TRUE(model->hideNozzleChecksInJobs());
  EXPECT_EQ(model->temperatureUnit(), TemperatureUnit::fahrenheit);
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
  savePanel.next.files = {saved};
  // A price typed but not saved goes into the model and the file.
  type("costField-UV-M", QStringLiteral("18"));
  click(button("backupButton"));
  ASSERT_EQ(line("backupStatusLine")->text(), "Backup saved.");
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_TRUE(leftoverTemporaryFiles().empty());
  EXPECT_FALSE(line("backupErrorLine")->isVisibleTo(view.get()));
  const InkPriceTable exported{{"UV-C", 20}, {"UV-M", 18}};
  EXPECT_EQ(model->cartridgeCosts(), exported);
  EXPECT_EQ(model::TintwellBackup::decode(test::readFile(saved)).cartridgeCosts, exported);

  // Afterwards the user changes things, and leaves an edit unsaved.
  model->saveAddressAndConnect("other.local");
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

TEST_F(SettingsOnTheRealModel, ACorruptBackupShowsTheRedLineAndChangesNothing) {
  h.store->saveHost("10.0.0.2");
  h.store->saveCartridgeCosts({{"UV-C", 20}});
  seedHistory();
  openReal();
  const fs::path corrupt = temporary.path() / "corrupt.tintwellbackup";
  test::writeFile(corrupt, "{ \"formatVersion\": 1, \"completedJobs\": [ {");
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
  click(button("clearAllButton"));
  confirmDialog();
  settle();
  EXPECT_FALSE(line("clearErrorLine")->isVisibleTo(view.get()));
  EXPECT_TRUE(model->completedJobs().empty());
  EXPECT_TRUE(model->alarmHistory().empty());
  EXPECT_TRUE(model->cartridgeInventoryOnHand().empty());
  EXPECT_EQ(summary(SettingsGroup::history), "0 jobs \u00b7 0 cartridges \u00b7 0 alerts");
  EXPECT_FALSE(button("clearAllButton")->isEnabled());
  EXPECT_EQ(text("costField-UV-C"), "19.99");
  // The settings that belong to the history follow on the page.
  EXPECT_FALSE(find<QCheckBox>("allowRefillResetToggle")->isChecked());
  EXPECT_EQ(summary(SettingsGroup::refill), "Refill reset off");

  restartOnTheSameFolder();
  EXPECT_TRUE(model->completedJobs().empty());
  EXPECT_TRUE(model->alarmHistory().empty());
  EXPECT_TRUE(model->cartridgeInventoryOnHand().empty());
}

TEST_F(SettingsOnTheRealModel, ResettingSilencedAlertsPresentsALowItemAgainAtOnce) {
  h.store->saveInkSupplyAlertLevel(2);
  h.store->saveCartridgeInventoryOnHand({{"UV-C", 0}});
  h.store->saveInkSupplyTrackingStarted(true);
  h.store->saveDismissedInkSupplyAlerts({"UV-C", "no-such-stock"});
  openReal();
  PrinterSnapshot snapshot;
  snapshot.link = LinkPhase::reachable;
  snapshot.reachable = true;
  snapshot.cartridges = {test::installedCartridge("Cyan", 1)};
  test::sendToModel(h.session(), snapshot);
  settle();
  ASSERT_TRUE(model->presentedInkSupplyAlerts().empty()) << "silenced";
  EXPECT_EQ(line("silencedItems")->text(), "Silenced: Cyan");

  click(button("resetSilencedButton"));
  EXPECT_TRUE(model->dismissedInkSupplyAlerts().empty());
  EXPECT_TRUE(h.store->loadDismissedInkSupplyAlerts().empty());
  ASSERT_EQ(model->presentedInkSupplyAlerts().size(), 1U);
  EXPECT_EQ(model->presentedInkSupplyAlerts()[0].id(), "UV-C");
  settle();
  EXPECT_EQ(line("silencedItems")->text(), "No items silenced.");
  EXPECT_FALSE(button("resetSilencedButton")->isEnabled());
}

TEST_F(SettingsOnTheRealModel, ASavedPriceEnablesClearAllAndTheDefaultBackDisablesIt) {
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
  test::writeFile(h.store->studioLogsDirectory() / "2024-05-01" / "main.log",
                  test::studioLogFixture());
  seedHistory();
  h.worker.hold = true;
  openReal();
  click(button("syncStudioButton"));
  settle();
  ASSERT_EQ(h.worker.held.size(), 1U);
  ASSERT_FALSE(button("syncStudioButton")->isEnabled());

  click(button("clearAllButton"));
  confirmDialog();
  settle();
  EXPECT_EQ(button("syncStudioButton")->text(), "Sync Studio logs");
  EXPECT_TRUE(button("syncStudioButton")->isEnabled());
  EXPECT_TRUE(button("importArchiveButton")->isEnabled());

  // The log it was reading belonged to the history just cleared.
  h.worker.releaseOne();
  settle();
  EXPECT_TRUE(model->completedJobs().empty());
  EXPECT_FALSE(line("studioStatusLine")->isVisibleTo(view.get()));
  EXPECT_EQ(summary(SettingsGroup::history), "0 jobs \u00b7 0 cartridges \u00b7 0 alerts");
}

}  // namespace
}  // namespace tintwell::views::settings

namespace tintwell::views::settings {
namespace {

// The platform's panels open window-modal without a nested event loop, and report once.
TEST(SettingsGroupsPanels, ThePlatformPanelsReportTheirOutcomeOnce) {
  QWidget owner;
  owner.show();
  std::vector<FilePick> picks;
  const auto record = [&picks](FilePick pick) { picks.push_back(std::move(pick)); };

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
  EXPECT_TRUE(picks[0].files.empty());
  EXPECT_FALSE(picks[0].error);

  openLogArchivePanel(&owner, record);
  auto* logs = owner.findChild<QFileDialog*>(QStringLiteral("logArchivePanel"));
  ASSERT_NE(logs, nullptr);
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
  EXPECT_EQ(picks.size(), 3U);
}

}  // namespace
}  // namespace tintwell::views::settings
