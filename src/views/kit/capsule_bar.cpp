/*
 * Paints a level bar from a fraction, two colours and a height. The setters bring sizes and
 * fraction into range before storing them and then ask for a repaint; painting takes the fill's
 * pixels from fillWidth.
 */
#include "views/kit/capsule_bar.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "views/kit/palette.hpp"

namespace tintwell::views {

CapsuleBar::CapsuleBar(QWidget* parent)
    : QWidget(parent), fill_(Palette::accent()), track_(Palette::makeWhite(0.08)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(barHeight_);
}

void CapsuleBar::setFraction(double fraction) {
  // NaN is caught first because std::clamp would pass it through.
  const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  if (clamped == fraction_) return;
  fraction_ = clamped;
  update();
}

void CapsuleBar::setFillColor(const QColor& color) {
  fill_ = color;
  update();
}

void CapsuleBar::setTrackColor(const QColor& color) {
  track_ = color;
  update();
}

void CapsuleBar::setBarHeight(int pixels) {
  barHeight_ = std::max(1, pixels);
  setFixedHeight(barHeight_);
  updateGeometry();
  update();
}

void CapsuleBar::setMinimumFillWidth(int pixels) {
  minimumFillWidth_ = std::max(0, pixels);
  update();
}

qreal CapsuleBar::fillWidth(qreal trackWidth) const {
  if (fraction_ <= 0 || trackWidth <= 0) return 0;
  // The minimum lifts small shares but never past the track: 1% of 100 pixels with a minimum of 4
  // gives 4, on a 3 pixel track 3.
  return std::min(trackWidth, std::max<qreal>(trackWidth * fraction_, minimumFillWidth_));
}

QSize CapsuleBar::sizeHint() const {
  return {120, barHeight_};
}
QSize CapsuleBar::minimumSizeHint() const {
  return {barHeight_, barHeight_};
}

void CapsuleBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred if the widget is taller than the bar.
  const QRectF bar(0, (height() - barHeight_) / 2.0, width(), barHeight_);
  const auto capsule = [&painter](const QRectF& rect, const QColor& color) {
    // Half the shorter side, so a fill 4 wide and 8 high gets radius 2.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
  };
  capsule(bar, track_);
  const qreal filled = fillWidth(bar.width());
  if (filled > 0) capsule(QRectF(bar.left(), bar.top(), filled, bar.height()), fill_);
}

}  // namespace tintwell::views
