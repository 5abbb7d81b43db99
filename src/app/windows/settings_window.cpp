#include "app/windows/settings_window.hpp"

#include <QVBoxLayout>

namespace tintwell::app {

SettingsWindow::SettingsWindow(model::TintwellViewModel& model, const model::Clock& clock,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), clock_(clock) {
  setObjectName(QStringLiteral("settingsWindow"));
  setWindowTitle(QStringLiteral("Settings"));
  setAutoFillBackground(true);
  resize(defaultSize);
  setMinimumSize(smallestSize);
  new QVBoxLayout(this);
}

}  // namespace tintwell::app
