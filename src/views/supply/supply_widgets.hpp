#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "views/supply/ink_supply_text.hpp"

namespace tintwell::views {

// A rounded rectangle of radius 12 in the raised fill, without outline: the background of one
// stock row or alert row.
class RaisedPanel : public QWidget {
 public:
  explicit RaisedPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A borderless button that shows only a symbol in one colour ("minus.circle.fill").
QToolButton* symbolButton(const QString& symbol, int pixels);
void tintSymbolButton(QToolButton& button, const QString& symbol, const QColor& color);

}  // namespace tintwell::views
