/*
 * Keeps an icon and a text matched in colour and size. The setters for symbol, colour and font end
 * in refresh(), which recolours the text and redraws the icon to the current font; a new title
 * affects neither, so setTitle skips it.
 */
#include "views/kit/symbol_label.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include "views/kit/palette.hpp"
#include "views/kit/symbol_icons.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views {

SymbolLabel::SymbolLabel(const QString& systemImage, const QString& title, QWidget* parent)
    : QWidget(parent),
      systemImage_(systemImage),
      color_(Palette::primaryText()),
      icon_(new QLabel(this)),
      text_(new QLabel(title, this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addWidget(text_, 1, Qt::AlignVCenter);
  // Titles containing markup characters are shown as typed.
  text_->setTextFormat(Qt::PlainText);
  refresh();
}

void SymbolLabel::setSystemImage(const QString& systemImage) {
  systemImage_ = systemImage;
  refresh();
}

void SymbolLabel::setTitle(const QString& title) {
  text_->setText(title);
}
QString SymbolLabel::title() const {
  return text_->text();
}

void SymbolLabel::setColor(const QColor& color) {
  color_ = color;
  refresh();
}

void SymbolLabel::setTextFont(const QFont& font) {
  text_->setFont(font);
  refresh();
}

void SymbolLabel::refresh() {
  QPalette colors = text_->palette();
  colors.setColor(QPalette::WindowText, color_);
  text_->setPalette(colors);
  const QFontMetrics metrics(text_->font());
  const int side = metrics.ascent();
  icon_->setPixmap(symbolPixmap(systemImage_, side, color_, devicePixelRatioF()));
  // The pixmap may hold more device pixels than this, but its ratio makes it fill exactly this
  // logical square.
  icon_->setFixedSize(side, side);
}

SectionHeading::SectionHeading(const QString& systemImage, const QString& title, QWidget* parent)
    : SymbolLabel(systemImage, title, parent) {
  // Qualified because a plain font here would find QWidget::font.
  setTextFont(views::font(TextStyle::headline));
  setColor(Palette::accent());
}

}  // namespace tintwell::views
