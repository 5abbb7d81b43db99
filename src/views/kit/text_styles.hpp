#pragma once

#include <QFont>

namespace tintwell::views {

// The text styles the views name. Sizes are pixels, not points: the layouts are measured in
// the same units as the text, so they keep their proportions at every screen resolution.
enum class TextStyle {
  largeTitle,
  title,
  title2,
  title3,
  headline,
  body,
  callout,
  subheadline,
  footnote,
  caption,
  caption2,
};

int pixelSize(TextStyle style);
// The application font at the style's size and weight (headline is bold, the rest regular).
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
// The application font at an explicit pixel size, for the few texts that give one.
QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal);

}  // namespace tintwell::views
