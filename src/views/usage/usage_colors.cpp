/*
 * Turns a colour role into a QColor: the base comes from the palette, from fixed colours for the
 * two kinds of head clean, or from the ink's name, and the opacity then scales its alpha.
 */
#include "views/usage/usage_colors.hpp"

#include "views/display_text.hpp"
#include "views/palette.hpp"

namespace tintwell::views::usage {

QColor usageColor(const UsageColor& color, std::string_view inkName) {
  QColor base;
  switch (color.role) {
    case UsageColorRole::primaryText:
      base = Palette::primaryText();
      break;
    case UsageColorRole::secondaryText:
      base = Palette::secondaryText();
      break;
    case UsageColorRole::accent:
      base = Palette::accent();
      break;
    case UsageColorRole::info:
      base = Palette::info();
      break;
    case UsageColorRole::warning:
      base = Palette::warning();
      break;
    case UsageColorRole::standardClean:
      base = Palette::makeColor(0.45, 0.72, 0.55);
      break;
    case UsageColorRole::deepClean:
      base = Palette::makeColor(0.55, 0.42, 0.78);
      break;
    case UsageColorRole::neutral:
      base = Palette::unknown();
      break;
    case UsageColorRole::ink:
      base = inkColor(inkName);
      break;
  }
  // Multiplies the alpha instead of replacing it, so a translucent base stays translucent: 0.5 at
  // opacity 0.9 gives 0.45.
  base.setAlphaF(static_cast<float>(base.alphaF() * color.opacity));
  return base;
}

}  // namespace tintwell::views::usage
