/*
 * Builds the dashboard's widgets and fills them from finished descriptions, without reading the
 * model. DashboardPage holds a scrolling column with the metric grid and the ink levels, and
 * setContent hands each its part. The grid compares tile ids and the ink section compares a list
 * of ids and markers with what is on screen: on a match the existing widgets take the new values,
 * otherwise they are deleted and made again. Several constructors end by calling their own setter,
 * so the child widgets must exist before that call.
 */
#include "views/dashboard/dashboard_widgets.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "views/kit/capsule_bar.hpp"
#include "views/kit/color_dot.hpp"
#include "views/kit/dark_look.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/fit_label.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/symbol_icons.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::views::dashboard {

QFont trackedFont(TextStyle style, QFont::Weight weight, qreal tracking) {
  QFont f = font(style, weight);
  // AbsoluteSpacing adds the tracking in pixels. Under percentage spacing, where 100 is normal, a
  // value such as 0.6 would collapse the text.
  f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return f;
}

namespace {

QLabel* symbol(const QString& name, int pixels, const QColor& tint, QWidget* parent) {
  auto* icon = new QLabel(parent);
  // The pixmap is requested for the parent's pixel ratio while the label is sized in logical
  // pixels: a symbol of 11 covers 22 device pixels at a ratio of 2. Without a parent the ratio is
  // taken as 1.
  icon->setPixmap(symbolPixmap(name, pixels, tint, parent ? parent->devicePixelRatioF() : 1.0));
  icon->setFixedSize(pixels, pixels);
  return icon;
}

FitLabel* fitLabel(const QFont& font, const QColor& color, double minimumScale, QWidget* parent) {
  auto* label = new FitLabel(parent);
  label->setFont(font);
  label->setColor(color);
  label->setMinimumScale(minimumScale);
  return label;
}

QWidget* rule(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1, 18);
  // A plain child widget does not paint its palette's window colour by itself; without this the
  // line would not show.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, Palette::cardStroke());
  line->setPalette(p);
  return line;
}

// A column of the status card: its symbol and title, then its content; the three columns
// share the card's width.
QHBoxLayout* statusColumn(QWidget* column, const QString& icon, const QString& title) {
  // The layout belongs to the column widget. The caller adds its content to the returned row,
  // which places it to the right of the symbol and title.
  auto* row = new QHBoxLayout(column);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(10);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(5);
  const QFont titleFont = trackedFont(TextStyle::caption2, QFont::DemiBold, 0.6);
  heading->addWidget(
      symbol(icon, pixelSize(TextStyle::caption2), Palette::secondaryText(), column));
  auto* titleLabel = plainLabel(title, titleFont, Palette::secondaryText(), column);
  heading->addWidget(titleLabel);
  row->addLayout(heading);
  return row;
}

}  // namespace

// --- PrinterStatusCard -------------------------------------------------------------------

