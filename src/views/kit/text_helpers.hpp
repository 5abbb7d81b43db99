#pragma once

// The few text forms every view shares: UTF-8 from the printer, the history and the
// descriptions as shown text, a plain-text label, and the colour of a text.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <string_view>

class QPushButton;

namespace tintwell::views {

QString fromUtf8(std::string_view utf8);

// The colour a label, check box or button draws its text in.
void setTextColor(QWidget& widget, const QColor& color);

// A label that shows its text as it stands (never as markup), in one font and colour.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color,
                   QWidget* parent = nullptr);

// The same label wrapping onto as many lines as it needs.
QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& color,
                      QWidget* parent = nullptr);

// Red while the button can be pressed, grey while it cannot.
void makeDestructive(QPushButton& button);

}  // namespace tintwell::views
