#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QListView;
class QPainter;

namespace tintwell::views::rows {

// Drawing helpers for the painted history lists: wrapped text and elided single lines.

// The lines of `text` broken at word boundaries to `width` pixels. With `maxLines` above 0,
// at most that many, the last one elided when text was left over.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines = 0);
int linesHeight(int lineCount, const QFont& font);

// Draws the lines downward from `top`, each at the font's line spacing; returns the y below.
int drawLines(QPainter& painter, const QStringList& lines, const QFont& font, const QColor& color,
              int left, int top, int width);
// One line with its ascent at `top`, elided to `width`, aligned leading or trailing.
void drawLine(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
              int left, int top, int width, bool trailing = false);

// A list whose delegate paints every row: no frame, no selection, no editing, scrolled by the
// pixel, its rows laid out again at each new width, on the page colour.
void setUpPaintedList(QListView& list);

}  // namespace tintwell::views::rows
