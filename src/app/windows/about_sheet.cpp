/*
 * Builds the About dialog once and lets its printer details be refreshed in place. The constructor
 * lays out the texts, one line per detail row and the Done button, remembering the value labels.
 * The rebuild step then writes the current snapshot's texts into those labels, and the sheet's
 * size is fixed last.
 */
#include "app/windows/about_sheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/windows/about_rows.hpp"
#include "app/windows/window_parts.hpp"
#include "views/kit/palette.hpp"

namespace tintwell::app {

using views::Palette;
using views::TextStyle;

namespace {
constexpr int sheetWidth = 480;
}

AboutSheet::AboutSheet(const model::TintwellViewModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("aboutSheet"));
  setWindowTitle(QStringLiteral("About Tintwell"));
  setWindowModality(Qt::WindowModal);
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);

  auto* title =
      styledLabel(QStringLiteral("About Tintwell"), TextStyle::title2, Palette::primaryText());
  title->setFont(views::font(TextStyle::title2, QFont::Bold));
  column->addWidget(title);
  column->addWidget(styledLabel(
      QStringLiteral("Tintwell is an independent app. It is not affiliated with xTool. It only "
                     "reads the printer on your local network. It does not start jobs, change "
                     "settings, or install firmware."),
      TextStyle::subheadline, Palette::primaryText(), true));
  column->addWidget(styledLabel(
      QStringLiteral("The three O1 editions — Single Head UV, Dual Head UV, and Dual Head DT — "
                     "use the same connection. The dashboard shows the heads, inks, and "
                     "moisturizing fluids that printer reports."),
      TextStyle::subheadline, Palette::primaryText(), true));

  auto* details = new QVBoxLayout;
  details->setSpacing(6);
  // An empty snapshot is enough here, since only the number of rows and their labels matter;
  // rebuild() replaces the values before the sheet is shown.
  for (const AboutRow& row : aboutRows(PrinterSnapshot{})) {
    auto* line = new QHBoxLayout;
    line->addWidget(styledLabel(row.label, TextStyle::subheadline, Palette::secondaryText()));
    line->addStretch(1);
    auto* value = styledLabel(row.value, TextStyle::subheadline, Palette::primaryText());
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Gives each value a name of its own to be found by, such as aboutValueSerial.
    value->setObjectName(QStringLiteral("aboutValue") + row.label);
    line->addWidget(value);
    // Kept in row order, because rebuild() pairs labels and rows by position.
    values_.push_back(value);
    details->addLayout(line);
  }
  column->addLayout(details);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* done = sheetButton(QStringLiteral("Done"), true);
  done->setObjectName(QStringLiteral("aboutDoneButton"));
  done->setDefault(true);
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(done);
  column->addLayout(buttons);

  // Has to come before the height is worked out, so that the layout is measured with the real
  // values.
  rebuild();
  setFixedWidth(sheetWidth);
  // The wrapped paragraphs need more lines the narrower the sheet is, so the height is asked for
  // at the fixed width, after everything has been added to the column.
  setFixedHeight(column->heightForWidth(sheetWidth));
}

void AboutSheet::rebuild() {
  const std::vector<AboutRow> rows = aboutRows(model_.snapshot());
  // Stops at the shorter of the two lists, so a differing number of rows cannot index past the
  // labels.
  for (std::size_t i = 0; i < rows.size() && i < values_.size(); ++i) {
    values_[i]->setText(rows[i].value);
  }
}

}  // namespace tintwell::app
