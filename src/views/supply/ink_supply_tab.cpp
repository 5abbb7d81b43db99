/*
 * Builds the stock page once, in the constructor, and afterwards only refreshes texts, colours and
 * the enabled state of the alert level's minus button. A click on a plus or minus changes the
 * model and touches no label; the shown values are read back from the model in rebuild(). The two
 * build methods create the widgets that rebuild() writes to, so both have to run before the first
 * rebuild().
 */
#include "views/supply/ink_supply_tab.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "views/kit/color_dot.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/kit/text_styles.hpp"
#include "views/supply/ink_supply_descriptions.hpp"
#include "views/supply/supply_widgets.hpp"

namespace tintwell::views::supply {

namespace {

// Shared names, because rebuild() has to draw the minus symbol again with exactly the name the
// button was created with.
const QString minusSymbol = QStringLiteral("minus.circle.fill");
const QString plusSymbol = QStringLiteral("plus.circle.fill");

// The raw value of the key ends the object names of a row's widgets, so a row and its parts can be
// found by key.
QString keyName(CartridgeInventoryKey key) {
  return fromUtf8(rawValue(key));
}

QFont countFont() {
  return views::font(TextStyle::body, QFont::DemiBold);
}

}  // namespace

InkSupplyTab::InkSupplyTab(model::TintwellViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("inkSupplyTab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  // Created without a parent, like the other widgets here: adding it to a layout that belongs to a
  // widget hands over ownership.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("inkSupplyScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the viewport, so the long texts wrap. With the horizontal bar
  // switched off, anything wider than the viewport could not be scrolled into view.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);

  auto* content = new QWidget;
  // A plain QWidget paints its palette's window colour only when this is set. The viewport gets
  // the same treatment below, so that an area the content does not cover has the page colour too.
  content->setAutoFillBackground(true);
  QPalette background = content->palette();
  background.setColor(QPalette::Window, Palette::pageBackground());
  content->setPalette(background);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(true);
  scroll->viewport()->setPalette(background);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(20);

  column->addWidget(wrappingLabel(
      QStringLiteral(
          "Counts of sealed ink cartridges and maintenance tanks in your ink supply. "
          "Moisturizing fluid is one stock count (fits either printer slot). Waste tanks "
          "decrement when a full \u2192 removed \u2192 installed swap is recorded. This is "
          "separate from what is installed in the printer and from the Cartridges replacement "
          "history."),
      views::font(TextStyle::subheadline), Palette::secondaryText()));
  column->addWidget(buildAlertLevelBlock());

  for (const auto& group : stockGroups()) {
    auto* block = new QVBoxLayout;
    block->setSpacing(10);
    block->addWidget(plainLabel(group.title, views::font(TextStyle::title3, QFont::Bold),
                                Palette::primaryText()));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const auto key : group.keys) rows->addWidget(buildRow(key));
    block->addLayout(rows);
    column->addLayout(block);
  }
  // Takes up spare height, so the groups stay together at the top of a tall window.
  column->addStretch(1);
  rebuild();
}

// Returns a panel without a parent, which the caller's layout takes over. It also sets the three
// level members, and the level label stays empty until rebuild() fills it.
QWidget* InkSupplyTab::buildAlertLevelBlock() {
  auto* block = raisedPanel();
  block->setObjectName(QStringLiteral("alertLevelBlock"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);
  column->addWidget(plainLabel(QStringLiteral("Low-supply alert"), views::font(TextStyle::headline),
                               Palette::primaryText()));
  column->addWidget(wrappingLabel(
      QStringLiteral(
          "On the Dashboard Ink Levels list, the supply count turns yellow when it drops below "
          "this level. At 1, 0, or negative the count is red. An order-ink pop-up also appears "
          "when you open the app, or when an installed tank drops below this level. Turn it off "
          "in Settings \u2192 Ink Low alerts."),
      views::font(TextStyle::caption), Palette::secondaryText()));

  auto* row = new QHBoxLayout;
  row->addWidget(plainLabel(QStringLiteral("Alert below"), views::font(TextStyle::subheadline),
                            Palette::primaryText()));
  row->addStretch(1);
  auto* stepper = new QHBoxLayout;
  stepper->setSpacing(10);
  const int iconPixels = pixelSize(TextStyle::title3) + 3;
  levelDecrease_ = symbolButton(minusSymbol, iconPixels);
  levelDecrease_->setObjectName(QStringLiteral("alertLevelDecrease"));
  levelDecrease_->setAccessibleName(QStringLiteral("Decrease alert level"));
  level_ = plainLabel(QString(), countFont(), Palette::primaryText());
  level_->setObjectName(QStringLiteral("alertLevelValue"));
  // The fixed minimum and the centring keep the two buttons from shifting while the number
  // changes, as long as it fits in this width.
  level_->setMinimumWidth(28);
  level_->setAlignment(Qt::AlignCenter);
  levelIncrease_ = symbolButton(plusSymbol, iconPixels);
  levelIncrease_->setObjectName(QStringLiteral("alertLevelIncrease"));
  levelIncrease_->setAccessibleName(QStringLiteral("Increase alert level"));
  stepper->addWidget(levelDecrease_);
  stepper->addWidget(level_);
  stepper->addWidget(levelIncrease_);
  row->addLayout(stepper);
  column->addLayout(row);

  // The level is read from the model at the moment of the click, so the step starts from the
  // stored value and not from the label. The enabled flag is tested again here, so decreaseTo is
  // used only when a decrease is allowed.
  connect(levelDecrease_, &QToolButton::clicked, this, [this] {
    const auto level = describeAlertLevel(model_.inkSupplyAlertLevel());
    if (level.decreaseEnabled) model_.setInkSupplyAlertLevel(level.decreaseTo);
  });
  // No test is needed here because the plus button is never disabled; an upper limit, if there is
  // one, has to come from increaseTo.
  connect(levelIncrease_, &QToolButton::clicked, this, [this] {
    model_.setInkSupplyAlertLevel(describeAlertLevel(model_.inkSupplyAlertLevel()).increaseTo);
  });
  return block;
}

QWidget* InkSupplyTab::buildRow(CartridgeInventoryKey key) {
  // The zero only fills the parameter: the name, the caption and the button labels are taken from
  // this description and set once. Whatever depends on the count belongs in rebuild(), which asks
  // again with the real number.
  const auto description = describeInventoryRow(key, 0);
  auto* panel = raisedPanel();
  panel->setObjectName(QStringLiteral("stockRow-") + keyName(key));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);

  auto* dot = new ColorDot(14);
  dot->setColor(inkColor(name(key)));
  dot->setStroke(Palette::makeWhite(0.15), 1.0);
  row->addWidget(dot);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = plainLabel(description.name, views::font(TextStyle::subheadline, QFont::DemiBold),
                           Palette::primaryText());
  title->setObjectName(QStringLiteral("stockName-") + keyName(key));
  auto* caption =
      plainLabel(description.caption, views::font(TextStyle::caption), Palette::secondaryText());
  caption->setObjectName(QStringLiteral("stockCaption-") + keyName(key));
  texts->addWidget(title);
  texts->addWidget(caption);
  row->addLayout(texts);
  row->addSpacing(8);
  row->addStretch(1);

  auto* stepper = new QHBoxLayout;
  stepper->setSpacing(10);
  const int iconPixels = pixelSize(TextStyle::title3) + 3;
  auto* decrease = symbolButton(minusSymbol, iconPixels);
  decrease->setObjectName(QStringLiteral("stockDecrease-") + keyName(key));
  decrease->setAccessibleName(description.decreaseLabel);
  auto* count = plainLabel(QString(), countFont(), Palette::primaryText());
  count->setObjectName(QStringLiteral("stockCount-") + keyName(key));
  count->setMinimumWidth(28);
  count->setAlignment(Qt::AlignCenter);
  auto* increase = symbolButton(plusSymbol, iconPixels);
  increase->setObjectName(QStringLiteral("stockIncrease-") + keyName(key));
  increase->setAccessibleName(description.increaseLabel);
  stepper->addWidget(decrease);
  stepper->addWidget(count);
  stepper->addWidget(increase);
  row->addLayout(stepper);

  // The key is captured by value, since the parameter is gone by the time of a click. No lower
  // limit is applied here and the minus button stays enabled at 0, in keeping with the help text,
  // which speaks of negative counts.
  connect(decrease, &QToolButton::clicked, this, [this, key] { model_.adjustInventory(key, -1); });
  connect(increase, &QToolButton::clicked, this, [this, key] { model_.adjustInventory(key, 1); });
  // Only the count label is remembered, as nothing else in the row changes later. A key may have
  // just one row: a second one would replace this entry and the first row would no longer be
  // refreshed.
  rows_[key] = RowWidgets{count};
  return panel;
}

// Matches what rebuild() reads from the model. If rebuild() starts to show another model value,
// its property belongs in this set too.
model::ModelPropertySet InkSupplyTab::dependencies() const {
  return {model::ModelProperty::cartridgeInventoryOnHand,
          model::ModelProperty::inkSupplyAlertLevel};
}

// Writes over the existing widgets and adds none, so it can run any number of times.
void InkSupplyTab::rebuild() {
  const auto level = describeAlertLevel(model_.inkSupplyAlertLevel());
  level_->setText(level.levelText);
  levelDecrease_->setEnabled(level.decreaseEnabled);
  // The icon is a picture drawn in one colour, so a new colour means drawing it again. The same
  // picture serves the disabled state, which is why the colour itself has to show whether a
  // decrease is possible.
  tintSymbolButton(*levelDecrease_, minusSymbol, color(level.decreaseColor));

  // The map runs in key order, not in the order on screen, which does not matter as each entry
  // holds its own label.
  for (auto& [key, widgets] : rows_) {
    const auto row = describeInventoryRow(key, model_.inventoryCount(key));
    widgets.count->setText(row.countText);
    widgets.count->setAccessibleName(row.countLabel);
    setTextColor(*widgets.count, color(row.countColor));
  }
}

}  // namespace tintwell::views::supply
