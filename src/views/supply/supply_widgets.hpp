#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "views/kit/card_frame.hpp"
#include "views/supply/ink_supply_descriptions.hpp"

namespace tintwell::views::supply {

// The raised panel behind one stock row or alert row.
FilledPanel* raisedPanel();

// A borderless button that shows only a symbol in one colour ("minus.circle.fill").
QToolButton* symbolButton(const QString& symbol, int pixels);
void tintSymbolButton(QToolButton& button, const QString& symbol, const QColor& color);

}  // namespace tintwell::views::supply
