#include "views/kit/fit_label.hpp"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tintwell::views {

namespace {

int pixelSizeOf(const QFont& font) {
  return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

QFont withPixelSize(QFont font, int pixels) {
  font.setPixelSize(pixels);
  return font;
}

bool fits(const QString& text, const QFont& font, int width) {
  return QFontMetricsF(font).horizontalAdvance(text) <= width;
}

}  // namespace

FittedText fitText(const QString& text, const QFont& font, int width, double minimumScale) {
  const int full = std::max(1, pixelSizeOf(font));
  if (fits(text, font, width)) return {font, text, false};
  const double scale = std::clamp(minimumScale, 0.0, 1.0);
  const int smallest = std::max(1, static_cast<int>(std::ceil(full * scale - 1e-9)));
  for (int pixels = full - 1; pixels >= smallest; --pixels) {
    QFont smaller = withPixelSize(font, pixels);
    if (fits(text, smaller, width)) return {smaller, text, false};
  }
  QFont smallestFont = withPixelSize(font, std::min(full, smallest));
  const QString cut =
      QFontMetricsF(smallestFont).elidedText(text, Qt::ElideRight, std::max(0, width));
  return {smallestFont, cut, cut != text};
}

FitLabel::FitLabel(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

FitLabel::FitLabel(const QString& text, QWidget* parent) : FitLabel(parent) {
  setText(text);
}

void FitLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void FitLabel::setMinimumScale(double scale) {
  minimumScale_ = std::clamp(scale, 0.0, 1.0);
  update();
}

void FitLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void FitLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

FittedText FitLabel::fitted() const {
  return fitText(text_, font(), width(), minimumScale_);
}

QSize FitLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
          static_cast<int>(std::ceil(metrics.height()))};
}

QSize FitLabel::minimumSizeHint() const {
  // Narrow enough for the ellipsis alone, as tall as the full-size text, so that rows of these
  // keep one height whatever each one's text shrinks to.
  const QFontMetricsF metrics(font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("\u2026")))),
          static_cast<int>(std::ceil(metrics.height()))};
}

void FitLabel::paintEvent(QPaintEvent*) {
  const FittedText shown = fitted();
  QPainter painter(this);
  painter.setFont(shown.font);
  painter.setPen(color_ ? *color_ : palette().color(QPalette::WindowText));
  painter.drawText(rect(), static_cast<int>(alignment_) | Qt::TextSingleLine, shown.text);
}

}  // namespace tintwell::views
