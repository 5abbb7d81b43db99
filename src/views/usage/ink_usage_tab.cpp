/*
 * Builds the widgets of the Ink Usage tab once and from then on refills them. A range change or a
 * rebuild() leads to recompute(), which reads the model, the clock and the estimates setting,
 * tallies the ink again if one of these inputs changed, and turns the result into description_.
 * draw() then copies that description into the tiles, rows, chart and summary. Hovering takes a
 * shorter path: it looks up the day in the report_ and description_ kept from the last recompute()
 * and changes nothing but the chart's read-out. build() has to run before any of this, because the
 * other methods use its widgets without null checks.
 */
#include "views/usage/ink_usage_tab.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "views/kit/capsule_bar.hpp"
#include "views/kit/card_frame.hpp"
#include "views/kit/fit_label.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/segmented_control.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/kit/text_styles.hpp"
#include "views/usage/daily_ink_chart.hpp"

namespace tintwell::views::usage {

// One summary tile: a small caption over a large value, on a raised rounded rectangle.
class UsageTileWidget final : public FilledPanel {
 public:
  // Both labels start without text, so a tile can be placed in the grid before there is a report;
  // fill() supplies caption and value together.
  explicit UsageTileWidget(QWidget* parent = nullptr)
      : FilledPanel(Palette::raisedFill(), 12, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    label_ = new QLabel(this);
    QFont labelFont = views::font(TextStyle::caption, QFont::DemiBold);
    // Absolute spacing adds a fixed 0.6 pixels between letters, whatever the font size; percentage
    // spacing would read 0.6 as nearly no advance at all.
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label_->setFont(labelFont);
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, Palette::secondaryText());
    label_->setPalette(p);
    value_ = new FitLabel(this);
    value_->setObjectName(QStringLiteral("usageTileValue"));
    value_->setFont(views::font(TextStyle::title3, QFont::DemiBold));
    value_->setColor(Palette::primaryText());
    value_->setMinimumScale(0.7);
    column->addWidget(label_);
    column->addWidget(value_);
  }

  void fill(const UsageTile& tile) {
    label_->setText(fromUtf8(tile.label));
    value_->setText(fromUtf8(tile.value));
  }
  QString label() const { return label_->text(); }
  QString value() const { return value_->text(); }

 private:
  QLabel* label_;
  FitLabel* value_;
};

