#pragma once

// The few label and button forms the settings groups share.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <string_view>

#include "views/palette.hpp"
#include "views/text_styles.hpp"
#include "views/wrapping_text.hpp"

namespace tintwell::views::settings_kit {

inline QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline void setTextColor(QWidget& widget, const QColor& color) {
  QPalette p = widget.palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::ButtonText, color);
  widget.setPalette(p);
}

inline QLabel* label(const QString& text, TextStyle style, const QColor& color) {
  auto* l = new QLabel(text);
  l->setTextFormat(Qt::PlainText);
  l->setFont(font(style));
  setTextColor(*l, color);
  return l;
}

// A text that wraps onto as many lines as it needs.
inline QLabel* wrapping(const QString& text, TextStyle style, const QColor& color) {
  auto* l = label(text, style, color);
  setWrapping(*l);
  return l;
}

inline QLabel* helpText(const QString& text, TextStyle style = TextStyle::subheadline) {
  return wrapping(text, style, Palette::secondaryText());
}

inline QVBoxLayout* column(QWidget* owner, int top, int spacing) {
  auto* c = new QVBoxLayout(owner);
  c->setContentsMargins(0, top, 0, 0);
  c->setSpacing(spacing);
  return c;
}

// Red while it can be pressed, grey while it cannot.
inline void makeDestructive(QPushButton& button) {
  QPalette p = button.palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::ButtonText, Palette::critical());
  }
  p.setColor(QPalette::Disabled, QPalette::ButtonText, Palette::unknown());
  button.setPalette(p);
}

}  // namespace tintwell::views::settings_kit
