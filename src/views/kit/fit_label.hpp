#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

namespace tintwell::views {

// One line of text made to fit a width: the font shrinks in whole pixels down to a share of its
// size, and only then is the text cut short with "…".
struct FittedText {
  QFont font;
  QString text;
  bool elided = false;
};
FittedText fitText(const QString& text, const QFont& font, int width, double minimumScale);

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

  void setAlignment(Qt::Alignment alignment);
  // The text colour; without one, the palette's window text.
  void setColor(const QColor& color);

  // The text as drawn at the current width.
  FittedText fitted() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  double minimumScale_ = 0.7;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  std::optional<QColor> color_;
};

}  // namespace tintwell::views
