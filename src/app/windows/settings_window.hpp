#pragma once

#include <QWidget>

#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"

namespace tintwell::app {

// The settings window: a window of its own beside the main window, sharing its model.
class SettingsWindow final : public QWidget {
 public:
  static constexpr QSize defaultSize{560, 640};
  static constexpr QSize smallestSize{480, 360};

  SettingsWindow(model::TintwellViewModel& model, const model::Clock& clock,
                 QWidget* parent = nullptr);

 private:
  model::TintwellViewModel& model_;
  const model::Clock& clock_;
};

}  // namespace tintwell::app
