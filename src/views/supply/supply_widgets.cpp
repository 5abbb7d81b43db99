/*
 * Makes the panels and symbol buttons of the supply views, handing each out without a parent for
 * the caller to place.
 */
#include "views/supply/supply_widgets.hpp"

#include <QPainter>

#include "views/kit/palette.hpp"
#include "views/kit/symbol_icons.hpp"
#include "views/kit/wrapping_text.hpp"

namespace tintwell::views::supply {

FilledPanel* raisedPanel() {
  return new FilledPanel(Palette::raisedFill(), 12);
}

QToolButton* symbolButton(const QString& symbol, int pixels) {
  auto* button = new QToolButton;
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(QSize(pixels, pixels));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  // Comes after setIconSize(), because the tinting takes the size of the picture from the button.
  tintSymbolButton(*button, symbol, Palette::accent());
  return button;
}

void tintSymbolButton(QToolButton& button, const QString& symbol, const QColor& color) {
  // The disabled look is drawn in the given colour too, not faded by the style.
  QIcon icon;
  // Drawn for the button's pixel ratio, so the symbol stays sharp on high-density screens.
  const QPixmap pixmap =
      symbolPixmap(symbol, button.iconSize().width(), color, button.devicePixelRatioF());
  icon.addPixmap(pixmap, QIcon::Normal);
  icon.addPixmap(pixmap, QIcon::Disabled);
  button.setIcon(icon);
}

}  // namespace tintwell::views::supply
