#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

namespace tintwell::views {

// A row of exclusive choices ("7D", "30D", "90D", "All") on one rounded track, exactly one
// chosen at a time.
class SegmentedControl : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedControl(QWidget* parent = nullptr);
  explicit SegmentedControl(const QStringList& segments, QWidget* parent = nullptr);

  // Replaces the choices; the first one becomes current (none when the list is empty).
  void setSegments(const QStringList& segments);
  int count() const { return static_cast<int>(buttons_.size()); }
  QString segmentText(int index) const;
  QAbstractButton* button(int index) const;

  int currentIndex() const { return current_; }
  // An index outside the choices is ignored.
  void setCurrentIndex(int index);

 Q_SIGNALS:
  // After every change of the current choice, by the user or by setCurrentIndex.
  void currentIndexChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void chosen(int index);

  QHBoxLayout* layout_;
  QButtonGroup* group_;
  std::vector<QAbstractButton*> buttons_;
  int current_ = -1;
};

}  // namespace tintwell::views
