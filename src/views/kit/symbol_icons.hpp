#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <vector>

namespace tintwell::views {

// Icons for the symbol names the views use ("drop.fill", "gearshape"), drawn by this project
// as one-colour SVG shapes and tinted when they are drawn. A name without an icon gives a
// neutral placeholder.

// Every name that has an icon of its own, sorted.
const std::vector<QString>& symbolNames();
bool hasSymbol(const QString& name);

// The icon in one colour, sharp at any size. The disabled mode is the same colour, faded.
QIcon symbolIcon(const QString& name, const QColor& tint);
// A square pixmap of `pixels` logical pixels.
QPixmap symbolPixmap(const QString& name, int pixels, const QColor& tint,
                     qreal devicePixelRatio = 1.0);

}  // namespace tintwell::views
