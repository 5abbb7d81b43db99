#pragma once

#include <QWidget>

#include "app/windows/model_view_bridge.hpp"
#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/settings/settings_view.hpp"

namespace tintwell::app {

// The settings window: a window of its own beside the main window, sharing its model. It
// redraws its page after model changes through a bridge of its own, and closes when the page
// is saved or cancelled.
class SettingsWindow final : public QWidget {
 public:
  SettingsWindow(model::TintwellViewModel& model, const model::Clock& clock,
                 QWidget* parent = nullptr);

  views::settings::SettingsView& page() const { return *page_; }

 private:
  ModelViewBridge bridge_;
  views::settings::SettingsView* page_;
};

}  // namespace tintwell::app
