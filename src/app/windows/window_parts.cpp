#include "app/windows/window_parts.hpp"

#include <QFrame>
#include <QPalette>

#include "views/palette.hpp"

namespace tintwell::app {

void setLabelColor(QLabel& label, const QColor& color) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  label.setPalette(palette);
}

QLabel* styledLabel(const QString& text, views::TextStyle style, const QColor& color, bool wraps) {
  auto* label = new QLabel(text);
  label->setFont(views::font(style));
  label->setTextFormat(Qt::PlainText);
  setLabelColor(*label, color);
  // A wrapping label asks its layout for the height its width needs.
  if (wraps) label->setWordWrap(true);
  return label;
}

QWidget* divider() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  QColor color = views::Palette::primaryText();
  color.setAlphaF(color.alphaF() * 0.25F);
  palette.setColor(QPalette::Window, color);
  line->setPalette(palette);
  return line;
}

QPushButton* sheetButton(const QString& text, bool prominent) {
  auto* button = new QPushButton(text);
  button->setAutoDefault(false);
  button->setDefault(false);
  if (prominent) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, views::Palette::accent());
    palette.setColor(QPalette::ButtonText, QColor(Qt::white));
    button->setPalette(palette);
  }
  return button;
}

}  // namespace tintwell::app
