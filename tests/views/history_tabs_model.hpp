#pragma once

// An application model on a temporary folder, without GoogleTest, for the Jobs and Activity
// tabs' screenshots and benchmark: a hand-run main queue, a session that only hands over the
// snapshots it is given, and notifications allowed or not.

#include <utility>

#include "model/tintwell_view_model.hpp"
#include "views/model_on_folder.hpp"

namespace tintwell::views::history_fixtures {

class HistoryTabsModel {
 public:
  explicit HistoryTabsModel(bool notificationsAllowed = false) : harness_(notificationsAllowed) {
    // Delayed work (the first Studio sync) never runs here.
    harness_.queue.delayedWorkCalledOff = true;
  }

  // The store, before the model reads it.
  store::SettingsStore& store() { return *harness_.store; }

  model::TintwellViewModel& makeModel() {
    auto& made = harness_.makeModel();
    made.start();
    harness_.queue.runAll();
    return made;
  }
  model::TintwellViewModel& model() { return *harness_.model; }

  // Hands the model a snapshot as the printer session would.
  void sendSnapshot(PrinterSnapshot snapshot) {
    if (!harness_.sessions.made) return;
    harness_.sessions.made->send(std::move(snapshot));
    harness_.queue.runAll();
  }

 private:
  model_doubles::ModelOnFolder<model_doubles::ManualQueue, model_doubles::InlineWorker> harness_;
};

}  // namespace tintwell::views::history_fixtures
