/*
 * Provides a simple window-modal sheet that lists ink alerts as text, one line each, behind a
 * factory that returns the abstract type. The sheet starts without rows; its owner fills it
 * through showAlerts() and learns of the dismissal from the dialog's finished signal.
 */
#include "app/windows/ink_alert_sheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/windows/window_parts.hpp"
#include "views/palette.hpp"

namespace tintwell::app {

using views::Palette;
using views::TextStyle;

namespace {

// A plain list of the alerts with OK, until the full sheet takes its place.
class PlainInkAlertSheet final : public InkAlertSheet {
 public:
  PlainInkAlertSheet(InkAlertActions actions, QWidget* parent)
      : InkAlertSheet(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("inkAlertSheet"));
    setWindowTitle(QStringLiteral("Ink supply"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* title =
        styledLabel(QStringLiteral("Time to order ink"), TextStyle::title3, Palette::primaryText());
    title->setFont(views::font(TextStyle::title3, QFont::DemiBold));
    column->addWidget(title);
    // One wrapping label holds all the alerts, so an update replaces a single text instead of
    // adding and removing widgets.
    rows_ = styledLabel({}, TextStyle::subheadline, Palette::primaryText(), true);
    rows_->setObjectName(QStringLiteral("inkAlertRows"));
    column->addWidget(rows_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = sheetButton(QStringLiteral("OK"), true);
    ok->setObjectName(QStringLiteral("inkAlertOKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    column->addLayout(buttons);
  }

  void showAlerts(const std::vector<InkSupplyAlert>& alerts, std::int64_t) override {
    QStringList lines;
    for (const InkSupplyAlert& alert : alerts) {
      // A count of 2 gives the alert's title followed by " · 2 on hand"; zero or a negative count
      // reads "None on hand".
      lines << QString::fromStdString(alert.title()) + QStringLiteral(" · ") +
                   (alert.count < 1 ? QStringLiteral("None on hand")
                                    : QStringLiteral("%1 on hand").arg(alert.count));
    }
    rows_->setText(lines.join(QLatin1Char('\n')));
    // The width is fixed at 460, so this fits the height to the new number of lines, in both
    // directions.
    adjustSize();
  }

 private:
  InkAlertActions actions_;
  QLabel* rows_;
};

}  // namespace

InkAlertSheet* makeInkAlertSheet(InkAlertActions actions, QWidget* parent) {
  // The parent widget owns the sheet and deletes it with itself; without a parent the caller has
  // to delete it.
  return new PlainInkAlertSheet(std::move(actions), parent);
}

}  // namespace tintwell::app
