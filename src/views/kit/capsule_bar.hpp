#pragma once

#include <QColor>
#include <QWidget>

namespace tintwell::views {

// A level bar: a rounded track over the full width and, from the left, a rounded fill for a
// fraction of it.
class CapsuleBar : public QWidget {
  Q_OBJECT

 public:
  explicit CapsuleBar(QWidget* parent = nullptr);

  // Clamped to 0...1; a value that is not a number counts as 0.
  void setFraction(double fraction);
  double fraction() const { return fraction_; }

  void setFillColor(const QColor& color);
  QColor fillColor() const { return fill_; }
  // White at opacity 0.08 unless set.
  void setTrackColor(const QColor& color);
  QColor trackColor() const { return track_; }

  // The bar's height, and so its fixed widget height (8 unless set).
  void setBarHeight(int pixels);
  int barHeight() const { return barHeight_; }

  // A fill above zero is drawn at least this wide, so that a tiny share stays visible (0 unless
  // set).
  void setMinimumFillWidth(int pixels);

  // The width of the fill for a given track width.
  qreal fillWidth(qreal trackWidth) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_ = 0;
  QColor fill_;
  QColor track_;
  int barHeight_ = 8;
  int minimumFillWidth_ = 0;
};

}  // namespace tintwell::views
