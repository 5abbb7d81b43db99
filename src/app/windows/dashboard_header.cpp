/*
 * Builds a title row with the version beside it and an edition line beneath, all laid out once,
 * after which a rebuild replaces only the edition text from the model's snapshot.
 */
#include "app/windows/dashboard_header.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/windows/about_rows.hpp"
#include "app/windows/window_parts.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/palette.hpp"

namespace tintwell::app {

using views::Palette;
using views::TextStyle;

DashboardHeader::DashboardHeader(model::TintwellViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  auto* block = new QVBoxLayout(this);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(4);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto* title =
      styledLabel(QStringLiteral("Tintwell"), TextStyle::largeTitle, Palette::primaryText());
  title->setFont(views::font(TextStyle::largeTitle, QFont::Bold));
  title->setObjectName(QStringLiteral("dashboardTitle"));
  auto* version =
      styledLabel(views::appVersionText(), TextStyle::subheadline, Palette::secondaryText());
  version->setObjectName(QStringLiteral("dashboardVersion"));
  // On one baseline: both labels are aligned to the bottom of the row, and the larger title's
  // descent is matched below the version.
  titleRow->addWidget(title, 0, Qt::AlignBottom);
  // The descent is the part of a font below its baseline. With descents of 9 and 4, the version
  // gets a bottom margin of 5, which lifts its baseline to the title's. The clamp to 0 covers a
  // version font whose descent is the larger.
  const int descentGap = title->fontMetrics().descent() - version->fontMetrics().descent();
  version->setContentsMargins(0, 0, 0, std::max(0, descentGap));
  titleRow->addWidget(version, 0, Qt::AlignBottom);
  titleRow->addStretch(1);
  block->addLayout(titleRow);

  // A single space, not an empty text, so that the line has its height before the first rebuild
  // fills it.
  edition_ = styledLabel(QStringLiteral(" "), TextStyle::subheadline, Palette::secondaryText());
  edition_->setObjectName(QStringLiteral("dashboardEditionLine"));
  block->addWidget(edition_);
}

void DashboardHeader::rebuild() {
  edition_->setText(dashboardEditionLine(model_.snapshot().edition()));
}

}  // namespace tintwell::app
