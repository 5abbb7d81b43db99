#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "views/supply/ink_supply_text.hpp"

namespace tintwell::views {

// The drawn colour of a role.
QColor supplyColor(const SupplyColor& color);

// A rounded rectangle of radius 12 in the raised fill, without outline: the background of one
// stock row or alert row.
class RaisedPanel : public QWidget {
 public:
  explicit RaisedPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A label in one font and colour; `wraps` lets it grow in height instead of being cut.
QLabel* supplyLabel(const QString& text, const QFont& font, const QColor& color,
                    bool wraps = false);
void setLabelColor(QLabel& label, const QColor& color);

// A borderless button that shows only a symbol in one colour ("minus.circle.fill").
QToolButton* symbolButton(const QString& symbol, int pixels);
void tintSymbolButton(QToolButton& button, const QString& symbol, const QColor& color);

}  // namespace tintwell::views
