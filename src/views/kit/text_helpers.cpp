/*
 * Builds labels that show plain text and colours widgets through their palettes. wrappingLabel
 * adds wrapping to a plainLabel, and plainLabel gets its colour from setTextColor.
 */
#include "views/kit/text_helpers.hpp"

#include <QPalette>
#include <QPushButton>

#include "views/kit/palette.hpp"
#include "views/kit/wrapping_text.hpp"

namespace tintwell::views {

QString fromUtf8(std::string_view utf8) {
  // The length is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void setTextColor(QWidget& widget, const QColor& color) {
  QPalette p = widget.palette();
  // Without a colour group, setColor writes the active, inactive and disabled colours alike, so
  // text coloured here does not turn grey when the widget is disabled.
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  p.setColor(QPalette::ButtonText, color);
  widget.setPalette(p);
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  setTextColor(*label, color);
  return label;
}

QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& color,
                      QWidget* parent) {
  QLabel* label = plainLabel(text, font, color, parent);
  setWrapping(*label);
  return label;
}

void makeDestructive(QPushButton& button) {
  QPalette p = button.palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::ButtonText, Palette::critical());
  }
  p.setColor(QPalette::Disabled, QPalette::ButtonText, Palette::unknown());
  button.setPalette(p);
}

}  // namespace tintwell::views
