#pragma once

// An application model on a store in a temporary folder, for the views' screenshots and
// benchmarks.

#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "model/model_doubles.hpp"
#include "model/notification_service.hpp"
#include "model/tintwell_view_model.hpp"
#include "store/memory_secret_store.hpp"
#include "store/settings_store.hpp"

namespace tintwell::views::model_doubles {

using namespace tintwell::test_support::model_doubles;

// The model on a store of its own: seed `store`, then call makeModel(), which does not start
// it.
template <class Queue, class Worker>
struct ModelOnFolder {
  ModelOnFolder() : ModelOnFolder(false) {}
  explicit ModelOnFolder(bool notificationsAllowed)
      : backend(notificationsAllowed),
        store(std::make_unique<store::SettingsStore>(
            defaults, secrets, store::StorageLocations::below(folder.path().toStdString()))),
        notifications(backend) {}

  model::TintwellViewModel& makeModel() {
    model = std::make_unique<model::TintwellViewModel>(
        *store, notifications, model::ModelEnvironment{queue, clock, sessions, worker});
    return *model;
  }

  // A file in the temporary folder.
  std::filesystem::path file(const char* name) const {
    return std::filesystem::path(folder.path().toStdString()) / name;
  }

  QTemporaryDir folder;
  Defaults defaults;
  store::MemorySecretStore secrets;
  Notifications backend;
  std::unique_ptr<store::SettingsStore> store;
  model::NotificationService notifications;
  FixedClock clock;
  Queue queue;
  Sessions sessions;
  Worker worker;
  std::unique_ptr<model::TintwellViewModel> model;
};

}  // namespace tintwell::views::model_doubles