namespace {

// The parent may stay null when the label goes into a layout: Qt gives it a parent once that
// layout belongs to a widget.
QLabel* makeLabel(const QString& text, const QFont& f, Tint tint, QWidget* parent = nullptr) {
  return plainLabel(text, f, color(tint), parent);
}

// The empty text of a block, in the subheadline font.
QLabel* emptyText(const char* text, int minimumHeight, const char* name) {
  auto* label = makeLabel(QString::fromUtf8(text), views::font(TextStyle::subheadline),
                          {ColorRole::primaryText, 0.85});
  label->setObjectName(QString::fromUtf8(name));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // 0 leaves the label at its natural height. The causes and daily blocks pass 120 and 160, so
  // they keep some height while they have no data.
  if (minimumHeight > 0) label->setMinimumHeight(minimumHeight);
  return label;
}

QLabel* blockTitle(const char* text) {
  return makeLabel(QString::fromUtf8(text), views::font(TextStyle::headline), {ColorRole::accent});
}

// Returns the card and hands its layout back through `rows`, which the caller keeps for
// fillRows(). Put nothing but bar rows into that layout, since fillRows() counts and casts its
// items.
CardFrame* rowsCard(QVBoxLayout*& rows, const char* name) {
  auto* card = new CardFrame(CardBackground{true, 16});
  card->setObjectName(QString::fromUtf8(name));
  rows = new QVBoxLayout(card);
  rows->setContentsMargins(14, 14, 14, 14);
  rows->setSpacing(14);
  return card;
}

// A titled block: the title over its content, 10 apart.
QVBoxLayout* addBlock(QVBoxLayout* parent, const char* title) {
  // Created without a parent; addLayout() below passes ownership to the parent layout. The caller
  // adds its content to the returned layout, under the title.
  auto* block = new QVBoxLayout;
  block->setSpacing(10);
  block->addWidget(blockTitle(title));
  parent->addLayout(block);
  return block;
}

// One bar row: label, amounts and cost over a capsule bar. Rows are kept and refilled across
// redraws, so that a redraw does not lay out new widgets.
class BarRowWidget final : public QWidget {
 public:
  BarRowWidget() {
    setObjectName(QStringLiteral("usageBarRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    label_ = makeLabel(QString(), views::font(TextStyle::subheadline, QFont::Medium),
                       {ColorRole::primaryText});
    line->addWidget(label_, 0, Qt::AlignBaseline);
    line->addStretch(1);
    line->addSpacing(8);
    detail_ = makeLabel(QString(), views::font(TextStyle::caption), {ColorRole::secondaryText});
    detail_->setObjectName(QStringLiteral("usageRowDetail"));
    line->addWidget(detail_, 0, Qt::AlignBaseline);
    cost_ = makeLabel(QString(), views::font(TextStyle::caption), {ColorRole::primaryText, 0.9});
    cost_->setObjectName(QStringLiteral("usageRowCost"));
    // A common minimum width with right alignment lines the costs up across rows; a longer amount
    // can still widen its own label.
    cost_->setMinimumWidth(72);
    cost_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(cost_, 0, Qt::AlignBaseline);
    // Until this call `line` belongs to no widget. Adding it to the column also makes this row the
    // parent, and so the owner, of the three labels.
    column->addLayout(line);
    bar_ = new CapsuleBar;
    bar_->setBarHeight(10);
    bar_->setMinimumFillWidth(static_cast<int>(minimumBarFillWidth));
    column->addWidget(bar_);
  }

  // Sets whatever the row shows, because a reused row still holds the values of an earlier redraw.
  // Without a cost the old cost text stays in its label, but the label is hidden and takes no
  // room.
  void fill(const UsageBarRow& row) {
    label_->setText(fromUtf8(row.label));
    detail_->setText(fromUtf8(row.detail));
    cost_->setVisible(row.cost.has_value());
    if (row.cost) cost_->setText(fromUtf8(*row.cost));
    bar_->setFillColor(color(row.color, row.inkName));
    // A row without ink keeps its stub: the bar draws its minimum only for a fill above zero.
    bar_->setFraction(row.fraction > 0 ? row.fraction : 1e-9);
  }

 private:
  QLabel* label_;
  QLabel* detail_;
  QLabel* cost_;
  CapsuleBar* bar_;
};

// Two colour swatches and names under the chart, from the leading edge.
QWidget* chartLegend() {
  auto* legend = new QWidget;
  auto* row = new QHBoxLayout(legend);
  row->setContentsMargins(0, 6, 0, 0);
  row->setSpacing(12);
  // Names come from the series names, while the colours are paired with the kinds here; a further
  // ChartInkKind needs its own entry in this list.
  for (auto [kind, role] : {std::pair{ChartInkKind::printing, ColorRole::info},
                            std::pair{ChartInkKind::cleaning, ColorRole::warning}}) {
    auto* entry = new QHBoxLayout;
    entry->setSpacing(5);
    auto* swatch = new QLabel;
    swatch->setFixedSize(8, 8);
    // A radius of half the 8 pixel side makes the square a dot. The colour goes in as #rrggbb
    // text, so alpha is dropped and the dot keeps the colour it had when the legend was built.
    swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                              .arg(color(role).name(QColor::HexRgb)));
    entry->addWidget(swatch);
    entry->addWidget(makeLabel(fromUtf8(chartInkKindRawValue(kind)),
                               views::font(TextStyle::caption), {ColorRole::secondaryText}));
    row->addLayout(entry);
  }
  row->addStretch(1);
  return legend;
}

}  // namespace

// Binds the estimates setting to the model. Both lambdas hold the model by reference, so it must
// outlive the tab.
InkUsageTab::InkUsageTab(model::TintwellViewModel& model, const model::Clock& clock,
                         QWidget* parent, FirstBuild first)
    : InkUsageTab(model, clock,
                  EstimatesBinding{[&model] { return model.includeInkUsageEstimates(); },
                                   [&model](bool on) { model.setIncludeInkUsageEstimates(on); }},
                  parent, first) {}

