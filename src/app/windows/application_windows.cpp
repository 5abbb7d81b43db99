#include "app/windows/application_windows.hpp"

namespace tintwell::app {

ApplicationWindows::ApplicationWindows(model::TintwellViewModel& model, const model::Clock& clock,
                                       MainWindow::Actions actions)
    : model_(model), clock_(clock) {
  if (!actions.openSettings) actions.openSettings = [this] { openSettings(); };
  main_ = std::make_unique<MainWindow>(model_, clock_, std::move(actions));
  main_->setAttribute(Qt::WA_QuitOnClose, true);
}

ApplicationWindows::~ApplicationWindows() {
  delete settings_.data();
  main_.reset();
}

void ApplicationWindows::openSettings() {
  if (!settings_) {
    // A window of its own, not a child of the main window. Closed, it is gone, so that the
    // next command opens it afresh; it never keeps the application running.
    settings_ = new SettingsWindow(model_, clock_);
    settings_->setAttribute(Qt::WA_DeleteOnClose, true);
    settings_->setAttribute(Qt::WA_QuitOnClose, false);
    ++settingsMade_;
  }
  if (settings_->isMinimized()) settings_->showNormal();
  settings_->show();
  settings_->raise();
  settings_->activateWindow();
}

}  // namespace tintwell::app
