/*
 * Turns the values a description holds into ones Qt can draw: a role and an opacity become a
 * QColor, and UTF-8 bytes become a QString.
 */
#include "views/dashboard/view_tint.hpp"

#include "views/palette.hpp"

namespace tintwell::views::dashboard {

QColor color(Tint tint) {
  // The switch has no default: a role without its own case would leave this an invalid QColor.
  QColor base;
  switch (tint.role) {
    case PaletteRole::primaryText:
      base = Palette::primaryText();
      break;
    case PaletteRole::secondaryText:
      base = Palette::secondaryText();
      break;
    case PaletteRole::accent:
      base = Palette::accent();
      break;
    case PaletteRole::good:
      base = Palette::good();
      break;
    case PaletteRole::info:
      base = Palette::info();
      break;
    case PaletteRole::warning:
      base = Palette::warning();
      break;
    case PaletteRole::critical:
      base = Palette::critical();
      break;
  }
  // Opacity multiplies what the colour already has: the palette's translucent whites stay
  // translucent.
  base.setAlphaF(static_cast<float>(base.alphaF() * tint.opacity));
  // A base alpha of 0.6 with opacity 0.5 comes out near 0.3.
  return base;
}

QString shownText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace tintwell::views::dashboard
