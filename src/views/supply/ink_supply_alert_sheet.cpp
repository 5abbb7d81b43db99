/*
 * Builds a dialog of fixed width with one row per alert and works out its height from the contents
 * and the room available. The frame is made once; setAlerts() replaces the data, after which
 * rebuildRows() recreates the rows and fitHeight() measures again. Silencing a row only emits a
 * signal, so the row stays until a new list arrives. A user's dismissal goes through done() and is
 * announced, while withdraw() closes quietly.
 */
#include "views/supply/ink_supply_alert_sheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "views/kit/color_dot.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/symbol_icons.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/kit/text_styles.hpp"
#include "views/supply/ink_supply_descriptions.hpp"
#include "views/supply/supply_widgets.hpp"

namespace tintwell::views::supply {

namespace {
// Used both to fix the width and to measure the height of wrapped text; the two have to agree or
// the text would be cut off or leave a gap.
constexpr int sheetWidth = 460;
// The sheet leaves this much of its window free above and below it.
constexpr int sheetMargin = 20;
}  // namespace

InkSupplyAlertSheet::InkSupplyAlertSheet(std::vector<InkSupplyAlert> alerts,
                                         std::int64_t alertLevel, QWidget* parent)
    : QDialog(parent), alerts_(std::move(alerts)), alertLevel_(alertLevel) {
  setObjectName(QStringLiteral("inkSupplyAlertSheet"));
  setWindowTitle(QStringLiteral("Time to order ink"));
  setWindowModality(Qt::WindowModal);
  setFixedWidth(sheetWidth);
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, Palette::pageBackground());
  setPalette(background);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* icon = new QLabel;
  const int iconPixels = pixelSize(TextStyle::title) + 4;
  icon->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), iconPixels,
                               Palette::warning(), devicePixelRatioF()));
  icon->setFixedSize(iconPixels, iconPixels);
  header->addWidget(icon, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = plainLabel(QStringLiteral("Time to order ink"),
                           views::font(TextStyle::title2, QFont::Bold), Palette::primaryText());
  title->setObjectName(QStringLiteral("alertSheetTitle"));
  // Left empty here because the sentence depends on the number of alerts; rebuildRows() fills it
  // in.
  summary_ =
      wrappingLabel(QString(), views::font(TextStyle::subheadline), Palette::secondaryText());
  summary_->setObjectName(QStringLiteral("alertSheetSummary"));
  titles->addWidget(title);
  titles->addWidget(summary_);
  header->addLayout(titles, 1);
  column->addLayout(header);

  // The rows scroll when the sheet would be taller than the window it sits on; the title and
  // OK stay in view.
  rowsScroll_ = new QScrollArea;
  rowsScroll_->setObjectName(QStringLiteral("alertSheetRows"));
  rowsScroll_->setFrameShape(QFrame::NoFrame);
  rowsScroll_->setWidgetResizable(true);
  rowsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Neither the viewport nor the page inside it paints a background, so the sheet's own colour
  // shows between the rows.
  rowsScroll_->viewport()->setAutoFillBackground(false);
  auto* rowsPage = new QWidget;
  rowsPage->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(rowsPage);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(8);
  rowsScroll_->setWidget(rowsPage);
  column->addWidget(rowsScroll_);

  auto* footnote = wrappingLabel(
      QStringLiteral("This reminder shows each time you open Tintwell until you restock. "
                     "\u201cDon't alert me again\u201d only silences that item; other items "
                     "still alert. You can turn these alerts off in Settings."),
      views::font(TextStyle::caption), Palette::secondaryText());
  footnote->setObjectName(QStringLiteral("alertSheetFootnote"));
  column->addWidget(footnote);

  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"));
  ok_->setObjectName(QStringLiteral("alertSheetOK"));
  // Enter presses OK. The row buttons give up their automatic default below, as a focused push
  // button in a dialog would otherwise take Enter over and silence an item.
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  ok_->setMinimumWidth(72);
  footer->addWidget(ok_);
  column->addLayout(footer);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  // Comes last because it measures the whole column, footnote and footer included.
  rebuildRows();
}

// The level is replaced along with the list, since the summary and the count colours depend on
// both. An empty list leaves a sheet without rows; it does not close it.
void InkSupplyAlertSheet::setAlerts(std::vector<InkSupplyAlert> alerts, std::int64_t alertLevel) {
  alerts_ = std::move(alerts);
  alertLevel_ = alertLevel;
  rebuildRows();
}