// Takes the estimates setting from outside the model. Either function may be empty: a missing
// getter counts as off, a missing setter ignores clicks. Unless `first` is atOnce, the widgets
// stay unfilled until the first recompute().
InkUsageTab::InkUsageTab(model::TintwellViewModel& model, const model::Clock& clock,
                         EstimatesBinding estimates, QWidget* parent, FirstBuild first)
    : QWidget(parent), model_(model), clock_(clock), estimates_(std::move(estimates)) {
  setObjectName(QStringLiteral("inkUsageTab"));
  build();
  if (first == FirstBuild::atOnce) rebuild();
}

// The model properties whose change makes the drawn values stale. recompute() marks the first
// three in its inputs and compares the estimates setting by value, so a new data source for the
// tally belongs in both places.
model::ModelPropertySet InkUsageTab::dependencies() const {
  using model::ModelProperty;
  return {ModelProperty::completedJobs, ModelProperty::cartridgeCosts,
          ModelProperty::maintenanceCounterSamples, ModelProperty::includeInkUsageEstimates};
}

// Must run exactly once, as it installs the tab's layout and appends to tiles_. Empty texts and
// cards are both created here; draw() decides which of them shows.
void InkUsageTab::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("usageScroll"));
  // The content follows the viewport's width, so long texts wrap instead of running out sideways,
  // where no scroll bar would reach them.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);

  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  QPalette page = content->palette();
  page.setColor(QPalette::Window, Palette::pageBackground());
  content->setPalette(page);
  scroll->viewport()->setAutoFillBackground(true);
  scroll->viewport()->setPalette(page);
  scroll->setWidget(content);

  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(20);

  auto* header = new QHBoxLayout;
  header->setSpacing(16);
  QStringList segments;
  for (auto r : allInkUsageRanges) segments << fromUtf8(std::string(inkUsageRangeRawValue(r)));
  rangePicker_ = new SegmentedControl(segments);
  rangePicker_->setObjectName(QStringLiteral("usageRangePicker"));
  rangePicker_->setAccessibleName(QString::fromUtf8(text::rangeLabel));
  rangePicker_->setFixedWidth(360);  // the choices share the picker's full width
  // The cast uses the enum value as segment index, so the enumerators must count up from 0 in the
  // order of allInkUsageRanges, which the handler below uses for the way back. Setting the index
  // before connecting keeps setRange() from running while the other widgets do not exist yet.
  rangePicker_->setCurrentIndex(static_cast<int>(range_));
  connect(rangePicker_, &SegmentedControl::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(allInkUsageRanges.size())) {
      setRange(allInkUsageRanges[static_cast<std::size_t>(index)]);
    }
  });
  header->addWidget(rangePicker_);
  estimatesToggle_ = new QCheckBox(QString::fromUtf8(text::estimatesToggle));
  estimatesToggle_->setObjectName(QStringLiteral("usageEstimatesToggle"));
  estimatesToggle_->setToolTip(QString::fromUtf8(text::estimatesHelp));
  QPalette togglePalette = estimatesToggle_->palette();
  togglePalette.setColor(QPalette::WindowText, color({ColorRole::primaryText, 0.9}));
  estimatesToggle_->setPalette(togglePalette);
  // Only the user's clicks reach the setting; redraws set the box without a signal.
  connect(estimatesToggle_, &QCheckBox::clicked, this, [this](bool checked) {
    // Nothing is recomputed here; the next recompute() reads the setting back through
    // estimates_.get.
    if (estimates_.set) estimates_.set(checked);
  });
  header->addWidget(estimatesToggle_);
  header->addStretch(1);
  stack->addLayout(header);

  emptyState_ = emptyText(text::emptyState, 0, "usageEmptyState");
  stack->addWidget(emptyState_);

  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("usageBody"));
  auto* blocks = new QVBoxLayout(body_);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(20);
  stack->addWidget(body_);
  stack->addStretch(1);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(12);
  // One tile per entry of the description's array of four; draw() pairs them by index.
  for (int i = 0; i < 4; ++i) {
    auto* tile = new UsageTileWidget;
    tile->setObjectName(QStringLiteral("usageTile%1").arg(i));
    grid->addWidget(tile, 0, i);
    grid->setColumnStretch(i, 1);
    tiles_.push_back(tile);
  }
  blocks->addLayout(grid);

  auto* causes = addBlock(blocks, text::causesTitle);
  causesEmpty_ = emptyText(text::causesEmpty, 120, "usageCausesEmpty");
  causes->addWidget(causesEmpty_);
  causesCard_ = rowsCard(causesRows_, "usageCausesCard");
  causes->addWidget(causesCard_);
  // A widget of its own around both note lines lets draw() hide them with a single call.
  causesNote_ = new QWidget;
  auto* note = new QVBoxLayout(causesNote_);
  note->setContentsMargins(0, 0, 0, 0);
  note->setSpacing(4);
  attributed_ = makeLabel(QString(), views::font(TextStyle::caption), {ColorRole::secondaryText},
                          causesNote_);
  attributed_->setObjectName(QStringLiteral("usageAttributed"));
  note->addWidget(attributed_);
  auto* rates = makeLabel(QString::fromUtf8(text::causesRates), views::font(TextStyle::caption2),
                          {ColorRole::secondaryText, 0.9}, causesNote_);
  rates->setWordWrap(true);
  note->addWidget(rates);
  causes->addWidget(causesNote_);

  auto* cartridges = addBlock(blocks, text::cartridgesTitle);
  cartridgesEmpty_ = emptyText(text::cartridgesEmpty, 0, "usageCartridgesEmpty");
  cartridges->addWidget(cartridgesEmpty_);
  cartridgesCard_ = rowsCard(cartridgesRows_, "usageCartridgesCard");
  cartridges->addWidget(cartridgesCard_);

  auto* daily = addBlock(blocks, text::dailyTitle);
  dailyEmpty_ = emptyText(text::dailyEmpty, 160, "usageDailyEmpty");
  daily->addWidget(dailyEmpty_);
  dailyCard_ = new CardFrame(CardBackground{true, 16});
  dailyCard_->setObjectName(QStringLiteral("usageDailyCard"));
  auto* chartColumn = new QVBoxLayout(dailyCard_);
  chartColumn->setContentsMargins(12, 12, 12, 12);
  chartColumn->setSpacing(0);
  chart_ = new DailyInkChart;
  chart_->setFixedHeight(180);
  // The chart reports a day, not an index, and the tab answers through setReadout() with the
  // matching point and its lines.
  chart_->onHover = [this](Instant day) { hoverAt(day); };
  chart_->onLeave = [this] { hoverLeft(); };
  chartColumn->addWidget(chart_);
  chartColumn->addWidget(chartLegend());
  daily->addWidget(dailyCard_);

  summary_ = makeLabel(QString(), views::font(TextStyle::caption), {ColorRole::secondaryText});
  summary_->setObjectName(QStringLiteral("usageSummary"));
  summary_->setWordWrap(true);
  blocks->addWidget(summary_);
}

