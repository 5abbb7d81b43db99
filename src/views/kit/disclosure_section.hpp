#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tintwell::views {

// The clickable header of a DisclosureSection: a chevron beside the title (bold, in the primary
// text colour) and, under the title, a one-line summary of what the section holds (caption
// font, secondary colour, cut short with "…" when it does not fit).
class DisclosureHeader : public QAbstractButton {
  Q_OBJECT

 public:
  explicit DisclosureHeader(QWidget* parent = nullptr);

  void setSummary(const QString& summary);
  QString summary() const { return summary_; }
  // The summary as drawn at the current width ("…" when it does not fit).
  QString shownSummary() const;

  // Where the title and the summary are drawn; the summary's is empty while it has no text.
  QRect titleRect() const;
  QRect summaryRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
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
