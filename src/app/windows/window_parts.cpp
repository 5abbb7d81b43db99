#include "app/windows/window_parts.hpp"

#include <QFrame>
#include <QPalette>

#include "views/kit/palette.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::app {

QLabel* styledLabel(const QString& text, views::TextStyle style, const QColor& color, bool wraps) {
  QLabel* label = views::plainLabel(text, views::font(style), color);
  // A wrapping label asks its layout for the height its width needs.
  if (wraps) label->setWordWrap(true);
  return label;
}

QWidget* divider() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  // The rule is nothing but its background, which Qt paints from the Window role set below only
  // with auto-fill on.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  QColor color = views::Palette::primaryText();
  color.setAlphaF(color.alphaF() * 0.25F);
  palette.setColor(QPalette::Window, color);
  line->setPalette(palette);
  return line;
}

FilledColors filledButtonColors() {
  const QColor fill = views::Palette::accent();
  const QColor pressed = fill.darker(120);
  return {fill, views::textOnFill(fill), pressed, views::textOnFill(pressed)};
}

QPushButton* sheetButton(const QString& text, bool prominent) {
  auto* button = new QPushButton(text);
  button->setAutoDefault(false);
  button->setDefault(false);
  if (prominent) {
    // Filled with the accent, as the main action of a sheet; faded while it cannot be used.
    const FilledColors colors = filledButtonColors();
    const QString filled = QStringLiteral(
        "QPushButton { background-color: %1; color: %2; border: none; border-radius: 6px;"
        " padding: 5px 16px; }"
        " QPushButton:pressed { background-color: %3; color: %4; }"
        " QPushButton:disabled { background-color: %5; color: rgba(255, 255, 255, 110); }");
    const QColor& accent = colors.fill;
    button->setStyleSheet(filled.arg(accent.name(), colors.text.name(), colors.pressed.name(),
                                     colors.pressedText.name(),
                                     QStringLiteral("rgba(%1, %2, %3, 80)")
                                         .arg(accent.red())
                                         .arg(accent.green())
                                         .arg(accent.blue())));
  }
  return button;
}

}  // namespace tintwell::app
