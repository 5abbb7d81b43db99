#pragma once

#include <QPalette>

class QApplication;

namespace tintwell::views {

// The application palette of the dark look, built from Palette.
QPalette darkPalette();

// Fusion, the dark palette and the body font for the whole application: the same look on every
// platform, whatever the desktop's own theme.
void applyDarkLook(QApplication& application);

}  // namespace tintwell::views
