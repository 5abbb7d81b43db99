#pragma once

// The few forms the settings groups share beyond the views' kit.

#include <QLabel>
#include <QString>
#include <QVBoxLayout>

#include "views/kit/palette.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views::settings {

// The column of a group's content, `top` pixels below the group's title.
inline QVBoxLayout* column(QWidget* owner, int top, int spacing) {
  auto* c = new QVBoxLayout(owner);
  c->setContentsMargins(0, top, 0, 0);
  c->setSpacing(spacing);
  return c;
}

// A grey text that wraps onto as many lines as it needs.
inline QLabel* helpText(const QString& text, TextStyle style = TextStyle::subheadline) {
  return wrappingLabel(text, font(style), Palette::secondaryText());
}

}  // namespace tintwell::views::settings
