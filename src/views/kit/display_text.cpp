/*
 * Turns numbers, ink names and version parts into the texts and colours that views show. Missing
 * or unusable numbers end in the same dash, and ink names are first stripped of their label, then
 * matched by prefix and at last exactly.
 */
#include "views/kit/display_text.hpp"

#include <cmath>
#include <string>

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"
#include "history/ink_keys.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::views {

namespace {

QColor grey(double whiteLevel) {
  return Palette::makeColor(whiteLevel, whiteLevel, whiteLevel);
}

}  // namespace

QString absentText() {
  return QString(QChar(emDash));
}

QString percentText(std::optional<double> percent) {
  if (!percent || !std::isfinite(*percent)) return absentText();
  const auto whole = truncatedInt64(std::round(*percent));
  // A finite value can still be too large for an integer, such as 1e300, and gets the dash here.
  if (!whole) return absentText();
  return fromUtf8(formatInteger(*whole)) + u'%';
}

QString mlNumberText(double millilitres) {
  if (!std::isfinite(millilitres)) return absentText();
  const bool nearlyWhole = std::fabs(millilitres - std::round(millilitres)) < 0.05;
  // Examples: 12.04 gives "12", 12.3 gives "12.3" and 125 gives "125.0". The limit is tested
  // before rounding, so 99.97 gives "100" while 100 gives "100.0".
  std::string text = formatFixed(millilitres, millilitres < 100 && nearlyWhole ? 0 : 1);
  // A small negative amount would read "-0" or "-0.0"; no amount is less than nothing.
  if (text == "-0" || text == "-0.0") text.erase(0, 1);
  return fromUtf8(text);
}

QColor inkColor(std::string_view name) {
  const std::string n = strippedInkLabel(name);
  const auto startsWith = [&](std::string_view prefix) {
    // The full name is tried as well, so a prefix still matches if stripping has removed part of
    // it.
    return hasCharacterPrefix(n, prefix) || hasCharacterPrefix(name, prefix);
  };
  if (startsWith("Moisturizing Fluid")) return Palette::makeColor(0.55, 0.82, 0.95);
  if (startsWith("Waste")) return grey(0.35);

  // From here the whole stripped name must match. The view points into n, which has to outlive it.
  const std::string_view key = n;
  if (key == "Cyan") return Palette::makeColor(0.20, 0.78, 0.95);
  if (key == "Magenta") return Palette::makeColor(0.93, 0.28, 0.55);
  if (key == "Yellow") return Palette::makeColor(0.98, 0.86, 0.20);
  // True black would nearly vanish on the dark page, so this ink is shown as a mid grey.
  if (key == "Black") return grey(0.55);
  if (key == "White" || key == "Rigid White" || key == "Flexible White") return grey(1.0);
  if (key == "Varnish") return Palette::makeColor(0.55, 0.78, 0.95);
  if (key == "Fluorescent Red") return Palette::makeColor(1.00, 0.28, 0.38);
  if (key == "Fluorescent Yellow") return Palette::makeColor(0.86, 1.00, 0.25);
  return grey(0.65);
}

QColor inkColor(const QString& name) {
  const std::string utf8 = name.toStdString();
  return inkColor(std::string_view(utf8));
}

QString appVersionText(std::optional<std::string_view> shortVersion,
                       std::optional<std::string_view> buildNumber) {
  const auto part = [](std::optional<std::string_view> text) {
    return text ? fromUtf8(*text) : absentText();
  };
  // Each part falls back by itself: a missing build number gives "1.4 (—)".
  return part(shortVersion) + QStringLiteral(" (") + part(buildNumber) + QLatin1Char(')');
}

}  // namespace tintwell::views
