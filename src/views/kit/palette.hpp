#pragma once

#include <QColor>
#include <string_view>

#include "views/kit/color_role.hpp"

namespace tintwell::views {

// The fixed colours of the dark look. Each is built on first use and shared afterwards.
struct Palette {
  // An opaque sRGB colour.
  static QColor makeColor(double red, double green, double blue);
  // White that lets the background show through, not an opaque grey.
  static QColor makeWhite(double opacity);

  static const QColor& pageBackground();
  static const QColor& cardFill();
  static const QColor& insetCardFill();
  static const QColor& raisedFill();
  static const QColor& cardStroke();
  static const QColor& accent();
  static const QColor& secondaryText();
  static const QColor& primaryText();
  static const QColor& good();
  static const QColor& info();
  static const QColor& warning();
  static const QColor& critical();
  static const QColor& unknown();
  static const QColor& standardClean();
  static const QColor& deepClean();
};

// The colour at `opacity` times its own opacity.
QColor withOpacity(QColor color, double opacity);

// The colour of a role; `inkName` names the ink for the role `ink`.
QColor color(ColorRole role, std::string_view inkName = {});
QColor color(Tint tint, std::string_view inkName = {});

// The highlight of selected text and focused controls: the platform's blue, which the
// palette above has no colour for.
QColor selectionHighlight();

// The contrast ratio of two opaque colours by their relative luminance, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The text colour for a control filled with `fill`: the palette's light text or its dark page
// colour, whichever stands out more.
QColor textOnFill(const QColor& fill);

}  // namespace tintwell::views
