#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;

namespace tintwell::views {

// A symbol and a text side by side, both in one colour; the symbol is as tall as the text's
// capitals and lower-case letters together.
class SymbolLabel : public QWidget {
  Q_OBJECT

 public:
  SymbolLabel(const QString& systemImage, const QString& title, QWidget* parent = nullptr);

  void setSystemImage(const QString& systemImage);
  QString systemImage() const { return systemImage_; }
  void setTitle(const QString& title);
  QString title() const;
  void setColor(const QColor& color);
  QColor color() const { return color_; }
  void setTextFont(const QFont& font);

  QLabel* iconLabel() const { return icon_; }
  QLabel* textLabel() const { return text_; }

 private:
  void refresh();

  QString systemImage_;
  QColor color_;
  QLabel* icon_;
  QLabel* text_;
};

// The heading above a list: symbol and title in the headline font and the accent colour.
class SectionHeading : public SymbolLabel {
  Q_OBJECT

 public:
  SectionHeading(const QString& systemImage, const QString& title, QWidget* parent = nullptr);
};

}  // namespace tintwell::views
