#include "app/windows/settings_window.hpp"

#include <QVBoxLayout>

namespace tintwell::app {

SettingsWindow::SettingsWindow(model::TintwellViewModel& model, const model::Clock& clock,
                               QWidget* parent)
    : QWidget(parent, Qt::Window),
      bridge_(model.changes()),
      page_(new views::settings::SettingsView(model, clock)) {
  setObjectName(QStringLiteral("settingsWindow"));
  setWindowTitle(QStringLiteral("Settings"));
  setAutoFillBackground(true);
  resize(views::settings::SettingsView::defaultSize);
  setMinimumSize(views::settings::SettingsView::smallestSize);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(page_);
  bridge_.add(*page_, *page_);
  connect(page_, &views::settings::SettingsView::closeRequested, this, &QWidget::close);
}

}  // namespace tintwell::app