PrinterStatusCard::PrinterStatusCard(QWidget* parent) : CardFrame(CardBackground{}, parent) {
  setObjectName(QStringLiteral("printerStatusCard"));
  auto* card = new QHBoxLayout(this);
  card->setContentsMargins(10, 8, 10, 8);
  card->setSpacing(0);
  const QFont wordFont = views::font(TextStyle::subheadline, QFont::DemiBold);

  auto* status = new QWidget(this);
  auto* statusRow = statusColumn(status, QStringLiteral("printer.fill"), QStringLiteral("STATUS"));
  auto* statusContent = new QHBoxLayout;
  statusContent->setSpacing(6);
  statusDot_ = new ColorDot(8, status);
  statusDot_->setObjectName(QStringLiteral("statusDot"));
  statusWord_ = fitLabel(wordFont, Palette::primaryText(), 0.7, status);
  statusWord_->setObjectName(QStringLiteral("statusWord"));
  statusContent->addWidget(statusDot_);
  statusContent->addWidget(statusWord_, 1);
  statusRow->addLayout(statusContent, 1);

  auto* connection = new QWidget(this);
  auto* connectionRow =
      statusColumn(connection, QStringLiteral("wifi"), QStringLiteral("CONNECTION"));
  auto* connectionContent = new QHBoxLayout;
  connectionContent->setSpacing(6);
  connectionDot_ = new ColorDot(8, connection);
  connectionDot_->setObjectName(QStringLiteral("connectionDot"));
  connectionWord_ = fitLabel(wordFont, Palette::primaryText(), 0.7, connection);
  connectionWord_->setObjectName(QStringLiteral("connectionWord"));
  // The message never shrinks: it is cut at the end.
  message_ = fitLabel(views::font(TextStyle::caption2), Palette::secondaryText(), 1.0, connection);
  message_->setObjectName(QStringLiteral("statusMessage"));
  setupButton_ = new QPushButton(QStringLiteral("Set up printer\u2026"), connection);
  setupButton_->setObjectName(QStringLiteral("setupPrinterButton"));
  setupButton_->setFont(views::font(TextStyle::caption2, QFont::DemiBold));
  // Keeps Enter from pressing this button by default if the card is placed in a dialog.
  setupButton_->setAutoDefault(false);
  {
    QPalette p = setupButton_->palette();
    p.setColor(QPalette::Button, selectionHighlight());
    // The text colour is derived from the fill, so a change of the highlight colour carries over
    // to the label.
    p.setColor(QPalette::ButtonText, textOnFill(selectionHighlight()));
    setupButton_->setPalette(p);
  }
  // The action is looked up at the moment of the click, so it can be set or replaced after the
  // card is built. Until then a click does nothing.
  QObject::connect(setupButton_, &QPushButton::clicked, this, [this] {
    if (setupAction_) setupAction_();
  });
  connectionContent->addWidget(connectionDot_);
  connectionContent->addWidget(connectionWord_);
  // The message has the stretch, so it takes the spare width and the button stays at the right
  // edge. When it is hidden, the word and the button share the row.
  connectionContent->addWidget(message_, 1);
  connectionContent->addWidget(setupButton_);
  connectionRow->addLayout(connectionContent, 1);

  auto* lastCheck = new QWidget(this);
  auto* lastCheckRow =
      statusColumn(lastCheck, QStringLiteral("clock"), QStringLiteral("LAST CHECK"));
  lastCheck_ = fitLabel(wordFont, Palette::primaryText(), 0.7, lastCheck);
  lastCheck_->setObjectName(QStringLiteral("lastCheck"));
  lastCheckRow->addWidget(lastCheck_, 1);

  // Equal stretch makes the three columns share what the two one-pixel rules leave. Each column is
  // its own widget so that its contents do not take part in this division.
  card->addWidget(status, 1);
  card->addWidget(rule(this));
  card->addWidget(connection, 1);
  card->addWidget(rule(this));
  card->addWidget(lastCheck, 1);

  // Applies the default description: empty texts, a critical connection dot, no message and no
  // button, until the first real one arrives.
  setDescription(description_);
}

void PrinterStatusCard::setDescription(const StatusCardDescription& description) {
  description_ = description;
  statusDot_->setColor(color(description.statusDot));
  statusWord_->setText(description.statusText);
  connectionDot_->setColor(color(description.connectionDot));
  // The text must be set before the size hint is read below. In the other order the width would
  // belong to the previous word, and "Unreachable" would get the room of "Reachable".
  connectionWord_->setText(description.connectionText);
  // The word keeps its full width; the message takes what is left.
  connectionWord_->setMinimumWidth(connectionWord_->sizeHint().width());
  message_->setText(description.message.value_or(QString()));
  message_->setVisible(description.message.has_value());
  // The label may cut a long message, so the tooltip carries the whole of it. Without a message it
  // is cleared, so the old text does not linger.
  message_->setToolTip(description.message.value_or(QString()));
  setupButton_->setVisible(description.setupButtonShown);
  lastCheck_->setText(description.lastCheckText);
}

// --- MetricTile --------------------------------------------------------------------------

