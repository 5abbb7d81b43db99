/*
 * Draws a rounded track with one checkable button per choice and keeps a single current index in
 * step with them. Clicks arrive through the group's idClicked signal and chosen(), arrow keys
 * through keyPressEvent, and both end in setCurrentIndex, which emits currentIndexChanged. A
 * button's position in buttons_ is also its id in the group, so a clicked id can be used directly
 * as an index.
 */
#include "views/kit/segmented_control.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "views/kit/palette.hpp"

namespace tintwell::views {

namespace {

// Used for the margin around the buttons and for the gap between them. It is also taken off the
// track radius for the chosen segment, 7 - 2 = 5, so the inner corners run parallel to the outer
// ones.
constexpr int trackPadding = 2;
constexpr qreal trackRadius = 7;

class SegmentButton final : public QAbstractButton {
 public:
  SegmentButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);  // the control takes focus and moves the choice with arrows
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Repaints the button as the pointer enters and leaves, which the underMouse() fill in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
  }

  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
  }
  // Leaves 4 pixels beside the text instead of the 10 in sizeHint, so a narrow row can shrink
  // without cutting the text.
  QSize minimumSizeHint() const override {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 8};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::transparent;
    // The order ranks the states: a chosen segment keeps its fill while pressed or hovered.
    if (isChecked()) {
      fill = Palette::makeWhite(0.18);
    } else if (isDown()) {
      fill = Palette::makeWhite(0.10);
    } else if (underMouse() && isEnabled()) {
      fill = Palette::makeWhite(0.05);
    }
    if (fill.alpha() > 0) {
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), trackRadius - trackPadding, trackRadius - trackPadding);
      painter.fillPath(path, fill);
    }
    QColor textColor = isChecked() ? Palette::primaryText() : Palette::makeWhite(0.72);
    if (!isEnabled()) textColor = Palette::unknown();
    painter.setPen(textColor);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  }
};

}  // namespace

SegmentedControl::SegmentedControl(QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), group_(new QButtonGroup(this)) {
  layout_->setContentsMargins(trackPadding, trackPadding, trackPadding, trackPadding);
  layout_->setSpacing(trackPadding);
  group_->setExclusive(true);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // idClicked follows user clicks but not setChecked, so setCurrentIndex can check a button
  // without coming back here.
  connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::chosen);
}

SegmentedControl::SegmentedControl(const QStringList& segments, QWidget* parent)
    : SegmentedControl(parent) {
  setSegments(segments);
}

void SegmentedControl::setSegments(const QStringList& segments) {
  for (QAbstractButton* button : buttons_) {
    group_->removeButton(button);
    delete button;
  }
  buttons_.clear();
  for (int i = 0; i < segments.size(); ++i) {
    auto* button = new SegmentButton(segments[i], this);
    button->setObjectName(QStringLiteral("segment%1").arg(i));
    group_->addButton(button, i);
    layout_->addWidget(button, 1);
    buttons_.push_back(button);
  }
  // Without this reset, replacing the choices while the first one is current would make
  // setCurrentIndex(0) return early and leave the new first button unchecked.
  current_ = -1;
  if (!buttons_.empty()) setCurrentIndex(0);
}

QString SegmentedControl::segmentText(int index) const {
  const QAbstractButton* b = button(index);
  return b != nullptr ? b->text() : QString();
}

QAbstractButton* SegmentedControl::button(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return buttons_[static_cast<std::size_t>(index)];
}

void SegmentedControl::setCurrentIndex(int index) {
  // A click on the segment that is already current also stops here, so it emits nothing.
  if (index < 0 || index >= count() || index == current_) return;
  // Stored before the signal, so a slot that reads currentIndex() gets the new value. The
  // exclusive group unchecks the previous button by itself.
  current_ = index;
  buttons_[static_cast<std::size_t>(index)]->setChecked(true);
  Q_EMIT currentIndexChanged(index);
}

void SegmentedControl::chosen(int index) {
  setCurrentIndex(index);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
  // widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius, trackRadius);
  painter.fillPath(path, Palette::raisedFill());
  painter.strokePath(path, QPen(hasFocus() ? selectionHighlight() : Palette::cardStroke(), 1.0));
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
  const bool forward = event->key() == Qt::Key_Right;
  const bool back = event->key() == Qt::Key_Left;
  if ((forward || back) && count() > 0) {
    // The ends do not wrap: with four segments, Right on index 3 gives clamp(4, 0, 3) = 3, which
    // setCurrentIndex ignores.
    setCurrentIndex(std::clamp(current_ + (forward ? 1 : -1), 0, count() - 1));
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace tintwell::views
