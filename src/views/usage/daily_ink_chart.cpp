#include "views/usage/daily_ink_chart.hpp"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFrame>
#include <QGraphicsLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>

#include "views/kit/palette.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views::usage {

namespace {

// The read-out box: a raised, outlined rounded rectangle holding the day's lines.
class ReadoutFrame final : public QFrame {
 public:
  explicit ReadoutFrame(QWidget* parent) : QFrame(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = Palette::raisedFill();
    fill.setAlphaF(static_cast<float>(fill.alphaF() * 0.96));
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(Palette::cardStroke(), 1));
  }
};

void styleAxis(QAbstractAxis& axis) {
  axis.setLabelsBrush(Palette::secondaryText());
  axis.setLabelsFont(views::font(TextStyle::caption));
  axis.setGridLinePen(QPen(Palette::cardStroke(), 0.5));
  axis.setLineVisible(false);
  axis.setMinorGridLineVisible(false);
}

}  // namespace

DailyInkChart::DailyInkChart(QWidget* parent)
    : QChartView(parent),
      series_(new QStackedBarSeries),
      xAxis_(new QCategoryAxis),
      yAxis_(new QValueAxis),
      readout_(new ReadoutFrame(viewport())),
      readoutLayout_(new QVBoxLayout(readout_)) {
  setObjectName(QStringLiteral("usageDailyChart"));
  setFrameShape(QFrame::NoFrame);
  setRenderHint(QPainter::Antialiasing);
  setBackgroundBrush(Qt::NoBrush);
  setStyleSheet(QStringLiteral("background: transparent"));
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setRubberBand(QChartView::NoRubberBand);

  auto* c = chart();
  c->setBackgroundVisible(false);
  c->setPlotAreaBackgroundVisible(false);
  c->setMargins(QMargins(0, 0, 0, 0));
  c->layout()->setContentsMargins(0, 0, 0, 0);
  c->setBackgroundRoundness(0);
  c->legend()->hide();  // the tab draws its own, aligned to the leading edge
  c->setAnimationOptions(QChart::NoAnimation);

  series_->setBarWidth(0.7);
  c->addSeries(series_);
  styleAxis(*xAxis_);
  xAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  styleAxis(*yAxis_);
  yAxis_->setLabelFormat(QStringLiteral("%.2f"));
  c->addAxis(xAxis_, Qt::AlignBottom);
  c->addAxis(yAxis_, Qt::AlignLeft);
  series_->attachAxis(xAxis_);
  series_->attachAxis(yAxis_);

  readout_->setObjectName(QStringLiteral("usageHoverReadout"));
  readoutLayout_->setContentsMargins(8, 8, 8, 8);
  readoutLayout_->setSpacing(4);
  readout_->hide();
}

void DailyInkChart::setDays(const std::vector<InkUsageDayPoint>& daily,
                            const std::vector<ChartDaySegment>& segments, int desiredMarks) {
  dayCount_ = daily.size();
  std::map<Instant, std::size_t> indexOfDay;
  for (std::size_t i = 0; i < daily.size(); ++i) indexOfDay.emplace(daily[i].day, i);
  QList<qreal> printed(static_cast<qsizetype>(dayCount_), 0.0);
  QList<qreal> cleaned(static_cast<qsizetype>(dayCount_), 0.0);
  double highest = 0;
  for (const auto& segment : segments) {
    auto it = indexOfDay.find(segment.day);
    if (it == indexOfDay.end()) continue;
    auto& values = segment.kind == ChartInkKind::printing ? printed : cleaned;
    values[static_cast<qsizetype>(it->second)] += segment.milliliters;
  }
  // Amounts too large to add up are left out rather than given to the axis as infinite.
  for (qsizetype i = 0; i < printed.size(); ++i) {
    if (!std::isfinite(printed[i])) printed[i] = 0;
    if (!std::isfinite(cleaned[i])) cleaned[i] = 0;
    const double stacked = printed[i] + cleaned[i];
    if (std::isfinite(stacked * 1.05)) highest = std::max(highest, stacked);
  }

  series_->clear();
  printing_ = new QBarSet(fromUtf8(chartInkKindRawValue(ChartInkKind::printing)));
  cleaning_ = new QBarSet(fromUtf8(chartInkKindRawValue(ChartInkKind::cleaning)));
  for (auto [set, role] :
       {std::pair{printing_, ColorRole::info}, std::pair{cleaning_, ColorRole::warning}}) {
    const QColor fill = color(role);
    set->setColor(fill);
    set->setBorderColor(fill);
    set->setPen(Qt::NoPen);
  }
  printing_->append(printed);
  cleaning_->append(cleaned);
  series_->append(printing_);  // first, so that printing stands at the bottom
  series_->append(cleaning_);

  for (const QString& label : xAxis_->categoriesLabels()) xAxis_->remove(label);
  const auto indices = xTickIndices(dayCount_, desiredMarks);
  const auto labels = xTickLabels(daily, indices);
  for (std::size_t i = 0; i < indices.size() && i < labels.size(); ++i) {
    xAxis_->append(fromUtf8(labels[i]), static_cast<qreal>(indices[i]));
  }
  xAxis_->setStartValue(-0.5);
  // Without days the axis still spans one slot, so that it never maps an empty range.
  xAxis_->setRange(-0.5, static_cast<qreal>(std::max<std::size_t>(dayCount_, 1)) - 0.5);

  yAxis_->setRange(0, highest > 0 ? highest * 1.05 : 1);
  yAxis_->applyNiceNumbers();

  if (readoutIndex_ && *readoutIndex_ >= dayCount_) setReadout(std::nullopt, {});
  placeReadout();
  viewport()->update();
}

