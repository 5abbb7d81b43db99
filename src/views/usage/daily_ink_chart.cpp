/*
 * Draws day points and their ink segments as stacked bars, with date marks, break marks, a hover
 * rule and a floating read-out. setDays stores its input and drawDays derives the bars from it, so
 * a new plot width can lead to another drawDays from the same data. The layout from the last
 * drawDays ties point indices to x slots, and the bars, marks, rule and hover all rely on it. A
 * mouse move draws nothing itself: it reports a day through onHover, and the rule and read-out
 * appear through setReadout.
 */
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
    // The frame lies over the plot, so it must let the mouse through; otherwise a pointer reaching
    // it would leave the viewport and trigger onLeave.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = Palette::raisedFill();
    // Scales the alpha the palette gives instead of replacing it, so that a translucent fill stays
    // translucent.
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

// The read-out is a child of the viewport, not an item of the scene, so it is placed in viewport
// coordinates. The chart takes ownership of the series and the axes once they are added to it.
DailyInkChart::DailyInkChart(QWidget* parent)
    : QChartView(parent),
      series_(new QStackedBarSeries),
      xAxis_(new QCategoryAxis),
      yAxis_(new QValueAxis),
      readout_(new ReadoutFrame(viewport())) {
  setObjectName(QStringLiteral("usageDailyChart"));
  setFrameShape(QFrame::NoFrame);
  setRenderHint(QPainter::Antialiasing);
  setBackgroundBrush(Qt::NoBrush);
  setStyleSheet(QStringLiteral("background: transparent"));
  setMouseTracking(true);
  // Without tracking, moves arrive only while a button is held. The viewport is the widget under
  // the pointer, so it needs the setting as well as the view.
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
  // Puts each date under the centre of its bar, since bars stand at whole x values; the default
  // would centre it between two category limits.
  xAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  styleAxis(*yAxis_);
  yAxis_->setLabelFormat(QStringLiteral("%.2f"));
  c->addAxis(xAxis_, Qt::AlignBottom);
  c->addAxis(yAxis_, Qt::AlignLeft);
  // An axis can be attached only after both it and the series belong to the chart.
  series_->attachAxis(xAxis_);
  series_->attachAxis(yAxis_);

  readout_->setObjectName(QStringLiteral("usageHoverReadout"));
  auto* readoutLayout = new QVBoxLayout(readout_);
  readoutLayout->setContentsMargins(8, 8, 8, 8);
  readoutLayout->setSpacing(4);
  readoutLayout->setSizeConstraint(QLayout::SetFixedSize);
  // Six is the most that readoutLines gives: title, printing, cleaning, total, cost and jobs.
  // setReadout adds labels if it is handed more.
  for (int i = 0; i < 6; ++i) {
    auto* label = new QLabel(readout_);
    label->setTextFormat(Qt::PlainText);
    readoutLayout->addWidget(label);
    readoutLabels_.push_back(label);
  }
  readout_->hide();

  // The plot's width decides between a date axis and days side by side.
  connect(c, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
    // Besides saving work, this ends the cycle: new bars and labels can change the plot's width
    // and so raise this signal again, until the layout stays the same.
    if (dailyChartLayout(daily_, plot.width()) == layout_) return;
    // Not inside the chart's own layout pass, which the new bars would change again.
    QMetaObject::invokeMethod(
        this, [this] { drawDays(); }, Qt::QueuedConnection);
  });
}

void DailyInkChart::setDays(const std::vector<InkUsageDayPoint>& daily,
                            const std::vector<ChartDaySegment>& segments, int desiredMarks) {
  daily_ = daily;
  segments_ = segments;
  desiredMarks_ = desiredMarks;
  drawDays();
}

