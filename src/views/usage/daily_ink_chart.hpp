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
class QStackedBarSeries;
class QValueAxis;
class QVBoxLayout;

namespace tintwell::views::usage {

// The stacked daily bar chart: one bar per day point, printing below cleaning, with a hover
// rule and read-out. It only draws what it is given; the tab decides which day is hovered.
class DailyInkChart : public QChartView {
 public:
  explicit DailyInkChart(QWidget* parent = nullptr);

  // One bar per point, in order, stacked from the segments of those days; at most
  // `desiredMarks` date labels under them.
  void setDays(const std::vector<InkUsageDayPoint>& daily,
               const std::vector<ChartDaySegment>& segments, int desiredMarks);
  std::size_t dayCount() const { return dayCount_; }

  // The pointer over bar `index`, or leaving the chart. Moves outside the plot keep the last.
  std::function<void(std::size_t index)> onHover;
  std::function<void()> onLeave;

  // The rule and read-out at a bar, or none.
  void setReadout(std::optional<std::size_t> index, const std::vector<ReadoutLine>& lines);
  std::optional<std::size_t> readoutIndex() const { return readoutIndex_; }
  QFrame* readout() const { return readout_; }
  // The read-out's lines as shown.
  QStringList readoutTexts() const;

  // Where a bar's centre stands at the given height in the plot, in viewport coordinates.
  QPoint barPosition(std::size_t index, double milliliters = 0) const;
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

  QStackedBarSeries* series_;
  QBarSet* printing_ = nullptr;
  QBarSet* cleaning_ = nullptr;
  QCategoryAxis* xAxis_;
  QValueAxis* yAxis_;
  std::size_t dayCount_ = 0;
  std::optional<std::size_t> readoutIndex_;
  QFrame* readout_;
  QVBoxLayout* readoutLayout_;
};

}  // namespace tintwell::views::usage
