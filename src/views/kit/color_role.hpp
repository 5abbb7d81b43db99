#pragma once

namespace tintwell::views {

// The colours every view names, so that descriptions stay free of drawing and compare without
// a display; palette.hpp maps them to colours.
enum class ColorRole {
  primaryText,
  secondaryText,
  accent,
  good,
  info,
  warning,
  critical,
  unknown,        // what has no colour of its own
  standardClean,  // the green of standard head cleans
  deepClean,      // the violet of deep head cleans
  ink,            // the colour of the ink named alongside
};

// A role at an opacity, which multiplies the role's own: translucent whites stay translucent.
struct Tint {
  ColorRole role = ColorRole::primaryText;
  double opacity = 1.0;
  bool operator==(const Tint&) const = default;
};

}  // namespace tintwell::views
