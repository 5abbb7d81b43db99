/*
 * Paints two kinds of rounded container. CardFrame leaves its drawing to CardBackground, which
 * fills and outlines a rectangle on whatever painter it is given, while FilledPanel fills its own
 * area with one colour.
 */
#include "views/kit/card_frame.hpp"

#include <QPainter>
#include <QPainterPath>

#include "views/kit/palette.hpp"

namespace tintwell::views {

void CardBackground::paint(QPainter& painter, const QRectF& rect) const {
  // The painter belongs to the caller, so the changed render hint is undone at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The outline is centred on a line half a pixel inside, so that it stays one crisp pixel.
  const QRectF outline = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  // Small cards cap the radius at half the shorter side: a card of 101 by 31 has an outline of 100
  // by 30, so 18 becomes 15.
  const qreal radius = std::min(cornerRadius, std::min(outline.width(), outline.height()) / 2);
  QPainterPath path;
  path.addRoundedRect(outline, radius, radius);
  painter.fillPath(path, inset ? Palette::insetCardFill() : Palette::cardFill());
  QPen pen(Palette::cardStroke(), 1.0);
  pen.setMiterLimit(10);
  painter.strokePath(path, pen);
  painter.restore();
}

CardFrame::CardFrame(QWidget* parent) : CardFrame(CardBackground{}, parent) {}

CardFrame::CardFrame(CardBackground background, QWidget* parent)
    : QWidget(parent), background_(background) {}

void CardFrame::setBackground(CardBackground background) {
  background_ = background;
  update();
}

void CardFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  background_.paint(painter, QRectF(rect()));
}

FilledPanel::FilledPanel(QColor fill, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), fill_(fill), cornerRadius_(cornerRadius) {}

// Without an outline there is no half-pixel inset; the fill reaches the widget's edges.
void FilledPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  painter.fillPath(path, fill_);
}

}  // namespace tintwell::views
