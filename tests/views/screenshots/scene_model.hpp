#pragma once

// An application model for pictures: on a store in a temporary folder, with no printer and no
// notifications, seeded by the scene before the model loads.

#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <utility>

#include "views/model_on_folder.hpp"

namespace tintwell::views::screenshots {

// Seed `store`, then call makeModel(); the model is never started, unless by show().
struct SceneModel
    : model_doubles::ModelOnFolder<model_doubles::ManualQueue, model_doubles::NoWorker> {
  // Starts the model and lets it take one snapshot, as from the printer.
  void show(const PrinterSnapshot& snapshot) {
    model->start();
    queue.runAll();
    if (sessions.made != nullptr) sessions.made->send(snapshot);
    queue.runAll();
  }
};

// A picture's widget that keeps its model alive as long as the view it shows.
template <class Model>
class HostingScene : public QWidget {
 public:
  HostingScene(std::unique_ptr<Model> model, QWidget* view)
      : model_(std::move(model)), view_(view) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
  }
  ~HostingScene() override { delete view_; }

 private:
  std::unique_ptr<Model> model_;
  QWidget* view_;
};

using ModelScene = HostingScene<SceneModel>;

}  // namespace tintwell::views::screenshots
