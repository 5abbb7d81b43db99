// The settings page's refill, Ink Low alert, history and backup groups, open, in the states
// their lines can take: run through a model whose queue and parse worker do run, and through
// scripted file panels.

#include <QDir>
#include <QFile>
#include <deque>
#include <memory>

#include "model/tintwell_backup.hpp"
#include "scene_model.hpp"
#include "scene_registry.hpp"
#include "views/kit/disclosure_section.hpp"
#include "views/settings/backup_section.hpp"
#include "views/settings/history_section.hpp"
#include "views/settings/settings_view.hpp"

namespace tintwell::views::screenshots {

namespace {

using namespace settings;

// Runs what is posted when the scene asks, delayed tasks included.
class RunQueue : public model::MainQueue {
 public:
  void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
  model::ScheduledTask postAfter(Microseconds, std::function<void()> task) override {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    tasks_.push_back([cancelled, task = std::move(task)] {
      if (!*cancelled) task();
    });
    return model::ScheduledTask(cancelled);
  }
  void runAll() {
    while (!tasks_.empty()) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
  }

 private:
  std::deque<std::function<void()>> tasks_;
};

// Parses at once, or holds the job to show an import under way.
class SceneWorker : public model::ParseWorker {
 public:
  void run(std::function<void()> job) override {
    if (hold) {
      held.push_back(std::move(job));
      return;
    }
    job();
  }
  bool hold = false;
  std::vector<std::function<void()>> held;
};

struct GroupsModel : model_doubles::ModelOnFolder<RunQueue, SceneWorker> {};

using GroupsScene = HostingScene<GroupsModel>;

void writeFile(const std::filesystem::path& path, const QByteArray& bytes) {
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
using Script = std::function<void(GroupsModel&, SettingsView&)>;
std::unique_ptr<QWidget> page(std::initializer_list<SettingsGroup> open,
                              std::function<void(GroupsModel&)> seed, Script script,
                              std::function<void(GroupsModel&, SettingsActions&)> adjust = {}) {
  auto scene = std::make_unique<GroupsModel>();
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
  scene->queue.runAll();
  view->rebuild();
  return std::make_unique<GroupsScene>(std::move(scene), view);
}

template <class T>
T* child(SettingsView& view, const char* name) {
  return view.findChild<T*>(QString::fromUtf8(name));
}

std::unique_ptr<QWidget> refillAndAlerts() {
  return page({SettingsGroup::refill, SettingsGroup::inkAlerts},
              [](GroupsModel& m) {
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
      [](GroupsModel& m) {
        writeFile(m.file("one.log"), studioLog());
        writeFile(m.file("two.log"), studioLog());
      },
      [](GroupsModel& m, SettingsView& view) {
        child<HistorySection>(view, "historySection")
            ->handleLogArchivePick(FilePick{{m.file("one.log"), m.file("two.log")}, std::nullopt});
      });
}

std::unique_ptr<QWidget> historySyncMissing() {
  return page({SettingsGroup::history}, {}, [](GroupsModel&, SettingsView& view) {
    child<HistorySection>(view, "historySection")->syncStudioLogs();
  });
}

std::unique_ptr<QWidget> historyImporting() {
  return page(
      {SettingsGroup::history}, [](GroupsModel& m) { writeFile(m.file("one.log"), studioLog()); },
      [](GroupsModel& m, SettingsView& view) {
        m.worker.hold = true;
        child<HistorySection>(view, "historySection")
            ->handleLogArchivePick(FilePick{{m.file("one.log")}, std::nullopt});
      });
}

std::unique_ptr<QWidget> historyFailures() {
  return page(
      {SettingsGroup::history},
      [](GroupsModel& m) {
        writeFile(m.file("broken.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'));
        m.store->saveCartridgeInventoryOnHand({{"UV-C", 2}});
      },
      [](GroupsModel& m, SettingsView& view) {
        auto* history = child<HistorySection>(view, "historySection");
        history->handleLogArchivePick(FilePick{{m.file("broken.zip")}, std::nullopt});
        m.queue.runAll();
        history->showClearError(std::string("Could not clear the history (disk I/O error)."));
      });
}

// The export writes what the store holds; the save panel answers with a file of the scene.
void exportThroughStore(GroupsModel& m, SettingsActions& a) {
  a.groups.exportBackup = [&m](const std::filesystem::path& file) {
    m.store->exportBackup(file, m.clock.now());
  };
  a.groups.pickBackupDestination = [&m](QWidget*, const std::string&,
                                        std::function<void(FilePick)> done) {
    done(FilePick{{m.file("Tintwell Backup.tintwellbackup")}, std::nullopt});
  };
}

std::unique_ptr<QWidget> backupSaved() {
  return page(
      {SettingsGroup::backup}, {},
      [](GroupsModel&, SettingsView& view) {
        child<BackupSection>(view, "backupSection")->startBackupExport();
      },
      exportThroughStore);
}

std::unique_ptr<QWidget> backupRestoreFailed() {
  return page(
      {SettingsGroup::backup},
      [](GroupsModel& m) { writeFile(m.file("corrupt.tintwellbackup"), "{ \"formatVersion\": 1"); },
      [](GroupsModel& m, SettingsView& view) {
        child<BackupSection>(view, "backupSection")
            ->restoreBackup(m.file("corrupt.tintwellbackup"));
      },
      [](GroupsModel& m, SettingsActions& a) {
        a.restoreBackup = [&m](const std::filesystem::path& file) {
          m.store->applyBackup(
              model::TintwellBackup::decode(model::TintwellBackup::readFile(file)));
        };
      });
}

const QSize tall(560, 1000);
const QSize narrow(480, 1100);

const SceneRegistration settingsGroupsScenes({
    {"settings-groups-refill-alerts.png", refillAndAlerts, tall},
    {"settings-groups-nothing-silenced.png", nothingSilenced, QSize(560, 640)},
    {"settings-groups-history-archive.png", historyAfterArchive, tall},
    {"settings-groups-history-archive-narrow.png", historyAfterArchive, narrow},
    {"settings-groups-history-sync-missing.png", historySyncMissing, tall},
    {"settings-groups-history-importing.png", historyImporting, tall},
    {"settings-groups-history-failures.png", historyFailures, tall},
    {"settings-groups-backup-saved.png", backupSaved, tall},
    {"settings-groups-backup-restore-failed.png", backupRestoreFailed, tall},
});

}  // namespace

}  // namespace tintwell::views::screenshots