MetricTile::MetricTile(const MetricItem& item, QWidget* parent)
    : CardFrame(CardBackground{}, parent) {
  setMinimumHeight(52);
  // Maximum makes the size hint the greatest height, so a tile is not stretched to fill spare
  // space on the page.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(10, 10, 10, 10);
  stack->setSpacing(4);
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  icon_ = new QLabel(this);
  icon_->setFixedSize(pixelSize(TextStyle::caption2), pixelSize(TextStyle::caption2));
  title_ = fitLabel(trackedFont(TextStyle::caption2, QFont::DemiBold, 0.6),
                    Palette::secondaryText(), 0.75, this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setMaximumLines(2);
  QColor hintColor = Palette::secondaryText();
  // The alpha is scaled, not replaced, so transparency already in the secondary colour is kept:
  // 0.5 would become 0.4.
  hintColor.setAlphaF(hintColor.alphaF() * 0.8F);
  hint_ = fitLabel(systemFont(9), hintColor, 0.7, this);
  hint_->setObjectName(QStringLiteral("hint"));
  header->addWidget(icon_, 0, Qt::AlignTop);
  header->addWidget(title_, 1);
  header->addWidget(hint_);
  stack->addLayout(header);
  // Pushes the value to the bottom edge, so when the row is taller than a tile needs, the gap
  // falls between title and value.
  stack->addStretch(1);
  value_ = fitLabel(views::font(TextStyle::headline), Palette::primaryText(), 0.7, this);
  value_->setObjectName(QStringLiteral("value"));
  value_->setMaximumLines(2);
  stack->addWidget(value_);
  item_.icon = QStringLiteral("\n");  // differs from every name, so the icon is drawn below
  setItem(item);
}

void MetricTile::setItem(const MetricItem& item) {
  // The pixmap is drawn again only when the icon name changes. The comparison needs the old item,
  // so it has to come before the assignment to item_.
  if (item.icon != item_.icon) {
    icon_->setPixmap(symbolPixmap(item.icon, pixelSize(TextStyle::caption2),
                                  Palette::secondaryText(), devicePixelRatioF()));
  }
  item_ = item;
  // The object name follows the id, as in "metric-humidity", so a widget search by name finds the
  // tile of a given metric.
  setObjectName(QStringLiteral("metric-") + QString::fromStdString(item.id));
  title_->setText(item.title);
  title_->setToolTip(item.title);
  // The text goes in before the hint's width is measured below. Without a hint the minimum returns
  // to 0, so the room of an earlier hint is given back to the title.
  hint_->setText(item.hint.value_or(QString()));
  hint_->setVisible(item.hint.has_value());
  // The hint is short; it keeps its size and the title gives way.
  hint_->setMinimumWidth(item.hint ? hint_->sizeHint().width() : 0);
  value_->setText(item.value);
}

// --- MetricGrid --------------------------------------------------------------------------

MetricGrid::MetricGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("metricGrid"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  statusCard_ = new PrinterStatusCard(this);
  stack->addWidget(statusCard_);
  tileLayout_ = new QGridLayout;
  tileLayout_->setHorizontalSpacing(8);
  tileLayout_->setVerticalSpacing(8);
  // The stretch is set for each column up front, so the widths stay equal even when there are too
  // few tiles to fill a row.
  for (int c = 0; c < columns; ++c) {
    tileLayout_->setColumnStretch(c, 1);
    tileLayout_->setColumnMinimumWidth(c, 10);
  }
  stack->addLayout(tileLayout_);
}

void MetricGrid::setItems(const std::vector<MetricItem>& items) {
  // The sizes are compared first because this form of std::equal reads as many tiles as there are
  // items and would run past the end of a shorter tile list. Order counts too: the same ids in
  // another order lead to a rebuild.
  const bool sameTiles = items.size() == tiles_.size() &&
                         std::equal(items.begin(), items.end(), tiles_.begin(),
                                    [](const MetricItem& item, const MetricTile* tile) {
                                      return item.id == tile->item().id;
                                    });
  if (sameTiles) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Tiles whose item is unchanged are left alone, so a refresh that alters one reading touches
      // one tile.
      if (!(tiles_[i]->item() == items[i])) tiles_[i]->setItem(items[i]);
    }
    return;
  }
  for (MetricTile* tile : tiles_) {
    // The tiles are deleted at once, not through deleteLater, so setItems must not be called from
    // a tile's own event handling. The pointers in tiles_ dangle until the clear after the loop.
    tileLayout_->removeWidget(tile);
    delete tile;
  }
  tiles_.clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* tile = new MetricTile(items[i], this);
    // Fills row by row from the position in the list. With four columns, for example, item 6 would
    // land in row 1, column 2, both counted from 0.
    tileLayout_->addWidget(tile, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    tiles_.push_back(tile);
  }
}

// --- Ink levels --------------------------------------------------------------------------

