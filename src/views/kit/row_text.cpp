/*
 * Measures and draws the text of list rows that are painted by hand. Text is split by
 * wrappedLines, its height comes from linesHeight and drawLines paints it; the same font and width
 * must go into all the steps, or the text will not fill the room measured for it. Single lines go
 * through drawLine, which elides on its own.
 */
#include "views/kit/row_text.hpp"

#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

#include "views/kit/dark_look.hpp"

namespace tintwell::views::rows {

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
  QStringList lines;
  // No lines means height 0 in linesHeight, so empty text takes up no room.
  if (text.isEmpty()) return lines;
  width = std::max(width, 1);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // With maxLines 2, the first line wraps as usual and the second gets the rest. Zero or less
    // sets no limit.
    if (maxLines > 0 && lines.size() == maxLines - 1) {
      // The last line allowed takes everything that is left, elided.
      const QString rest = text.mid(line.textStart());
      // Line breaks inside the rest become single spaces, so it stays on one line.
      lines << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

int linesHeight(int lineCount, const QFont& font) {
  if (lineCount <= 0) return 0;
  const QFontMetrics metrics(font);
  // The gap between lines counts only between them: three lines of height 16 and spacing 18 take
  // 16 + 2 * 18 = 52.
  return metrics.height() + (lineCount - 1) * metrics.lineSpacing();
}

int drawLines(QPainter& painter, const QStringList& lines, const QFont& font, const QColor& color,
              int left, int top, int width) {
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(color);
  int y = top;
  for (const QString& line : lines) {
    painter.drawText(QRect(left, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignTop, line);
    y += metrics.lineSpacing();
  }
  // The loop has moved y one spacing past the last line, so this steps back and adds that line's
  // height. The result equals top plus linesHeight.
  return lines.isEmpty() ? top : y - metrics.lineSpacing() + metrics.height();
}

void drawLine(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
              int left, int top, int width, bool trailing) {
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(color);
  width = std::max(width, 0);
  // Measured widths and the eliding disagree by a pixel at times: a text that fits is drawn
  // whole, in a rectangle with room to spare.
  const int advance = metrics.horizontalAdvance(text);
  const QString shown = advance <= width ? text : metrics.elidedText(text, Qt::ElideRight, width);
  const int slack = 4;
  // The slack goes on the side away from the alignment, so trailing text still ends at left +
  // width and leading text still starts at left.
  const QRect box = trailing ? QRect(left - slack, top, width + slack, metrics.height())
                             : QRect(left, top, width + slack, metrics.height());
  painter.drawText(box, (trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, shown);
}

void setUpPaintedList(QListView& list) {
  list.setFrameShape(QFrame::NoFrame);
  list.setSelectionMode(QAbstractItemView::NoSelection);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Wrapped rows change height with the list's width, so items are laid out again on a resize and
  // each keeps its own size.
  list.setResizeMode(QListView::Adjust);
  list.setUniformItemSizes(false);
  list.verticalScrollBar()->setSingleStep(24);
  fillWithPageBackground(list);
  // The items are painted on the viewport, a widget of its own, so it needs the page colour too.
  fillWithPageBackground(*list.viewport());
}

}  // namespace tintwell::views::rows
