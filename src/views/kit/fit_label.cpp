#include "views/kit/fit_label.hpp"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tintwell::views {

namespace {

int pixelSizeOf(const QFont& font) {
  return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

QFont withPixelSize(QFont font, int pixels) {
  font.setPixelSize(pixels);
  return font;
}

bool fits(const QString& text, const QFont& font, int width) {
  return QFontMetricsF(font).horizontalAdvance(text) <= width;
}

// Where the text breaks into lines no wider than `width`: between words, or inside a word
// that is wider than a line. Each entry is the start of a line.
std::vector<qsizetype> lineStarts(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  std::vector<qsizetype> starts;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(1, width));
    starts.push_back(line.textStart());
  }
  layout.endLayout();
  if (starts.empty()) starts.push_back(0);
  return starts;
}

QStringList linesAt(const QString& text, const std::vector<qsizetype>& starts, std::size_t count) {
  QStringList lines;
  for (std::size_t i = 0; i < count && i < starts.size(); ++i) {
    const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    QString line = text.mid(starts[i], end - starts[i]);
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    lines << line;
  }
  return lines;
}

FittedText fitted(QFont font, QStringList lines, bool elided) {
  QString text = lines.join(u'\n');
  return {std::move(font), std::move(text), std::move(lines), elided};
}

}  // namespace

FittedText fitText(const QString& text, const QFont& font, int width, double minimumScale,
                   int maxLines) {
  const int full = std::max(1, pixelSizeOf(font));
  const double scale = std::clamp(minimumScale, 0.0, 1.0);
  const int smallest =
      std::min(full, std::max(1, static_cast<int>(std::ceil(full * scale - 1e-9))));
  if (maxLines <= 1) {
    if (fits(text, font, width)) return fitted(font, {text}, false);
    for (int pixels = full - 1; pixels >= smallest; --pixels) {
      QFont smaller = withPixelSize(font, pixels);
      if (fits(text, smaller, width)) return fitted(smaller, {text}, false);
    }
    QFont smallestFont = withPixelSize(font, smallest);
    const QString cut =
        QFontMetricsF(smallestFont).elidedText(text, Qt::ElideRight, std::max(0, width));
    return fitted(smallestFont, {cut}, cut != text);
  }
  const auto lines = static_cast<std::size_t>(maxLines);
  for (int pixels = full; pixels >= smallest; --pixels) {
    QFont sized = pixels == full ? font : withPixelSize(font, pixels);
    const auto starts = lineStarts(text, sized, width);
    if (starts.size() <= lines) return fitted(sized, linesAt(text, starts, starts.size()), false);
  }
  // At the smallest size the text still needs more lines: the last one takes the rest, cut.
  QFont smallestFont = withPixelSize(font, smallest);
  const auto starts = lineStarts(text, smallestFont, width);
  QStringList shown = linesAt(text, starts, lines - 1);
  shown << QFontMetricsF(smallestFont)
               .elidedText(text.mid(starts[lines - 1]), Qt::ElideRight, std::max(0, width));
  return fitted(smallestFont, shown, true);
}

FitLabel::FitLabel(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

FitLabel::FitLabel(const QString& text, QWidget* parent) : FitLabel(parent) {
  setText(text);
}

void FitLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void FitLabel::setMinimumScale(double scale) {
  minimumScale_ = std::clamp(scale, 0.0, 1.0);
  update();
}

void FitLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void FitLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

void FitLabel::setMaximumLines(int lines) {
  maxLines_ = std::max(1, lines);
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(maxLines_ > 1);
  setSizePolicy(policy);
  updateGeometry();
  update();
}

FittedText FitLabel::fitted() const {
  return fitText(text_, font(), width(), minimumScale_, maxLines_);
}

int FitLabel::heightForWidth(int width) const {
  const FittedText shown = fitText(text_, font(), width, minimumScale_, maxLines_);
  const auto count = std::max<qsizetype>(1, shown.lines.size());
  // Lines of a shrunk font are lower, but never lower than one line at full size.
  const double lines = QFontMetricsF(shown.font).lineSpacing() * static_cast<double>(count - 1) +
                       QFontMetricsF(shown.font).height();
  return std::max(static_cast<int>(std::ceil(lines)), minimumSizeHint().height());
}

QSize FitLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  const int wide = static_cast<int>(std::ceil(metrics.horizontalAdvance(text_)));
  // Wrapping text asks for the lines its present width needs, so that a parent which keeps
  // to its children's hints (a tile no taller than its content) makes room for them.
  if (maxLines_ > 1 && width() > 0) return {wide, heightForWidth(width())};
  return {wide, static_cast<int>(std::ceil(metrics.height()))};
}

void FitLabel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (maxLines_ > 1 && heightForWidth(width()) != height()) updateGeometry();
}

QSize FitLabel::minimumSizeHint() const {
  // Narrow enough for the ellipsis alone, as tall as the full-size text, so that rows of these
  // keep one height whatever each one's text shrinks to.
  const QFontMetricsF metrics(font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("\u2026")))),
          static_cast<int>(std::ceil(metrics.height()))};
}

void FitLabel::paintEvent(QPaintEvent*) {
  const FittedText shown = fitted();
  QPainter painter(this);
  painter.setFont(shown.font);
  painter.setPen(color_ ? *color_ : palette().color(QPalette::WindowText));
  if (shown.lines.size() <= 1) {
    painter.drawText(rect(), static_cast<int>(alignment_) | Qt::TextSingleLine, shown.text);
    return;
  }
  // Several lines stand from the top, each aligned across as the label is.
  const QFontMetricsF metrics(shown.font);
  QRectF line(rect());
  line.setHeight(metrics.height());
  const auto across = static_cast<int>(alignment_ & Qt::AlignHorizontal_Mask);
  for (const QString& text : shown.lines) {
    painter.drawText(line, across | Qt::AlignTop | Qt::TextSingleLine, text);
    line.translate(0, metrics.lineSpacing());
  }
}

}  // namespace tintwell::views
