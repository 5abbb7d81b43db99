/*
 * Wraps one settings page in a top-level window, where the page's close request and the Ctrl+W
 * shortcut both end in the same QWidget::close.
 */
#include "app/windows/settings_window.hpp"

#include <QAction>
#include <QKeySequence>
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
  // The page was created without a parent; adding it to this window's layout makes the window its
  // owner, which deletes it.
  column->addWidget(page_);
  bridge_.add(*page_, *page_);
  connect(page_, &views::settings::SettingsView::closeRequested, this, &QWidget::close);
  // The desktop's Close Window key, as a menu would give it.
  auto* closeKey = new QAction(this);
  closeKey->setObjectName(QStringLiteral("shortcut Ctrl+W"));
  closeKey->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
  // The key works only while this window is active, and only because the action is added to the
  // window below.
  closeKey->setShortcutContext(Qt::WindowShortcut);
  connect(closeKey, &QAction::triggered, this, &QWidget::close);
  addAction(closeKey);
}

}  // namespace tintwell::app