void DailyInkChart::drawDays() {
  const double plotWidth = chart()->plotArea().width();
  // Before the chart is first laid out its plot has no width, so the viewport's width stands in;
  // the signal for the plot's change brings a redraw if that guess gave a different layout.
  layout_ = dailyChartLayout(daily_, plotWidth > 0 ? plotWidth : viewport()->width());
  const std::size_t slotCount = layout_.slotCount;
  // Segments find their slot by the exact instant of their day, so they must carry the same value
  // as the day point. If two points share an instant, the first one's slot is used.
  std::map<Instant, std::size_t> slotOfDay;
  for (std::size_t i = 0; i < daily_.size(); ++i) {
    slotOfDay.emplace(daily_[i].day, layout_.slotOfPoint[i]);
  }
  // One value per slot, with zeros for days that have no point: a bar's place is its position in
  // the set, so a missing entry would shift all later bars.
  QList<qreal> printed(static_cast<qsizetype>(slotCount), 0.0);
  QList<qreal> cleaned(static_cast<qsizetype>(slotCount), 0.0);
  double highest = 0;
  for (const auto& segment : segments_) {
    auto it = slotOfDay.find(segment.day);
    if (it == slotOfDay.end()) continue;
    auto& values = segment.kind == ChartInkKind::printing ? printed : cleaned;
    values[static_cast<qsizetype>(it->second)] += segment.milliliters;
  }
  // Amounts too large to add up are left out rather than given to the axis as infinite.
  for (qsizetype i = 0; i < printed.size(); ++i) {
    if (!std::isfinite(printed[i])) printed[i] = 0;
    if (!std::isfinite(cleaned[i])) cleaned[i] = 0;
    const double stacked = printed[i] + cleaned[i];
    // Tested with the headroom included, because the axis range below multiplies the highest stack
    // by 1.05.
    if (std::isfinite(stacked * 1.05)) highest = std::max(highest, stacked);
  }

  // This deletes the old bar sets, so pointers from printingSet() and cleaningSet() do not outlive
  // a redraw.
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
  series_->setBarWidth(dailyBarShare);

  // The old marks must go first: the axis refuses a label it already has, or a value not above the
  // last one, so leftovers would block the new marks.
  for (const QString& label : xAxis_->categoriesLabels()) xAxis_->remove(label);
  const auto indices = xTickIndices(slotCount, desiredMarks_);
  const auto labels = xTickLabels(daily_, layout_, indices);
  for (std::size_t i = 0; i < indices.size() && i < labels.size(); ++i) {
    xAxis_->append(fromUtf8(labels[i]), static_cast<qreal>(indices[i]));
  }
  // Bars are centred on whole numbers, so the axis begins and ends half a slot outside them: 30
  // slots run from -0.5 to 29.5.
  xAxis_->setStartValue(-0.5);
  // Without days the axis still spans one slot, so that it never maps an empty range.
  xAxis_->setRange(-0.5, static_cast<qreal>(std::max<std::size_t>(slotCount, 1)) - 0.5);

  // With no ink the axis runs from 0 to 1 instead of being empty. Otherwise it gets 5% headroom, 2
  // ml giving 2.1, before the range is rounded to even steps.
  yAxis_->setRange(0, highest > 0 ? highest * 1.05 : 1);
  yAxis_->applyNiceNumbers();

  // The kept index may point past a shorter list of days. One that still fits stays, and only its
  // place is worked out again.
  if (readoutIndex_ && *readoutIndex_ >= daily_.size()) setReadout(std::nullopt, {});
  placeReadout();
  viewport()->update();
}

// An index past the last day counts as none. The labels form a pool that grows but never shrinks;
// spare ones are hidden, which readoutTexts uses to leave them out.
void DailyInkChart::setReadout(std::optional<std::size_t> index,
                               const std::vector<ReadoutLine>& lines) {
  if (index && *index >= daily_.size()) index.reset();
  readoutIndex_ = index;
  const std::size_t shown = index ? lines.size() : 0;
  auto* readoutLayout = readout_->layout();
  while (readoutLabels_.size() < shown) {
    auto* label = new QLabel(readout_);
    label->setTextFormat(Qt::PlainText);
    readoutLayout->addWidget(label);
    readoutLabels_.push_back(label);
  }
  for (std::size_t i = 0; i < readoutLabels_.size(); ++i) {
    QLabel* label = readoutLabels_[i];
    if (i >= shown) {
      label->hide();
      label->clear();
      continue;
    }
    const ReadoutLine& line = lines[i];
    label->setText(fromUtf8(line.text));
    label->setFont(views::font(
        line.style == ReadoutStyle::title ? TextStyle::caption : TextStyle::caption2,
        line.style == ReadoutStyle::title || line.style == ReadoutStyle::total ? QFont::DemiBold
                                                                               : QFont::Normal));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color(line.color));
    label->setPalette(p);
    // Shown now, not with the frame's next showing, so that the frame is measured with it.
    label->show();
  }
  readout_->setVisible(index.has_value());
  placeReadout();
  // The rule is painted in drawForeground, so moving it needs a repaint as well as the new frame
  // position.
  viewport()->update();
}

QStringList DailyInkChart::readoutTexts() const {
  QStringList texts;
  if (!readoutIndex_) return texts;
  for (const QLabel* label : readoutLabels_) {
    // isHidden() looks at the label's own state. isVisible() would also be false while the window
    // is not on screen.
    if (!label->isHidden()) texts << label->text();
  }
  return texts;
}

QRectF DailyInkChart::plotAreaInViewport() const {
  const QRectF inScene = chart()->mapToScene(chart()->plotArea()).boundingRect();
  return mapFromScene(inScene).boundingRect();
}

