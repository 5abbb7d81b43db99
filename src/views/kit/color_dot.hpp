#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace tintwell::views {

// A filled circle of a fixed diameter, optionally outlined: status lights and ink swatches.
class ColorDot : public QWidget {
  Q_OBJECT

 public:
  explicit ColorDot(int diameter = 8, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  QColor color() const { return color_; }
  // An outline drawn inside the circle, so that the dot keeps its size.
  void setStroke(const QColor& color, qreal width = 1.0);
  void setDiameter(int diameter);
  int diameter() const { return diameter_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int diameter_;
  QColor color_;
  std::optional<QColor> stroke_;
  qreal strokeWidth_ = 1.0;
};

}  // namespace tintwell::views
