#pragma once

#include <QColor>
#include <QString>
#include <string_view>

namespace tintwell::views::dashboard {

// A colour of the palette by its role, so that the descriptions stay free of drawing.
enum class PaletteRole { primaryText, secondaryText, accent, good, info, warning, critical };

struct Tint {
  PaletteRole role = PaletteRole::primaryText;
  double opacity = 1.0;
  bool operator==(const Tint&) const = default;
};

QColor color(Tint tint);

// UTF-8 from the printer or the history as shown text.
QString shownText(std::string_view utf8);

}  // namespace tintwell::views::dashboard