void InkUsageTab::setRange(InkUsageRange range) {
  if (range == range_) return;
  // Stored before the picker moves: setCurrentIndex() signals back into setRange(), which then
  // finds the range equal and returns, so the report is worked out once. After a click on the
  // picker its index already matches and that step is skipped.
  range_ = range;
  if (rangePicker_->currentIndex() != static_cast<int>(range)) {
    rangePicker_->setCurrentIndex(static_cast<int>(range));  // comes back here, unchanged
  }
  recompute();
}

void InkUsageTab::rebuild() {
  recompute();
}

void InkUsageTab::recompute() {
  const bool include = estimates_.get ? estimates_.get() : false;
  const Instant now = clock_.now();
  const auto& allJobs = model_.completedJobs();
  const auto& samples = model_.maintenanceCounterSamples();
  // Everything the tally depends on, kept as a key. The window is part of it, so the passing of
  // time alone forces a new tally as soon as it moves the window.
  ReportInputs inputs{
      model::PropertyMarks(model_.changes(), {model::ModelProperty::completedJobs,
                                              model::ModelProperty::cartridgeCosts,
                                              model::ModelProperty::maintenanceCounterSamples}),
      include, range_, reportingWindow(range_, now)};
  // Empty on the first run, which therefore always tallies. With equal inputs report_ and
  // causeBars_ are reused.
  if (!reportInputs_ || !(*reportInputs_ == inputs)) {
    const JobOrder order = model_.completedJobsInOrder() ? JobOrder::displayOrder : JobOrder::any;
    auto tally = tallyInkUsage(allJobs, range_, include, model_.cartridgeCosts(), now, order);
    // Has to come before the next line, which moves the report out of the tally.
    causeBars_ = inkUseByCause(tally, samples, now);
    report_ = std::move(tally.report);
    // Stored last: if the tally throws, the old key stays and the next recompute() tries again.
    reportInputs_ = std::move(inputs);
  }
  // Redone on every call, even when the tally is reused. The history flag looks at all jobs and
  // samples, not just those in range, so an empty range still shows the blocks with their own
  // empty texts.
  description_ =
      describeInkUsage(report_, causeBars_, !allJobs.empty() || !samples.empty(), samples.size());
  {
    // setChecked() does not emit clicked, but it does emit toggled; the blocker silences that as
    // well.
    const QSignalBlocker blocker(estimatesToggle_);
    estimatesToggle_->setChecked(include);
  }
  draw();
}

