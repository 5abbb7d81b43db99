// The settings page's refill, Ink Low alert, history and backup groups, open, in the states
// their lines can take: run through a model whose parse worker does run, and through scripted
// file panels.

#include <QDir>
#include <QFile>
#include <memory>

#include "scene_model.hpp"
#include "scene_registry.hpp"
#include "store/tintwell_backup.hpp"
#include "views/kit/disclosure_section.hpp"
#include "views/settings/backup_section.hpp"
#include "views/settings/history_section.hpp"
#include "views/settings/settings_view.hpp"

namespace tintwell::views::screenshots {

namespace {

using namespace settings;

void writeFile(const std::filesystem::path& path, const QByteArray& bytes) {
  // Opening a QFile for writing does not create missing folders, so the parent path is made first.
  QDir().mkpath(QString::fromStdString(path.parent_path().string()));
  QFile out(QString::fromStdString(path.string()));
  if (out.open(QIODevice::WriteOnly)) out.write(bytes);
}

// The hand-checked Studio log of the import's tests.
QByteArray studioLog() {
  QFile in(QStringLiteral(TINTWELL_STUDIO_FIXTURES "/main_all_kinds.log"));
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The page with the given groups open, after `script` ran on the model and the page.
using Script = std::function<void(SceneModel&, SettingsView&)>;
// Builds the page in a fixed order: `seed` fills the store before makeModel(), so the model finds
// the values on loading; `adjust` replaces actions before the view takes them; `script` runs once
// the view is loaded and its groups are open. `seed`, `script` and `adjust` may each be empty.
std::unique_ptr<QWidget> page(std::initializer_list<SettingsGroup> open,
                              std::function<void(SceneModel&)> seed, Script script,
                              std::function<void(SceneModel&, SettingsActions&)> adjust = {}) {
  auto scene = std::make_unique<SceneModel>();
  // SceneModel's constructor holds the worker back; this lets parsing run unless a script sets the
  // hold again.
  scene->worker.hold = false;
  scene->store->saveHost("192.168.1.20");
  if (seed) seed(*scene);
  auto& model = scene->makeModel();
  SettingsActions actions = SettingsView::modelActions(model);
  actions.groups.temporaryDirectory = scene->file("tmp");
  QDir().mkpath(QString::fromStdString(scene->file("tmp").string()));
  if (adjust) adjust(*scene, actions);
  auto* view = new SettingsView(model, scene->clock, std::move(actions));
  view->loadFromModel();
  for (const auto group : open) view->group(group)->setExpanded(true);
  if (script) script(*scene, *view);
  // Work queued by the script has to finish before the rebuild, or the picture would show the
  // state before its result.
  scene->queue.runUntilIdle();
  view->rebuild();
  // The references taken above stay valid, since moving the unique_ptr does not move the
  // SceneModel. ModelScene deletes the view before the model the view uses.
  return std::make_unique<ModelScene>(std::move(scene), view);
}

// findChild() returns null when no child has both this type and this object name. The scenes use
// the result at once, so name and type must match what the view sets.
template <class T>
T* child(SettingsView& view, const char* name) {
  return view.findChild<T*>(QString::fromUtf8(name));
}

std::unique_ptr<QWidget> refillAndAlerts() {
  return page({SettingsGroup::refill, SettingsGroup::inkAlerts},
              [](SceneModel& m) {
                // Written straight to the store before the model exists, so the page meets these
                // as settings saved in an earlier run.
                m.store->saveAllowCartridgeRefillReset(true);
                m.store->saveSuppressInkLowAlerts(true);
                m.store->saveInkSupplyAlertLevel(3);
                m.store->saveDismissedInkSupplyAlerts({"UV-K", "moist", "UV-FW"});
              },
              {});
}

std::unique_ptr<QWidget> nothingSilenced() {
  return page({SettingsGroup::inkAlerts}, {}, {});
}

std::unique_ptr<QWidget> historyAfterArchive() {
  return page(
      {SettingsGroup::history},
      [](SceneModel& m) {
        // Both files hold the same bytes, so the second brings in nothing that the first did not.
        writeFile(m.file("one.log"), studioLog());
        writeFile(m.file("two.log"), studioLog());
      },
      [](SceneModel& m, SettingsView& view) {
        // Hands over the pick as the file panel would, so no dialog opens.
        child<HistorySection>(view, "historySection")
            ->handleLogArchivePick(FilePick{{m.file("one.log"), m.file("two.log")}, std::nullopt});
      });
}

std::unique_ptr<QWidget> historySyncMissing() {
  return page({SettingsGroup::history}, {}, [](SceneModel&, SettingsView& view) {
    child<HistorySection>(view, "historySection")->syncStudioLogs();
  });
}

std::unique_ptr<QWidget> historyImporting() {
  return page(
      {SettingsGroup::history}, [](SceneModel& m) { writeFile(m.file("one.log"), studioLog()); },
      [](SceneModel& m, SettingsView& view) {
        // The hold must come before the pick: the final queue run in page() then leaves the parse
        // waiting, and the picture catches the import under way.
        m.worker.hold = true;
        child<HistorySection>(view, "historySection")
            ->handleLogArchivePick(FilePick{{m.file("one.log")}, std::nullopt});
      });
}

std::unique_ptr<QWidget> historyFailures() {
  return page(
      {SettingsGroup::history},
      [](SceneModel& m) {
        // 64 bytes: the four-byte signature that opens a zip entry, then 60 zeros. It looks like
        // an archive at first but has no usable entry.
        writeFile(m.file("broken.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'));
        m.store->saveCartridgeInventoryOnHand({{"UV-C", 2}});
      },
      [](SceneModel& m, SettingsView& view) {
        auto* history = child<HistorySection>(view, "historySection");
        history->handleLogArchivePick(FilePick{{m.file("broken.zip")}, std::nullopt});
        // Lets the failed import report first; otherwise its result would arrive only in page(),
        // after the clear error had been set.
        m.queue.runUntilIdle();
        // The message is supplied directly; no clearing is attempted.
        history->showClearError(std::string("Could not clear the history (disk I/O error)."));
      });
}

// A store that refuses every settings write, found out when a toggle is stored.
std::unique_ptr<QWidget> historyNotSaved() {
  return page({SettingsGroup::history}, {}, [](SceneModel& m, SettingsView&) {
    // A second connection to the same database file adds the trigger. This has to happen in the
    // script, because page() itself stores the host first and a trigger set earlier would abort
    // that insert.
    model::test_support::RawDatabase raw(m.store->database().path());
    raw.execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN "
        "SELECT RAISE(ABORT, 'database or disk is full'); END");
    // The first settings write after the trigger, so this is the one that fails.
    m.model->setHideNozzleChecksInJobs(true);
  });
}

// The export writes what the store holds; the save panel answers with a file of the scene.
void exportThroughStore(SceneModel& m, SettingsActions& a) {
  // The lambdas keep a reference to the scene, which is valid for the view's whole life because
  // ModelScene destroys the view first.
  a.groups.exportBackup = [&m](const std::filesystem::path& file) {
    m.store->exportBackup(file, m.clock.now());
  };
  a.groups.pickBackupDestination = [&m](QWidget*, const std::string&,
                                        std::function<void(FilePick)> done) {
    // Answers at once, inside the call, so the export goes on without waiting for a user.
    done(FilePick{{m.file("Tintwell Backup.tintwellbackup")}, std::nullopt});
  };
}

std::unique_ptr<QWidget> backupSaved() {
  return page(
      {SettingsGroup::backup}, {},
      [](SceneModel&, SettingsView& view) {
        child<BackupSection>(view, "backupSection")->startBackupExport();
      },
      exportThroughStore);
}

std::unique_ptr<QWidget> backupRestoreFailed() {
  return page(
      {SettingsGroup::backup},
      [](SceneModel& m) { writeFile(m.file("corrupt.tintwellbackup"), "{ \"formatVersion\": 1"); },
      [](SceneModel& m, SettingsView& view) {
        child<BackupSection>(view, "backupSection")
            ->restoreBackup(m.file("corrupt.tintwellbackup"));
      },
      [](SceneModel& m, SettingsActions& a) {
        // Replaces the model's restore with a direct one into the scene's store. `done` is called
        // before this returns, so the failure on the unclosed JSON is known without queued work.
        a.restoreBackup = [&m](const std::filesystem::path& file, model::BackupRestoreDone done) {
          done(model::test_support::restoreIntoStore(*m.store, file));
        };
      });
}

// The model's own restore, its read still waiting on the worker.
std::unique_ptr<QWidget> backupRestoring() {
  return page(
      {SettingsGroup::backup},
      [](SceneModel& m) { writeFile(m.file("history.tintwellbackup"), "{}"); },
      [](SceneModel& m, SettingsView& view) {
        // Set before the restore starts, so the read is still pending when the picture is taken.
        m.worker.hold = true;
        child<BackupSection>(view, "backupSection")
            ->restoreBackup(m.file("history.tintwellbackup"));
      });
}

const QSize tall(560, 1000);
const QSize narrow(480, 1100);

// historyAfterArchive is listed twice; each call builds its own SceneModel, so the narrow picture
// does not inherit the first one's imports.
const SceneRegistration settingsModelScenes({
    {"settings-groups-refill-alerts.png", refillAndAlerts, tall},
    {"settings-groups-nothing-silenced.png", nothingSilenced, QSize(560, 640)},
    {"settings-groups-history-archive.png", historyAfterArchive, tall},
    {"settings-groups-history-archive-narrow.png", historyAfterArchive, narrow},
    {"settings-groups-history-sync-missing.png", historySyncMissing, tall},
    {"settings-groups-history-importing.png", historyImporting, tall},
    {"settings-groups-history-failures.png", historyFailures, tall},
    {"settings-groups-history-not-saved.png", historyNotSaved, tall},
    {"settings-groups-backup-saved.png", backupSaved, tall},
    {"settings-groups-backup-restore-failed.png", backupRestoreFailed, tall},
    {"settings-groups-backup-restoring.png", backupRestoring, tall},
});

}  // namespace

}  // namespace tintwell::views::screenshots
