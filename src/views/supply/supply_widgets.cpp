/*
 * Supplies the small building blocks of the stock views: role colours, the rounded panel, labels
 * and symbol buttons. The label and button helpers return widgets without a parent, so the caller
 * has to put them in a layout or otherwise own them. Colours go in through the palette for labels
 * and as a tinted picture for buttons.
 */
#include "views/supply/supply_widgets.hpp"

#include <QPainter>

#include "views/palette.hpp"
#include "views/symbol_icons.hpp"
#include "views/wrapping_text.hpp"

namespace tintwell::views {

QColor supplyColor(const SupplyColor& color) {
  QColor drawn;
  // A role added to the enum needs a case here, or drawn never gets a colour.
  switch (color.role) {
    case SupplyColorRole::primaryText:
      drawn = Palette::primaryText();
      break;
    case SupplyColorRole::secondaryText:
      drawn = Palette::secondaryText();
      break;
    case SupplyColorRole::accent:
      drawn = Palette::accent();
      break;
    case SupplyColorRole::warning:
      drawn = Palette::warning();
      break;
    case SupplyColorRole::critical:
      drawn = Palette::critical();
      break;
    case SupplyColorRole::unknown:
      drawn = Palette::unknown();
      break;
  }
  // The opacity scales the alpha the palette colour already has: at opacity 0.9, an alpha of 1.0
  // becomes 0.9 and one of 0.5 becomes 0.45.
  drawn.setAlphaF(static_cast<float>(drawn.alphaF() * color.opacity));
  return drawn;
}

RaisedPanel::RaisedPanel(QWidget* parent) : QWidget(parent) {}

void RaisedPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Palette::raisedFill());
  painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void setLabelColor(QLabel& label, const QColor& color) {
  QPalette p = label.palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  label.setPalette(p);
}

QLabel* supplyLabel(const QString& text, const QFont& font, const QColor& color, bool wraps) {
  auto* label = new QLabel(text);
  label->setFont(font);
  // Without this, QLabel guesses the format and could read a text with tags as markup.
  label->setTextFormat(Qt::PlainText);
  setLabelColor(*label, color);
  if (wraps) setWrapping(*label);
  return label;
}

QToolButton* symbolButton(const QString& symbol, int pixels) {
  auto* button = new QToolButton;
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Has to precede tintSymbolButton(), which takes the picture's size from the button's icon size.
  button->setIconSize(QSize(pixels, pixels));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  tintSymbolButton(*button, symbol, Palette::accent());
  return button;
}

void tintSymbolButton(QToolButton& button, const QString& symbol, const QColor& color) {
  // The disabled look is drawn in the given colour too, not faded by the style.
  QIcon icon;
  const QPixmap pixmap =
      symbolPixmap(symbol, button.iconSize().width(), color, button.devicePixelRatioF());
  icon.addPixmap(pixmap, QIcon::Normal);
  icon.addPixmap(pixmap, QIcon::Disabled);
  button.setIcon(icon);
}

}  // namespace tintwell::views
