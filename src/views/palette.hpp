#pragma once

#include <QColor>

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
};

// The highlight of selected text and focused controls: the platform's blue, which the
// palette above has no colour for.
QColor selectionHighlight();

// The contrast ratio of two opaque colours by their relative luminance, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The text colour for a control filled with `fill`: the palette's light text or its dark page
// colour, whichever stands out more.
QColor textOnFill(const QColor& fill);

}  // namespace tintwell::views