double DailyInkChart::slotCentre(std::size_t index) const {
  // An index the layout does not know is taken as its own slot number.
  return index < layout_.slotOfPoint.size() ? static_cast<double>(layout_.slotOfPoint[index])
                                            : static_cast<double>(index);
}

QPointF DailyInkChart::scenePoint(double x, double milliliters) const {
  return chart()->mapToScene(chart()->mapToPosition(QPointF(x, milliliters), series_));
}

QPoint DailyInkChart::barPosition(std::size_t index, double milliliters) const {
  return mapFromScene(scenePoint(slotCentre(index), milliliters));
}

QPoint DailyInkChart::breakPosition(std::size_t slot) const {
  // The mark lies midway between two bars: a break before slot 5 is at x 4.5.
  return mapFromScene(scenePoint(static_cast<double>(slot) - 0.5));
}

QStringList DailyInkChart::xLabels() const {
  return xAxis_->categoriesLabels();
}

void DailyInkChart::mouseMoveEvent(QMouseEvent* event) {
  QChartView::mouseMoveEvent(event);
  // The pointer goes from viewport to scene to chart coordinates, the ones plotArea() and
  // mapToValue() use.
  const QPointF inChart = chart()->mapFromScene(mapToScene(event->position().toPoint()));
  // In the margins the chart has no day for the pointer: the read-out stays where it was.
  if (!chart()->plotArea().contains(inChart)) return;
  const QPointF value = chart()->mapToValue(inChart, series_);
  const auto slot = hoverIndex(value.x(), layout_.slotCount);
  if (!slot || !onHover) return;
  // A slot stands for a day whether or not it has a bar; a day the zone skips has no start.
  if (const auto date = slotDate(layout_, daily_, *slot)) {
    if (const auto day = startOfLocalDay(*date)) onHover(*day);
  }
}

bool DailyInkChart::viewportEvent(QEvent* event) {
  // The pointer leaves the viewport, so the event is caught here; the base class still gets it.
  if (event->type() == QEvent::Leave && onLeave) onLeave();
  return QChartView::viewportEvent(event);
}

void DailyInkChart::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  // The painter works in scene coordinates here, so this uses scenePoint and not barPosition,
  // which gives viewport coordinates.
  const QRectF plot = chart()->mapToScene(chart()->plotArea()).boundingRect();
  if (!layout_.breaks.empty()) {
    // Each stretch of left-out days: a gap in the baseline between two slanted strokes.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPen stroke(Palette::secondaryText(), 1.5);
    for (const std::size_t slot : layout_.breaks) {
      const double x = scenePoint(static_cast<double>(slot) - 0.5).x();
      const double y = plot.bottom();
      // Covers a piece of the baseline before the strokes go on. For x = 100 the patch spans 97.5
      // to 102.5, and the strokes run from 96 to 99 and from 101 to 104.
      painter->fillRect(QRectF(x - 2.5, y - 4, 5, 8), Palette::insetCardFill());
      painter->setPen(stroke);
      painter->drawLine(QPointF(x - 4, y + 4), QPointF(x - 1, y - 4));
      painter->drawLine(QPointF(x + 1, y + 4), QPointF(x + 4, y - 4));
    }
    painter->restore();
  }
  if (!readoutIndex_) return;
  const QPointF at = scenePoint(slotCentre(*readoutIndex_));
  QColor color = Palette::primaryText();
  color.setAlphaF(static_cast<float>(color.alphaF() * 0.35));
  painter->save();
  painter->setPen(QPen(color, 1));
  painter->drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
  painter->restore();
}

void DailyInkChart::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  // A resize moves the bars even when the layout stays the same and no redraw follows, so the
  // read-out is moved here too.
  placeReadout();
}

void DailyInkChart::placeReadout() {
  if (!readoutIndex_) return;
  // Applies pending changes to the labels now, so that sizeHint() below fits the current lines.
  readout_->layout()->activate();
  const QRectF plot = plotAreaInViewport();
  const QPoint bar = barPosition(*readoutIndex_);
  const QSize size = readout_->sizeHint();
  // Centred over the rule at the top of the plot, and pushed back inside it at either edge.
  double left = bar.x() - size.width() / 2.0;
  // With a plot from 40 to 640 and a box 120 wide, a bar at 630 would put the left edge at 570; it
  // is pulled back to 520. The left limit comes second, so it wins when the box is wider than the
  // plot.
  left = std::min(left, plot.right() - size.width());
  left = std::max(left, plot.left());
  readout_->setGeometry(static_cast<int>(left), static_cast<int>(plot.top()), size.width(),
                        size.height());
  readout_->raise();
}

}  // namespace tintwell::views::usage