void DailyInkChart::setReadout(std::optional<std::size_t> index,
                               const std::vector<ReadoutLine>& lines) {
  if (index && *index >= dayCount_) index.reset();
  readoutIndex_ = index;
  while (auto* item = readoutLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (index) {
    for (const auto& line : lines) {
      auto* label = new QLabel(fromUtf8(line.text), readout_);
      QFont f = views::font(
          line.style == ReadoutStyle::title ? TextStyle::caption : TextStyle::caption2,
          line.style == ReadoutStyle::title || line.style == ReadoutStyle::total ? QFont::DemiBold
                                                                                 : QFont::Normal);
      label->setFont(f);
      QPalette p = label->palette();
      p.setColor(QPalette::WindowText, color(line.color));
      label->setPalette(p);
      readoutLayout_->addWidget(label);
    }
  }
  readout_->setVisible(index.has_value());
  placeReadout();
  viewport()->update();
}

QStringList DailyInkChart::readoutTexts() const {
  QStringList texts;
  if (!readoutIndex_) return texts;
  for (int i = 0; i < readoutLayout_->count(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(readoutLayout_->itemAt(i)->widget())) {
      texts << label->text();
    }
  }
  return texts;
}

QRectF DailyInkChart::plotAreaInViewport() const {
  const QRectF inScene = chart()->mapToScene(chart()->plotArea()).boundingRect();
  return mapFromScene(inScene).boundingRect();
}

QPoint DailyInkChart::barPosition(std::size_t index, double milliliters) const {
  const QPointF inChart =
      chart()->mapToPosition(QPointF(static_cast<qreal>(index), milliliters), series_);
  return mapFromScene(chart()->mapToScene(inChart));
}

QStringList DailyInkChart::xLabels() const {
  return xAxis_->categoriesLabels();
}

void DailyInkChart::mouseMoveEvent(QMouseEvent* event) {
  QChartView::mouseMoveEvent(event);
  const QPointF inChart = chart()->mapFromScene(mapToScene(event->position().toPoint()));
  // In the margins the chart has no day for the pointer: the read-out stays where it was.
  if (!chart()->plotArea().contains(inChart)) return;
  const QPointF value = chart()->mapToValue(inChart, series_);
  if (auto index = hoverIndex(value.x(), dayCount_); index && onHover) onHover(*index);
}

bool DailyInkChart::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave && onLeave) onLeave();
  return QChartView::viewportEvent(event);
}

void DailyInkChart::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  if (!readoutIndex_) return;
  const QRectF plot = chart()->mapToScene(chart()->plotArea()).boundingRect();
  const QPointF at = chart()->mapToScene(
      chart()->mapToPosition(QPointF(static_cast<qreal>(*readoutIndex_), 0), series_));
  QColor color = Palette::primaryText();
  color.setAlphaF(static_cast<float>(color.alphaF() * 0.35));
  painter->save();
  painter->setPen(QPen(color, 1));
  painter->drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
  painter->restore();
}

void DailyInkChart::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  placeReadout();
}

void DailyInkChart::placeReadout() {
  if (!readoutIndex_) return;
  readout_->adjustSize();
  const QRectF plot = plotAreaInViewport();
  const QPoint bar = barPosition(*readoutIndex_);
  const QSize size = readout_->sizeHint();
  // Centred over the rule at the top of the plot, and pushed back inside it at either edge.
  double left = bar.x() - size.width() / 2.0;
  left = std::min(left, plot.right() - size.width());
  left = std::max(left, plot.left());
  readout_->setGeometry(static_cast<int>(left), static_cast<int>(plot.top()), size.width(),
                        size.height());
  readout_->raise();
}

}  // namespace tintwell::views::usage
