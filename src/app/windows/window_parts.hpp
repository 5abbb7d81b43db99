#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "views/kit/text_styles.hpp"

namespace tintwell::app {

// A label in one of the text styles and a colour; `wraps` breaks it over as many lines as it
// needs.
QLabel* styledLabel(const QString& text, views::TextStyle style, const QColor& color,
                    bool wraps = false);
// A thin horizontal rule in the primary text colour at a quarter of its opacity.
QWidget* divider();
// A push button that Return never presses unless it is made the default. A prominent one is
// filled with the colours below.
QPushButton* sheetButton(const QString& text, bool prominent = false);

// The fill and text of a prominent sheet button, at rest and pressed.
struct FilledColors {
  QColor fill;
  QColor text;
  QColor pressed;
  QColor pressedText;
};
FilledColors filledButtonColors();

}  // namespace tintwell::app