LevelBarView::LevelBarView(const LevelBar& bar, QWidget* parent) : QWidget(parent) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);

  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(10);
  QColor nameColor = Palette::primaryText();
  nameColor.setAlphaF(0.95F);
  name_ = fitLabel(views::font(TextStyle::subheadline, QFont::Medium), nameColor, 0.75, this);
  name_->setObjectName(QStringLiteral("name"));
  percent_ =
      plainLabel(QString(), views::font(TextStyle::subheadline), Palette::primaryText(), this);
  percent_->setObjectName(QStringLiteral("percent"));
  nameRow->addWidget(name_, 1, Qt::AlignBottom);
  nameRow->addSpacing(8);
  nameRow->addWidget(percent_, 0, Qt::AlignBottom);
  stack->addLayout(nameRow);

  auto* mlRow = new QHBoxLayout;
  mlRow->setSpacing(10);
  ml_ = plainLabel(QString(), views::font(TextStyle::caption), Palette::secondaryText(), this);
  ml_->setObjectName(QStringLiteral("ml"));
  ml_->setToolTip(
      QStringLiteral("Remaining and full ml as reported by the printer (remain_ml / full_ml)."));
  auto* onHandRow = new QHBoxLayout;
  onHandRow->setSpacing(0);
  // The caption and the count are separate labels because only the count takes the tint. The row
  // has no spacing; the space at the end of the caption keeps them apart.
  onHandRow->addWidget(plainLabel(QStringLiteral("Ink on hand "), views::font(TextStyle::caption),
                                  Palette::secondaryText(), this));
  onHand_ = plainLabel(QString(), views::font(TextStyle::caption), Palette::primaryText(), this);
  onHand_->setObjectName(QStringLiteral("onHand"));
  onHandRow->addWidget(onHand_);
  mlRow->addWidget(ml_, 0, Qt::AlignBottom);
  mlRow->addStretch(1);
  mlRow->addSpacing(8);
  mlRow->addLayout(onHandRow);
  stack->addLayout(mlRow);

  level_ = new CapsuleBar(this);
  level_->setObjectName(QStringLiteral("level"));
  level_->setBarHeight(8);
  stack->addWidget(level_);

  bar_.fillFraction = -1;  // differs from every bar, so that all is drawn below
  setBar(bar);
}

void LevelBarView::setBar(const LevelBar& bar) {
  // An equal bar needs no work. This relies on LevelBar's comparison covering each field, since a
  // field left out of it could change without being drawn.
  if (bar == bar_) return;
  bar_ = bar;
  setObjectName(QStringLiteral("bar-") + QString::fromStdString(bar.id));
  name_->setText(bar.name);
  name_->setToolTip(bar.name);
  percent_->setText(bar.percentText);
  ml_->setText(bar.mlText);
  onHand_->setText(bar.onHandText);
  setTextColor(*onHand_, color(bar.onHandTint));
  // The colour comes from the ink name, not from the displayed name, which may differ from it.
  level_->setFillColor(inkColor(bar.fillColorName));
  level_->setFraction(bar.fillFraction);
}

LevelColumnView::LevelColumnView(const LevelColumn& column, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("column-") + QString::fromStdString(column.id));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  title_ = plainLabel(column.title, views::font(TextStyle::caption, QFont::DemiBold),
                      Palette::secondaryText(), this);
  title_->setObjectName(QStringLiteral("columnTitle"));
  stack->addWidget(title_);
  // The bars are created here and not added to or removed later. A column with other bars is a new
  // LevelColumnView, made by InkLevelsSection.
  for (const auto& bar : column.bars) {
    auto* view = new LevelBarView(bar, this);
    stack->addWidget(view);
    bars_.push_back(view);
  }
}

void LevelColumnView::setColumn(const LevelColumn& column) {
  title_->setText(column.title);
  // Bars are matched by position. InkLevelsSection calls this only when the ids and their order
  // are unchanged, so both lists have the same length there; the double bound keeps any other call
  // within both.
  for (std::size_t i = 0; i < bars_.size() && i < column.bars.size(); ++i) {
    bars_[i]->setBar(column.bars[i]);
  }
}

InkLevelsSection::InkLevelsSection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("inkLevels"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  auto* heading =
      plainLabel(QStringLiteral("INK LEVELS"), trackedFont(TextStyle::caption, QFont::Bold, 0.8),
                 Palette::accent(), this);
  stack->addWidget(heading);
  // The columns sit in a widget of their own so that the whole row can be hidden at once when the
  // note takes its place.
  row_ = new QWidget(this);
  row_->setObjectName(QStringLiteral("inkLevelsRow"));
  rowLayout_ = new QHBoxLayout(row_);
  rowLayout_->setContentsMargins(0, 0, 0, 0);
  rowLayout_->setSpacing(28);
  stack->addWidget(row_);
  emptyNote_ = plainLabel(QStringLiteral("Ink levels appear after the printer answers."),
                          views::font(TextStyle::subheadline), Palette::secondaryText(), this);
  emptyNote_->setObjectName(QStringLiteral("inkLevelsEmpty"));
  stack->addWidget(emptyNote_);
  shape_.push_back("\n");  // differs from every shape, so that all is built below
  setDescription(description_);
}

