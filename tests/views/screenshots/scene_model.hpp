#pragma once

// An application model for pictures: the tests' model harness on a store in a temporary
// folder, seeded by the scene before the model loads, with the desktop's notifications
// refused unless allowed and no Studio log parsed unless the scene lets the parse worker run.

#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <utility>

#include "model/model_harness.hpp"

namespace tintwell::views::screenshots {

// Seed `store`, then call makeModel(); the model is never started, unless by show().
struct SceneModel : model::test_support::ModelHarness {
  explicit SceneModel(bool notificationsAllowed = false) {
    backend.decide(notificationsAllowed);
    worker.hold = true;
  }
  // A file in the temporary folder.
  std::filesystem::path file(const char* name) const { return folder / name; }

  // Hands the model a snapshot as the printer session would, when it has made one.
  void offer(const PrinterSnapshot& snapshot) {
    if (!sessions.made.empty()) receive(snapshot);
  }
  // Starts the model and lets it take one snapshot, as from the printer.
  void show(const PrinterSnapshot& snapshot) {
    model->start();
    queue.runUntilIdle();
    offer(snapshot);
  }
};

// A picture's widget that keeps its model alive as long as the view it shows.
class ModelScene : public QWidget {
 public:
  ModelScene(std::unique_ptr<SceneModel> model, QWidget* view)
      : model_(std::move(model)), view_(view) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
  }
  ~ModelScene() override { delete view_; }

 private:
  std::unique_ptr<SceneModel> model_;
  QWidget* view_;
};

}  // namespace tintwell::views::screenshots
