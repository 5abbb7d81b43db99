#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace tintwell::views {

// The rounded card behind a group of content: the card fill (or the darker inset fill) with a
// faint one-pixel outline.
struct CardBackground {
  bool inset = false;
  qreal cornerRadius = 18;

  void paint(QPainter& painter, const QRectF& rect) const;
};

// A container drawn on a CardBackground. Give it a layout like any other widget.
class CardFrame : public QWidget {
  Q_OBJECT

 public:
  explicit CardFrame(QWidget* parent = nullptr);
  explicit CardFrame(CardBackground background, QWidget* parent = nullptr);

  const CardBackground& background() const { return background_; }
  void setBackground(CardBackground background);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CardBackground background_;
};

// A container filled with one colour inside rounded corners, without outline: a stock row, a
// usage tile, a block of tank cards.
class FilledPanel : public QWidget {
 public:
  FilledPanel(QColor fill, qreal cornerRadius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  qreal cornerRadius_;
};

}  // namespace tintwell::views
