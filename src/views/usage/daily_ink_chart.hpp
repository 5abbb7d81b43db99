#pragma once

#include <QChartView>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "views/usage/ink_usage_descriptions.hpp"

class QBarSet;
class QCategoryAxis;
class QFrame;
class QLabel;
class QStackedBarSeries;
class QValueAxis;

namespace tintwell::views::usage {

// The stacked daily bar chart: one bar per day point, printing below cleaning, with a hover
// rule and read-out. It only draws what it is given; the tab decides which day is hovered.
class DailyInkChart : public QChartView {
 public:
  explicit DailyInkChart(QWidget* parent = nullptr);

  // One bar per point, stacked from the segments of those days, on a date axis (or side by
  // side with breaks, when a date axis would make bars too narrow); at most `desiredMarks`
  // date labels under them.
  void setDays(const std::vector<InkUsageDayPoint>& daily,
               const std::vector<ChartDaySegment>& segments, int desiredMarks);
  std::size_t dayCount() const { return daily_.size(); }
  const DailyChartLayout& dayLayout() const { return layout_; }

  // The pointer over a day of the axis (with or without a bar), or leaving the chart. Moves
  // outside the plot keep the last.
  std::function<void(Instant day)> onHover;
  std::function<void()> onLeave;

  // The rule and read-out at the bar of day point `index`, or none.
  void setReadout(std::optional<std::size_t> index, const std::vector<ReadoutLine>& lines);
  std::optional<std::size_t> readoutIndex() const { return readoutIndex_; }
  QFrame* readout() const { return readout_; }
  // The read-out's lines as shown.
  QStringList readoutTexts() const;

  // Where the bar of day point `index` stands at the given height in the plot, in viewport
  // coordinates.
  QPoint barPosition(std::size_t index, double milliliters = 0) const;
  // Where the axis marks a break before the point at slot `slot`, in viewport coordinates.
  QPoint breakPosition(std::size_t slot) const;
  QRectF plotAreaInViewport() const;
  QStringList xLabels() const;
  QBarSet* printingSet() const { return printing_; }
  QBarSet* cleaningSet() const { return cleaning_; }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeReadout();
  // Lays the days out for the plot's width and draws their bars and labels.
  void drawDays();
  // The x value of day point `index`'s bar.
  double slotCentre(std::size_t index) const;
  QPointF scenePoint(double x, double milliliters = 0) const;

  QStackedBarSeries* series_;
  QBarSet* printing_ = nullptr;
  QBarSet* cleaning_ = nullptr;
  QCategoryAxis* xAxis_;
  QValueAxis* yAxis_;
  std::vector<InkUsageDayPoint> daily_;
  std::vector<ChartDaySegment> segments_;
  int desiredMarks_ = 6;
  DailyChartLayout layout_;
  std::optional<std::size_t> readoutIndex_;
  QFrame* readout_;
  // The read-out's lines, made once and refilled: labels made inside a frame on screen would
  // stay hidden until later, and the frame would be measured without them.
  std::vector<QLabel*> readoutLabels_;
};

}  // namespace tintwell::views::usage
