/*
 * Maps each text style to a pixel size and builds fonts from the application font, with systemFont
 * as the common last step.
 */
#include "views/kit/text_styles.hpp"

#include <QGuiApplication>

namespace tintwell::views {

int pixelSize(TextStyle style) {
  switch (style) {
    case TextStyle::largeTitle:
      return 26;
    case TextStyle::title:
      return 22;
    case TextStyle::title2:
      return 17;
    case TextStyle::title3:
      return 15;
    case TextStyle::headline:
      return 13;
    case TextStyle::body:
      return 13;
    case TextStyle::callout:
      return 12;
    case TextStyle::subheadline:
      return 11;
    case TextStyle::footnote:
      return 10;
    case TextStyle::caption:
      return 10;
    case TextStyle::caption2:
      return 10;
  }
  // Reached just for a value outside the enum, which then gets the body size. With no default
  // label, compilers can warn about a style missing above.
  return 13;
}

QFont systemFont(int pixels, QFont::Weight weight) {
  // Read at each call, so fonts made earlier do not follow a later change of the application font.
  QFont result = QGuiApplication::font();
  result.setPixelSize(pixels);
  result.setWeight(weight);
  return result;
}

QFont font(TextStyle style, QFont::Weight weight) {
  return systemFont(pixelSize(style), weight);
}

QFont font(TextStyle style) {
  return font(style, style == TextStyle::headline ? QFont::Bold : QFont::Normal);
}

}  // namespace tintwell::views
