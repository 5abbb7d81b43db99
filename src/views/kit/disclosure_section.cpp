/*
 * Paints a clickable header above one content widget and keeps the header's checked state equal to
 * the section's expanded flag. A click toggles the button, whose toggled signal reaches
 * setExpanded, which shows or hides the content and then emits expandedChanged; a call to
 * setExpanded from code checks the button instead. The header's size hints, text rectangles and
 * painting share the constants below and the same two fonts, so the measured height and the drawn
 * lines agree only while they are changed together.
 */
#include "views/kit/disclosure_section.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "views/kit/palette.hpp"
#include "views/kit/symbol_icons.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views {

namespace {

constexpr int chevronSize = 12;
constexpr int chevronGap = 8;
// Both text lines start at x = 20 (12 + 8), clear of the chevron.
constexpr int textLeft = chevronSize + chevronGap;
constexpr int summarySpacing = 2;
constexpr int rowPadding = 6;

QFont summaryFont() {
  return views::font(TextStyle::caption);
}

}  // namespace

DisclosureHeader::DisclosureHeader(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFont(views::font(TextStyle::title3, QFont::Bold));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void DisclosureHeader::setSummary(const QString& summary) {
  const bool lineChanges = summary.isEmpty() != summary_.isEmpty();
  summary_ = summary;
  // The summary's line comes and goes with its text, and the header's height with it.
  if (lineChanges) updateGeometry();
  update();
}

QSize DisclosureHeader::sizeHint() const {
  const QFontMetrics title(font());
  const int summaryWidth =
      summary_.isEmpty() ? 0 : QFontMetrics(summaryFont()).horizontalAdvance(summary_);
  const int width = textLeft + std::max(title.horizontalAdvance(text()), summaryWidth);
  // The height is taken from the minimum hint, as the vertical policy is Fixed and the hint
  // therefore decides the height.
  return {width, minimumSizeHint().height()};
}

QSize DisclosureHeader::minimumSizeHint() const {
  const QFontMetrics title(font());
  int height = std::max(title.height(), chevronSize);
  // With a title line of 20 and a summary line of 15 the height is 20 + 2 + 15 + 12 = 49; without
  // a summary it is 32. The summary's width is left out below, since it can be cut short.
  if (!summary_.isEmpty()) height += summarySpacing + QFontMetrics(summaryFont()).height();
  return {textLeft + title.horizontalAdvance(text()), height + 2 * rowPadding};
}

QRect DisclosureHeader::titleRect() const {
  const int lineHeight = std::max(QFontMetrics(font()).height(), chevronSize);
  return {textLeft, rowPadding, std::max(0, width() - textLeft), lineHeight};
}

QRect DisclosureHeader::summaryRect() const {
  if (summary_.isEmpty()) return {};
  const QRect title = titleRect();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: a title of height 20
  // starts at 6 and ends at 25, so the summary starts at 28.
  return {textLeft, title.bottom() + 1 + summarySpacing, title.width(),
          QFontMetrics(summaryFont()).height()};
}

QString DisclosureHeader::shownSummary() const {
  return QFontMetrics(summaryFont()).elidedText(summary_, Qt::ElideRight, summaryRect().width());
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The chevron's colour is the only mark of keyboard focus drawn here.
  const QColor chevronColor = hasFocus() ? selectionHighlight() : Palette::secondaryText();
  const QString chevron =
      isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
  const qreal ratio = devicePixelRatioF();
  const QRect title = titleRect();
  // The chevron sits beside the title's line, not the middle of the two lines.
  painter.drawPixmap(QPoint(0, title.top() + (title.height() - chevronSize) / 2),
                     symbolPixmap(chevron, chevronSize, chevronColor, ratio));

  painter.setPen(isEnabled() ? Palette::primaryText() : Palette::unknown());
  painter.setFont(font());
  const QString titleText = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, title.width());
  painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, titleText);

  if (summary_.isEmpty()) return;
  painter.setPen(Palette::secondaryText());
  painter.setFont(summaryFont());
  painter.drawText(summaryRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   shownSummary());
}

DisclosureSection::DisclosureSection(const QString& title, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), header_(new DisclosureHeader(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(8);
  layout_->addWidget(header_);
  header_->setText(title);
  // The header starts unchecked and expanded_ starts false, so the two agree before the first
  // toggle.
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
  // Without this check, passing the current widget again would delete it and then add the dead
  // pointer to the layout.
  if (content == content_) return;
  delete content_;
  content_ = content;
  // Null just clears the section. Otherwise addWidget makes the content a child of this section,
  // and it takes on the present state, so content set while collapsed stays hidden.
  if (content_ == nullptr) return;
  layout_->addWidget(content_);
  content_->setVisible(expanded_);
}

// The flag must change before setChecked: that call can emit toggled, which enters this method
// again and returns at the first line because the flag already matches. So expandedChanged goes
// out once per change, after the content has been shown or hidden.
void DisclosureSection::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  header_->setChecked(expanded);
  if (content_ != nullptr) content_->setVisible(expanded);
  Q_EMIT expandedChanged(expanded);
}

}  // namespace tintwell::views
