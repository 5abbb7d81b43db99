#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QFont>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

#include "views/activity/activity_feed_descriptions.hpp"

class QListView;

namespace tintwell::model {
class TintwellViewModel;
}

namespace tintwell::views::activity {

// What one page row draws.
struct PageRowContent {
  PageRowKind kind = PageRowKind::emptyText;
  FeedRowDescription row;                    // event, alarm, change and active-alarm rows
  QString text;                              // the empty text and the heading
  NotificationLineDescription notification;  // the notification line
};

// The page below the filter as rows that point into the model's lists. Texts are made when a
// row is first drawn; a position the model's lists no longer hold draws nothing until the
// next rebuild replaces the rows.
class ActivityListModel final : public QAbstractListModel {
 public:
  explicit ActivityListModel(const model::TintwellViewModel& model, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // All new rows: a new filter or a new history.
  void resetRows(std::vector<PageRow> rows, ActivityFeedFilter filter, bool notificationsAllowed);
  // Only the live part changed (the active alarms, the permission): the rows around it keep
  // their place, so the list does not jump.
  void updateRows(std::vector<PageRow> rows, bool notificationsAllowed);

  const std::vector<PageRow>& rows() const { return rows_; }
  int rowOf(PageRowKind kind) const;
  // Null for a row that is not listed or points past the model's lists.
  const PageRowContent* content(int row) const;
  // Whether a feed row's second line is left out (an event without detail).
  bool isSingleLine(int row) const;

 private:
  std::optional<PageRowContent> makeContent(const PageRow& row) const;

  const model::TintwellViewModel& model_;
  std::vector<PageRow> rows_;
  ActivityFeedFilter filter_ = ActivityFeedFilter::all;
  bool notificationsAllowed_ = false;
  mutable QCache<int, PageRowContent> contents_{512};
};

// Draws the page rows; a click on "Allow" runs the permission action.
class ActivityRowDelegate final : public QStyledItemDelegate {
 public:
  ActivityRowDelegate(ActivityListModel& rows, QListView& view, std::function<void()> allow);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where "Allow" is drawn in a notification row's rectangle; empty when it is not shown.
  QRect allowRect(const QRect& rowRect, int row) const;

  static constexpr int pagePadding = 24;

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  int contentWidth() const;
  QRect contentRect(const QRect& rowRect, int row) const;
  int contentHeight(int row) const;
  void paintFeedRow(QPainter& painter, const QRect& area, const FeedRowDescription& row) const;
  void paintNotification(QPainter& painter, const QRect& area, int row,
                         const NotificationLineDescription& line) const;

  ActivityListModel& rows_;
  QListView& view_;
  std::function<void()> allow_;
  QFont titleFont_, detailFont_, dateFont_, activeFont_, headingFont_, emptyFont_, buttonFont_,
      footnoteFont_;
};

}  // namespace tintwell::views::activity