// Matches the number of row widgets to the data, then refills them all. Going from 5 rows to 3
// deletes the last two and refills three; going from 3 to 5 adds two.
void InkUsageTab::fillRows(QVBoxLayout* layout, const std::vector<UsageBarRow>& rows) {
  while (layout->count() > static_cast<int>(rows.size())) {
    // takeAt() only detaches the item, so the widget and the item each need their own delete.
    auto* item = layout->takeAt(layout->count() - 1);
    delete item->widget();
    delete item;
  }
  while (layout->count() < static_cast<int>(rows.size())) layout->addWidget(new BarRowWidget);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    static_cast<BarRowWidget*>(layout->itemAt(static_cast<int>(i))->widget())->fill(rows[i]);
  }
}

void InkUsageTab::draw() {
  const auto& d = description_;
  emptyState_->setVisible(d.showsEmptyState);
  body_->setVisible(!d.showsEmptyState);
  if (d.showsEmptyState) {
    // The body is hidden, so tiles and rows may keep their old contents; the chart alone is
    // emptied.
    chart_->setDays({}, {}, d.xMarks);
    return;
  }
  for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->fill(d.tiles[i]);

  const bool hasCauses = !d.causes.rows.empty();
  causesEmpty_->setVisible(!hasCauses);
  causesCard_->setVisible(hasCauses);
  causesNote_->setVisible(hasCauses);
  fillRows(causesRows_, d.causes.rows);
  attributed_->setText(fromUtf8(d.causes.attributedText));

  const bool hasLines = !d.cartridges.empty();
  cartridgesEmpty_->setVisible(!hasLines);
  cartridgesCard_->setVisible(hasLines);
  fillRows(cartridgesRows_, d.cartridges);

  dailyEmpty_->setVisible(!d.chartHasInk);
  dailyCard_->setVisible(d.chartHasInk);
  // Passes no days when none has ink, even if the report lists some. This must precede
  // showReadout(), which hands the chart an index into these days and reads its layout.
  chart_->setDays(d.chartHasInk ? report_.daily : std::vector<InkUsageDayPoint>{}, d.segments,
                  d.xMarks);
  showReadout();

  summary_->setText(fromUtf8(d.summary));
}

void InkUsageTab::hoverAt(Instant day) {
  // Keeping the day instead of its index lets the hover survive a redraw in which the points have
  // shifted.
  hoveredDay_ = day;
  showReadout();
}

void InkUsageTab::hoverLeft() {
  hoveredDay_.reset();
  showReadout();
}

void InkUsageTab::showReadout() {
  std::optional<std::size_t> index;
  // The index stays empty, and the read-out is cleared, when nothing is hovered, the chart has no
  // ink or the report lacks that day. If Mar 5 is hovered and a new range leaves it out, the
  // read-out goes, but hoveredDay_ stays and can match again later.
  if (hoveredDay_ && description_.chartHasInk) index = dayPointIndex(*hoveredDay_, report_.daily);
  if (index) {
    // The year follows the chart's layout, so the read-out shows it exactly when the axis dates
    // do.
    chart_->setReadout(index, readoutLines(report_.daily[*index], chart_->dayLayout().showsYear));
  } else {
    chart_->setReadout(std::nullopt, {});
  }
}

}  // namespace tintwell::views::usage