// Lists what decides which widgets exist: the empty flag, the cells, the column ids and the bar
// ids, in order. A cell "uv" with bars "a" and "b" gives "levels", "cell", "column uv", "a", "b".
// Texts, amounts and colours are left out, so a change in those does not cause a rebuild.
std::vector<std::string> InkLevelsSection::shapeOf(const InkLevelsDescription& description) {
  std::vector<std::string> shape;
  shape.push_back(description.empty ? "empty" : "levels");
  const auto addColumn = [&](const LevelColumn& column) {
    shape.push_back("column " + column.id);
    for (const auto& bar : column.bars) shape.push_back(bar.id);
  };
  for (const auto& cell : description.cells) {
    shape.push_back("cell");
    addColumn(cell.column);
    if (cell.below) {
      shape.push_back("below");
      addColumn(*cell.below);
    }
  }
  return shape;
}

void InkLevelsSection::setDescription(const InkLevelsDescription& description) {
  auto shape = shapeOf(description);
  description_ = description;
  if (shape == shape_) {
    // columns_ is a flat list in build order, a cell's column followed by the one below it. If the
    // first of two cells has a lower column, the second cell's column is at index 2. This walk has
    // to follow the order of the build loop.
    std::size_t next = 0;
    for (const auto& cell : description.cells) {
      columns_[next++]->setColumn(cell.column);
      if (cell.below) columns_[next++]->setColumn(*cell.below);
    }
    // Visibility needs no update on this path, because the empty flag is part of the shape.
    return;
  }
  shape_ = std::move(shape);
  // takeAt hands the layout item over without deleting it or its widget, so both are deleted here.
  // A stacked cell takes its two columns with it, as they are its children.
  while (QLayoutItem* item = rowLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The columns were deleted just above, so these pointers must go before new ones are added.
  columns_.clear();
  for (const auto& cell : description.cells) {
    auto* column = new LevelColumnView(cell.column, row_);
    columns_.push_back(column);
    if (!cell.below) {
      rowLayout_->addWidget(column, 1, Qt::AlignTop);
      continue;
    }
    auto* stacked = new QWidget(row_);
    stacked->setObjectName(QStringLiteral("cell-") + QString::fromStdString(cell.column.id));
    auto* stack = new QVBoxLayout(stacked);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    // The column was made as a child of the row. Moving it into the stacked widget means it is
    // deleted with that cell at the next rebuild.
    column->setParent(stacked);
    stack->addWidget(column);
    auto* below = new LevelColumnView(*cell.below, stacked);
    stack->addWidget(below);
    // Added after the upper column, which is the order the update walk expects.
    columns_.push_back(below);
    rowLayout_->addWidget(stacked, 1, Qt::AlignTop);
  }
  // The row and the note exclude each other, so one of them is shown in either case.
  row_->setVisible(!description.empty);
  emptyNote_->setVisible(description.empty);
}

// --- DashboardPage -----------------------------------------------------------------------

DashboardPage::DashboardPage(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("dashboardScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the viewport. With the horizontal bar off, anything that
  // cannot shrink to that width is cut, so the widgets' minimum widths matter.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport is filled as well as the content, so both have the page background.
  fillWithPageBackground(*scroll_->viewport());
  outer->addWidget(scroll_);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("dashboardPage"));
  fillWithPageBackground(*content);
  page_ = new QVBoxLayout(content);
  page_->setContentsMargins(24, 24, 24, 24);
  page_->setSpacing(22);
  grid_ = new MetricGrid(content);
  levels_ = new InkLevelsSection(content);
  page_->addWidget(grid_);
  page_->addWidget(levels_);
  // Takes up the spare height in a tall window, so the grid and the levels stay at the top.
  page_->addStretch(1);
  // The scroll area takes ownership of the content, which was made without a parent. Its layout is
  // already in place, as setWidget expects.
  scroll_->setWidget(content);
}

void DashboardPage::setContent(const StatusCardDescription& status,
                               const std::vector<MetricItem>& items,
                               const InkLevelsDescription& levels) {
  grid_->statusCard().setDescription(status);
  grid_->setItems(items);
  levels_->setDescription(levels);
}

void DashboardPage::setHeader(QWidget* header) {
  // The header becomes part of the scrolling content and moves with it. A second call puts the new
  // header above the earlier one without removing it, so call this once.
  page_->insertWidget(0, header);
}

void DashboardPage::setSetupPrinterAction(std::function<void()> action) {
  // Setting an action does not bring up the button; that follows setupButtonShown in the
  // description.
  grid_->statusCard().setSetupAction(std::move(action));
}

}  // namespace tintwell::views::dashboard
