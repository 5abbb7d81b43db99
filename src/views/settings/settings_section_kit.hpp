#pragma once

// The few forms the settings groups share beyond the views' kit.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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

// A destructive button at the leading edge of a row of its own at the foot of `column`.
inline QPushButton* destructiveButtonRow(QVBoxLayout& column, const QString& text,
                                         const QString& name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  makeDestructive(*button);
  auto* row = new QHBoxLayout;
  row->addWidget(button);
  row->addStretch(1);
  column.addLayout(row);
  return button;
}

}  // namespace tintwell::views::settings