void InkSupplyAlertSheet::rebuildRows() {
  summary_->setText(alertSummarySentence(alerts_.size(), alertLevel_));
  // takeAt() hands over the layout item but not its widget, so both need disposing of. The widget
  // is hidden at once and deleted later, because this can run inside the click of a button on that
  // very row, when setAlerts() is called in answer to dontAlertAgain.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  for (const auto& alert : alerts_) {
    const QString id = QString::fromStdString(alert.id());
    auto* panel = raisedPanel();
    panel->setObjectName(QStringLiteral("alertRow-") + id);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    auto* dot = new ColorDot(14);
    dot->setColor(inkColor(name(alert.key)));
    dot->setStroke(Palette::makeWhite(0.15), 1.0);
    row->addWidget(dot);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString title = QString::fromStdString(alert.title());
    texts->addWidget(plainLabel(title, views::font(TextStyle::subheadline, QFont::DemiBold),
                                Palette::primaryText()));
    const auto line = alertCountLine(alert.count, alertLevel_);
    auto* count = plainLabel(line.text, views::font(TextStyle::caption), color(line.color));
    count->setObjectName(QStringLiteral("alertCount-") + id);
    texts->addWidget(count);
    row->addLayout(texts);
    row->addSpacing(8);
    row->addStretch(1);

    auto* silence = new QPushButton(QStringLiteral("Don't alert me again"));
    silence->setObjectName(QStringLiteral("dontAlertAgain-") + id);
    silence->setAutoDefault(false);
    silence->setDefault(false);
    silence->setFont(views::font(TextStyle::caption));
    silence->setToolTip(dontAlertAgainTooltip(alert));
    panel->setAccessibleName(title + QStringLiteral(", ") + line.text);
    row->addWidget(silence);
    // The id is captured by value, so it does not depend on alerts_, which may be replaced while
    // the signal is being handled.
    connect(silence, &QPushButton::clicked, this, [this, id] { Q_EMIT dontAlertAgain(id); });
    rows_->addWidget(panel);
    // Shown now: a row added to a sheet on screen would otherwise show only later, and the
    // sheet would be measured without it.
    panel->show();
  }
  fitHeight();
}

// A window 600 high allows 560, and one 30 high allows 0 rather than -10. The parent may be
// nested, so its top-level window is measured. With neither parent nor screen there is no limit.
int InkSupplyAlertSheet::heightLimit() const {
  // Room on the window the sheet sits on, else on the screen.
  const QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  if (over != nullptr) return std::max(over->height() - 2 * sheetMargin, 0);
  const QScreen* screen = this->screen();
  return screen != nullptr ? screen->availableGeometry().height() - 2 * sheetMargin
                           : std::numeric_limits<int>::max();
}

// Say the rows need 400, the sheet 700, and the limit is 560. The excess of 140 comes off the
// rows, leaving 260, and the second measurement gives 560. As 260 is less than 400, the scroll bar
// is allowed.
void InkSupplyAlertSheet::fitHeight() {
  // Exactly 460 wide; as tall as the wrapped texts and the rows need at that width, unless the
  // window is lower: then the rows give up what is missing and scroll.
  QWidget* page = rowsScroll_->widget();
  // Makes the layout take in the rows just added before its size is read.
  page->layout()->activate();
  const int rowsHeight = page->layout()->totalSizeHint().height();
  const auto sheetHeight = [this] {
    QLayout* column = layout();
    // The scroll area's fixed height changes between the two measurements, so cached sizes are
    // dropped first.
    column->invalidate();
    column->activate();
    return column->hasHeightForWidth() ? column->totalHeightForWidth(sheetWidth)
                                       : column->totalSizeHint().height();
  };
  rowsScroll_->setFixedHeight(rowsHeight);
  int height = sheetHeight();
  const int limit = heightLimit();
  if (height > limit) {
    // At least one row stays in sight however low the window.
    const int oneRow = alerts_.empty() ? 0 : rows_->itemAt(0)->sizeHint().height();
    rowsScroll_->setFixedHeight(std::max(rowsHeight - (height - limit), oneRow));
    height = sheetHeight();
  }
  // The bar is off when all the rows fit, so it cannot appear and narrow them.
  rowsScroll_->setVerticalScrollBarPolicy(
      rowsScroll_->height() < rowsHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setFixedHeight(height);
}

void InkSupplyAlertSheet::withdraw() {
  // A sheet that is not showing is left alone, so it sends no finished signal.
  if (!isVisible()) return;
  withdrawing_ = true;
  // The qualified call bypasses the override below. The flag covers the case where closing leads
  // back into done().
  QDialog::done(QDialog::Rejected);
  withdrawing_ = false;
}

void InkSupplyAlertSheet::done(int result) {
  // OK, Escape and closing the window all arrive here. The signal goes out before the dialog
  // closes, so its receivers run while the sheet is still up.
  if (!withdrawing_) Q_EMIT acknowledged();
  QDialog::done(result);
}

}  // namespace tintwell::views::supply
