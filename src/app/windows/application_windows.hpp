#pragma once

#include <QPointer>
#include <memory>

#include "app/windows/main_window.hpp"
#include "app/windows/settings_window.hpp"

namespace tintwell::app {

// The application's two windows around the one model: the main window, and the settings
// window, made by its first command and brought forward by the later ones. Closing the main
// window closes the settings window too, so that the application ends with it.
class ApplicationWindows {
 public:
  ApplicationWindows(model::TintwellViewModel& model, const model::Clock& clock,
                     MainWindow::Actions actions = {});
  ~ApplicationWindows();
  ApplicationWindows(const ApplicationWindows&) = delete;
  ApplicationWindows& operator=(const ApplicationWindows&) = delete;

  MainWindow& mainWindow() { return *main_; }
  // Opens the settings window, or brings the open one forward.
  void openSettings();
  // The settings window while it exists.
  SettingsWindow* settingsWindow() const { return settings_.data(); }
  // How many settings windows were made so far.
  int settingsWindowsMade() const { return settingsMade_; }

 private:
  model::TintwellViewModel& model_;
  const model::Clock& clock_;
  std::unique_ptr<MainWindow> main_;
  QPointer<SettingsWindow> settings_;
  int settingsMade_ = 0;
};

}  // namespace tintwell::app
