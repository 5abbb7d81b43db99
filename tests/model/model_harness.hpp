#pragma once

// The application model on a store in a temporary folder, among the doubles of
// model_doubles.hpp: for the model's tests, the views' tests, the screenshot scenes and the
// benchmarks. Seed the store, build the model, then drive it step by step.

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <utility>
#include <vector>

#include "model/notification_service.hpp"
#include "model/tintwell_view_model.hpp"
#include "model_doubles.hpp"
#include "model_test_support.hpp"
#include "printer/printer_snapshot.hpp"
#include "store/settings_store.hpp"
#include "store/tintwell_backup.hpp"
#include "studio_import/studio_log_import.hpp"

namespace tintwell::model::test_support {

// A restore done at once on the store alone, for pages that stand in their own operations
// for the model's: read, checked and applied, or ended with its error.
inline BackupRestoreOutcome restoreIntoStore(store::SettingsStore& store,
                                             const std::filesystem::path& file) {
  BackupRestoreOutcome outcome;
  try {
    store.applyBackup(store::TintwellBackup::decode(store::TintwellBackup::readFile(file)));
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

// A store on a folder of its own with everything around the model, before the model exists,
// so that the caller can seed the store first.
class ModelHarness {
 public:
  explicit ModelHarness(std::string_view folderPrefix = "tintwell-model-")
      : folder(folderPrefix),
        store(std::make_unique<store::SettingsStore>(
            defaults, secrets, store::StorageLocations::below(folder.path()))),
        notifications(backend) {}

  TintwellViewModel& makeModel() {
    // The importer is looked up at each parse, so it may be set at any time.
    StudioLogImporter importing = [this](const std::vector<std::filesystem::path>& files,
                                         std::stop_token stop) {
      return importer ? importer(files, stop) : importStudioLogs(files, stop);
    };
    model = std::make_unique<TintwellViewModel>(
        *store, notifications, ModelEnvironment{queue, clock, sessions, worker, importing});
    return *model;
  }
  // Builds and starts the model, taking the store as seeded so far.
  TintwellViewModel& startModel() {
    auto& started = makeModel();
    started.start();
    queue.runUntilIdle();
    return started;
  }
  // Restores the file as the settings window does and lets the worker and the main queue run
  // until it has ended; throws what it ended with.
  void restoreBackup(const std::filesystem::path& file) {
    std::optional<BackupRestoreOutcome> outcome;
    model->restoreBackup(file, [&outcome](BackupRestoreOutcome ended) { outcome = ended; });
    queue.runUntilIdle();
    if (!outcome) throw std::logic_error("the restore did not end");
    if (outcome->error) std::rethrow_exception(outcome->error);
  }
  // A new store on the same folder, as at the next start; the model and the store before it
  // go first (one process at a time holds a history folder).
  store::SettingsStore& reopenStore() {
    model.reset();
    store.reset();
    store = std::make_unique<store::SettingsStore>(defaults, secrets,
                                                   store::StorageLocations::below(folder.path()));
    return *store;
  }
  // Notifications reach the backend only once the model has learned they are allowed.
  void allowNotifications() { backend.status = NotificationAuthorization::authorized; }

  // The one session the model made.
  FakeSession& session() {
    if (sessions.made.size() != 1) throw std::logic_error("the model made no or several sessions");
    return *sessions.made.back();
  }
  // Hands the model a snapshot as the printer session would.
  void receive(PrinterSnapshot snapshot) {
    session().emit(std::move(snapshot));
    queue.runUntilIdle();
  }

  TemporaryFolder folder;
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
  std::unique_ptr<store::SettingsStore> store;
  RecordingNotificationBackend backend;
  NotificationService notifications;
  ManualMainQueue queue;
  ManualClock clock;
  FakeSessionFactory sessions;
  InlineParseWorker worker;
  // Empty: the real Studio log import.
  StudioLogImporter importer;
  std::unique_ptr<TintwellViewModel> model;
};

}  // namespace tintwell::model::test_support
