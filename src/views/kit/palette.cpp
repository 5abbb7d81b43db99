/*
 * Holds the fixed colours of the dark look and the rules that pick among them. A role leads to one
 * palette colour, except the ink role, which goes by name through inkColor; a tint resolves its
 * role the same way and then scales the opacity. For text on a coloured control, textOnFill
 * compares two candidates by their contrast with the fill.
 */
#include "views/kit/palette.hpp"

#include <algorithm>
#include <cmath>

#include "views/kit/display_text.hpp"

namespace tintwell::views {

QColor Palette::makeColor(double red, double green, double blue) {
  return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                          static_cast<float>(blue), 1.0F);
}

QColor Palette::makeWhite(double opacity) {
  return QColor::fromRgbF(1.0F, 1.0F, 1.0F, static_cast<float>(opacity));
}

const QColor& Palette::pageBackground() {
  // A static inside the function is built on the first call, so the colour is ready even for
  // static objects elsewhere that ask for it before main. The colours below work alike.
  static const QColor color = makeColor(0.05, 0.06, 0.07);
  return color;
}
const QColor& Palette::cardFill() {
  static const QColor color = makeColor(0.11, 0.12, 0.13);
  return color;
}
const QColor& Palette::insetCardFill() {
  static const QColor color = makeColor(0.08, 0.09, 0.10);
  return color;
}
const QColor& Palette::raisedFill() {
  static const QColor color = makeColor(0.15, 0.16, 0.17);
  return color;
}
const QColor& Palette::cardStroke() {
  // Being translucent, the stroke lightens whatever lies under it: over the card fill's red of
  // 0.11 it gives about 0.16.
  static const QColor color = makeWhite(0.06);
  return color;
}
const QColor& Palette::accent() {
  static const QColor color = makeColor(0.45, 0.73, 0.98);
  return color;
}
const QColor& Palette::secondaryText() {
  static const QColor color = makeWhite(0.46);
  return color;
}
const QColor& Palette::primaryText() {
  static const QColor color = makeWhite(1.0);
  return color;
}
const QColor& Palette::good() {
  static const QColor color = makeColor(0.36, 0.84, 0.48);
  return color;
}
const QColor& Palette::info() {
  static const QColor color = makeColor(0.29, 0.56, 0.98);
  return color;
}
const QColor& Palette::warning() {
  static const QColor color = makeColor(0.95, 0.62, 0.28);
  return color;
}
const QColor& Palette::critical() {
  static const QColor color = makeColor(0.95, 0.38, 0.40);
  return color;
}
const QColor& Palette::unknown() {
  static const QColor color = makeWhite(0.28);
  return color;
}

const QColor& Palette::standardClean() {
  static const QColor color = makeColor(0.45, 0.72, 0.55);
  return color;
}
const QColor& Palette::deepClean() {
  static const QColor color = makeColor(0.55, 0.42, 0.78);
  return color;
}

QColor color(ColorRole role, std::string_view inkName) {
  switch (role) {
    case ColorRole::primaryText:
      return Palette::primaryText();
    case ColorRole::secondaryText:
      return Palette::secondaryText();
    case ColorRole::accent:
      return Palette::accent();
    case ColorRole::good:
      return Palette::good();
    case ColorRole::info:
      return Palette::info();
    case ColorRole::warning:
      return Palette::warning();
    case ColorRole::critical:
      return Palette::critical();
    case ColorRole::unknown:
      return Palette::unknown();
    case ColorRole::standardClean:
      return Palette::standardClean();
    case ColorRole::deepClean:
      return Palette::deepClean();
    case ColorRole::ink:
      return inkColor(inkName);
  }
  // Reached only by a value that is none of the cases above. With no default in the switch, a
  // compiler can warn when a new role is left out.
  return Palette::primaryText();
}

QColor withOpacity(QColor color, double opacity) {
  // Multiplying keeps a translucent colour translucent: secondary text (0.46) at 0.5 ends at 0.23.
  // The colour is a copy, so the shared palette entry stays as it is.
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QColor color(Tint tint, std::string_view inkName) {
  return withOpacity(color(tint.role, inkName), tint.opacity);
}

QColor selectionHighlight() {
  return QColor(0, 122, 255);
}

namespace {
// Undoes the sRGB curve for each channel, then adds the channels by weights that sum to 1, so
// black gives 0 and white 1. Alpha is ignored, which is why the contrast holds for opaque colours
// only.
double relativeLuminance(const QColor& color) {
  const auto channel = [](float value) {
    const double c = value;
    // Near black the curve is a straight line, above that a power: 0.5 becomes about 0.21.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = color.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}
}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double first = relativeLuminance(a);
  const double second = relativeLuminance(b);
  // The 0.05 keeps the divisor above zero: white on black is 1.05 / 0.05 = 21, equal colours give
  // 1. Taking max and min makes the order of the arguments irrelevant.
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor textOnFill(const QColor& fill) {
  const QColor& light = Palette::primaryText();
  const QColor& dark = Palette::pageBackground();
  // On the accent colour, light text reaches about 2.1 and the dark page colour about 9.3, so dark
  // wins. A tie goes to light.
  return contrastRatio(light, fill) >= contrastRatio(dark, fill) ? light : dark;
}

}  // namespace tintwell::views
