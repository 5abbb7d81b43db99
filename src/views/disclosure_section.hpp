#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tintwell::views {

// The clickable title row of a DisclosureSection: a chevron, the title, and on the right a
// one-line summary of what the section holds.
class DisclosureHeader : public QAbstractButton {
 public:
  explicit DisclosureHeader(QWidget* parent = nullptr);

  void setSummary(const QString& summary);
  QString summary() const { return summary_; }
  // The summary as drawn at the current width ("…" when it does not fit).
  QString shownSummary() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect summaryRect() const;

  QString summary_;
};

// A titled section whose content shows only while it is expanded. It starts collapsed.
class DisclosureSection : public QWidget {
  Q_OBJECT

 public:
  explicit DisclosureSection(const QString& title, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const;
  void setSummary(const QString& summary);
  QString summary() const;

  // Takes ownership; replaces (and deletes) an earlier content widget.
  void setContentWidget(QWidget* content);
  QWidget* contentWidget() const { return content_; }

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

  DisclosureHeader* header() const { return header_; }

 Q_SIGNALS:
  void expandedChanged(bool expanded);

 private:
  QVBoxLayout* layout_;
  DisclosureHeader* header_;
  QWidget* content_ = nullptr;
  bool expanded_ = false;
};

}  // namespace tintwell::views
