/*
 * Draws a clickable title row and shows or hides one content widget below it. The section's
 * expanded_ flag decides: a click checks the header, whose toggled signal reaches setExpanded,
 * which updates the flag, the content's visibility and the listeners. Code that calls setExpanded
 * directly takes the same path, and the header is checked from there. The header keeps its texts
 * and check state and paints from them.
 */
#include "views/disclosure_section.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "views/palette.hpp"
#include "views/symbol_icons.hpp"
#include "views/text_styles.hpp"

namespace tintwell::views {

namespace {

constexpr int chevronSize = 12;
constexpr int chevronGap = 8;
constexpr int summaryGap = 16;
constexpr int rowPadding = 6;

}  // namespace

DisclosureHeader::DisclosureHeader(QWidget* parent) : QAbstractButton(parent) {
  // Without this a click would not change the check state, so toggled would not fire and the
  // chevron would not turn.
  setCheckable(true);
  setFont(views::font(TextStyle::headline));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void DisclosureHeader::setSummary(const QString& summary) {
  summary_ = summary;
  update();
}

QSize DisclosureHeader::sizeHint() const {
  const QFontMetrics title(font());
  const QFontMetrics small(views::font(TextStyle::subheadline));
  // A title 100 wide and a summary 60 wide ask for 12 + 8 + 100 + 16 + 60 = 196.
  const int width = chevronSize + chevronGap + title.horizontalAdvance(text()) + summaryGap +
                    small.horizontalAdvance(summary_);
  return {width, std::max(title.height(), chevronSize) + 2 * rowPadding};
}

// Leaves the summary out, so a narrow layout can squeeze the summary to an ellipsis while the
// title, which is painted without eliding, keeps its room.
QSize DisclosureHeader::minimumSizeHint() const {
  const QFontMetrics title(font());
  return {chevronSize + chevronGap + title.horizontalAdvance(text()),
          std::max(title.height(), chevronSize) + 2 * rowPadding};
}

QRect DisclosureHeader::summaryRect() const {
  const int titleEnd = chevronSize + chevronGap + QFontMetrics(font()).horizontalAdvance(text());
  const int left = titleEnd + summaryGap;
  // At a width of 180 a title 100 wide leaves 180 - 136 = 44 for the summary; a header narrower
  // than its title gives 0, not a negative width.
  return {left, 0, std::max(0, width() - left), height()};
}

QString DisclosureHeader::shownSummary() const {
  const QFontMetrics small(views::font(TextStyle::subheadline));
  return small.elidedText(summary_, Qt::ElideRight, summaryRect().width());
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor chevronColor = hasFocus() ? selectionHighlight() : Palette::secondaryText();
  const QString chevron =
      isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
  const qreal ratio = devicePixelRatioF();
  painter.drawPixmap(QPoint(0, (height() - chevronSize) / 2),
                     symbolPixmap(chevron, chevronSize, chevronColor, ratio));

  painter.setPen(isEnabled() ? Palette::primaryText() : Palette::unknown());
  painter.setFont(font());
  const QRect titleRect(chevronSize + chevronGap, 0, width() - chevronSize - chevronGap, height());
  painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());

  painter.setPen(Palette::secondaryText());
  painter.setFont(views::font(TextStyle::subheadline));
  painter.drawText(summaryRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   shownSummary());
}

DisclosureSection::DisclosureSection(const QString& title, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), header_(new DisclosureHeader(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(8);
  layout_->addWidget(header_);
  header_->setText(title);
  connect(header_, &QAbstractButton::toggled, this, &DisclosureSection::setExpanded);
}

void DisclosureSection::setTitle(const QString& title) {
  header_->setText(title);
  header_->updateGeometry();
}

QString DisclosureSection::title() const {
  return header_->text();
}

void DisclosureSection::setSummary(const QString& summary) {
  header_->setSummary(summary);
}
QString DisclosureSection::summary() const {
  return header_->summary();
}

void DisclosureSection::setContentWidget(QWidget* content) {
  // Setting the current widget again must return here, or the delete below would destroy the
  // widget being set.
  if (content == content_) return;
  delete content_;
  content_ = content;
  if (content_ == nullptr) return;
  layout_->addWidget(content_);
  content_->setVisible(expanded_);
}

void DisclosureSection::setExpanded(bool expanded) {
  // Also ends the loop with the header: setChecked below emits toggled, which calls back in with
  // the value already stored. expanded_ must therefore be set before setChecked, or
  // expandedChanged would go out twice.
  if (expanded == expanded_) return;
  expanded_ = expanded;
  header_->setChecked(expanded);
  if (content_ != nullptr) content_->setVisible(expanded);
  Q_EMIT expandedChanged(expanded);
}

}  // namespace tintwell::views
