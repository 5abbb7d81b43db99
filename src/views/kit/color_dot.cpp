/*
 * Paints a circle in a widget kept exactly as large as its diameter, which is at least one pixel,
 * with an optional outline on top.
 */
#include "views/kit/color_dot.hpp"

#include <QPainter>
#include <algorithm>

#include "views/kit/palette.hpp"

namespace tintwell::views {

ColorDot::ColorDot(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(std::max(1, diameter)), color_(Palette::secondaryText()) {
  setFixedSize(diameter_, diameter_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColorDot::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ColorDot::setStroke(const QColor& color, qreal width) {
  stroke_ = color;
  strokeWidth_ = width;
  update();
}

void ColorDot::setDiameter(int diameter) {
  diameter_ = std::max(1, diameter);
  setFixedSize(diameter_, diameter_);
  update();
}

void ColorDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(0, 0, diameter_, diameter_);
  // Otherwise the painter's default pen would draw a line around the fill.
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawEllipse(circle);
  if (stroke_) {
    // A pen straddles its path, so the path moves in by half the width: a 2 pixel stroke on an 8
    // pixel dot runs along a circle of 6 and ends at the dot's edge.
    const qreal half = strokeWidth_ / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(*stroke_, strokeWidth_));
    painter.drawEllipse(circle.adjusted(half, half, -half, -half));
  }
}

}  // namespace tintwell::views
