// A restore from the settings window on the application's own main queue and parse worker:
// the file is read off the main thread, so the window goes on while it is, and shows the
// restore as under way until it has landed.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <future>
#include <memory>

#include "app/platform/qt_main_queue.hpp"
#include "app_windows_fixtures.hpp"
#include "model/thread_parse_worker.hpp"
#include "views/settings/backup_section.hpp"
#include "views/settings/settings_view.hpp"
#include "views/views_test_app.hpp"

namespace tintwell::app {
namespace {

namespace fs = std::filesystem;
using model::test_support::FakeSessionFactory;
using model::test_support::ManualClock;
using model::test_support::MemoryUserDefaults;
using model::test_support::ModelHarness;
using model::test_support::RecordingNotificationBackend;
using model::test_support::ScriptedSecretStore;
using model::test_support::TemporaryFolder;
using views::settings::BackupSection;
using views::settings::SettingsView;

constexpr int jobCount = 20'000;

// A real export of a long history from another model.
fs::path exportedHistory(const fs::path& folder) {
  ModelHarness source;
  CompletedJobList jobs;
  const Instant start = instantFromUnixMicroseconds(1'700'000'000LL * 1'000'000);
  for (int i = 0; i < jobCount; ++i) {
    CompletedJobRecord job;
    job.taskID = "task-" + std::to_string(i);
    job.name = "Tumbler wrap " + std::to_string(i % 97);
    job.status = "FINISHED";
    job.finishTime = start + std::chrono::seconds(600LL * i);
    job.inkUsedUl[i % 12] = 12.5 + i % 1000;
    jobs.push_back(std::move(job));
  }
  sortCompletedJobs(jobs);
  source.store->database().replaceCompletedJobs(jobs);
  source.store->saveHost("printer-b.local");
  const fs::path file = folder / "history.tintwellbackup";
  source.makeModel().exportBackup(file);
  return file;
}

// The model as the application builds it: Qt's event loop as its main queue, a thread of its
// own for parsing.
struct ApplicationModel {
  TemporaryFolder folder{"tintwell-restore-"};
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
  store::SettingsStore store{defaults, secrets, store::StorageLocations::below(folder.path())};
  RecordingNotificationBackend backend;
  model::NotificationService notifications{backend};
  platform::QtMainQueue queue;
  ManualClock clock;
  FakeSessionFactory sessions;
  model::ThreadParseWorker worker;
  std::unique_ptr<model::TintwellViewModel> made;

  // On a store that holds this address.
  explicit ApplicationModel(const std::string& host) {
    store.saveHost(host);
    made = std::make_unique<model::TintwellViewModel>(
        store, notifications, model::ModelEnvironment{queue, clock, sessions, worker});
  }
  model::TintwellViewModel& model() { return *made; }
};

TEST(BackupRestoreWindow, TheWindowGoesOnWhileTheFileIsReadAndTheRestoreLandsWhole) {
  auto app = std::make_unique<ApplicationModel>("printer-a.local");
  const fs::path file = exportedHistory(app->folder.path());
  SettingsView view(app->model(), app->clock);
  view.show();
  auto* section = view.findChild<BackupSection*>(QStringLiteral("backupSection"));
  ASSERT_NE(section, nullptr);
  auto* backupButton = section->findChild<QPushButton*>(QStringLiteral("backupButton"));
  auto* restoreButton = section->findChild<QPushButton*>(QStringLiteral("restoreButton"));
  auto* status = section->findChild<QLabel*>(QStringLiteral("backupStatusLine"));

  // The worker is busy with something else first, so the read is certainly still to come
  // while the window is looked at.
  std::promise<void> letGo;
  std::shared_future<void> gate = letGo.get_future().share();
  app->worker.run([gate] { gate.wait(); });

  section->restoreBackup(file);
  EXPECT_TRUE(section->isRestoring());
  EXPECT_TRUE(app->model().isRestoringBackup());
  EXPECT_FALSE(backupButton->isEnabled());
  EXPECT_FALSE(restoreButton->isEnabled());
  EXPECT_EQ(status->text(), QStringLiteral("Restoring the backup\u2026"));

  // The event loop turns: a timer fires again and again while the restore waits.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(1);
  ASSERT_TRUE(test::processUntil([&] { return ticks >= 5; }));
  EXPECT_TRUE(section->isRestoring());
  EXPECT_EQ(app->model().host(), "printer-a.local");
  EXPECT_TRUE(app->model().completedJobs().empty());

  letGo.set_value();
  ASSERT_TRUE(test::processUntil([&] { return !section->isRestoring(); }));
  EXPECT_EQ(status->text(), QStringLiteral("Backup restored."));
  EXPECT_TRUE(backupButton->isEnabled());
  EXPECT_TRUE(restoreButton->isEnabled());
  EXPECT_FALSE(app->model().isRestoringBackup());
  EXPECT_EQ(app->model().host(), "printer-b.local");
  EXPECT_EQ(app->model().completedJobs().size(), static_cast<std::size_t>(jobCount));
  EXPECT_EQ(app->store.database().loadCompletedJobs().size(), static_cast<std::size_t>(jobCount));
}

TEST(BackupRestoreWindow, AClearWhileTheFileIsReadEndsTheRestoreWithoutALine) {
  auto app = std::make_unique<ApplicationModel>("printer-a.local");
  const fs::path file = exportedHistory(app->folder.path());
  SettingsView view(app->model(), app->clock);
  view.show();
  auto* section = view.findChild<BackupSection*>(QStringLiteral("backupSection"));
  ASSERT_NE(section, nullptr);

  std::promise<void> letGo;
  std::shared_future<void> gate = letGo.get_future().share();
  app->worker.run([gate] { gate.wait(); });
  section->restoreBackup(file);
  ASSERT_TRUE(section->isRestoring());

  app->model().clearHistory();
  EXPECT_FALSE(section->isRestoring());
  EXPECT_EQ(section->status(), std::nullopt);
  EXPECT_EQ(section->error(), std::nullopt);

  // What is left of the restore on the worker changes nothing.
  bool drained = false;
  app->worker.run([&app, &drained] { app->queue.post([&drained] { drained = true; }); });
  letGo.set_value();
  ASSERT_TRUE(test::processUntil([&] { return drained; }));
  test::settle();
  EXPECT_EQ(app->model().host(), "printer-a.local");
  EXPECT_TRUE(app->model().completedJobs().empty());
  EXPECT_TRUE(app->store.database().loadCompletedJobs().empty());
  EXPECT_EQ(section->status(), std::nullopt);
}

}  // namespace
}  // namespace tintwell::app
