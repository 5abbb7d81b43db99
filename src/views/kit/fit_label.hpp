#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace tintwell::views {

// Text made to fit a width in at most `maxLines` lines: it wraps (between words where it can)
// onto as many of them as it needs, then the font shrinks in whole pixels down to a share of
// its size, and only then is the last line cut short with "…".
struct FittedText {
  QFont font;
  QString text;  // the lines joined with '\n'
  QStringList lines;
  bool elided = false;
};
FittedText fitText(const QString& text, const QFont& font, int width, double minimumScale,
                   int maxLines = 1);

class FitLabel : public QWidget {
  Q_OBJECT

 public:
  explicit FitLabel(QWidget* parent = nullptr);
  explicit FitLabel(const QString& text, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }

  // The smallest share of the font size the text may shrink to (0.7 unless set).
  void setMinimumScale(double scale);
  double minimumScale() const { return minimumScale_; }
  // How many lines the text may wrap onto (1 unless set); the label is then as tall as the
  // lines its width needs.
  void setMaximumLines(int lines);
  int maximumLines() const { return maxLines_; }

  void setAlignment(Qt::Alignment alignment);
  // The text colour; without one, the palette's window text.
  void setColor(const QColor& color);

  // The text as drawn at the current width.
  FittedText fitted() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return maxLines_ > 1; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString text_;
  double minimumScale_ = 0.7;
  int maxLines_ = 1;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  std::optional<QColor> color_;
};

}  // namespace tintwell::views
