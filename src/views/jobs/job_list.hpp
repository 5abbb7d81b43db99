#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QFont>
#include <QStyledItemDelegate>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "views/jobs/job_row_descriptions.hpp"

class QListView;

namespace tintwell::model {
class TintwellViewModel;
}

namespace tintwell::views::jobs {

// The listed jobs as positions into the model's job list. A row's texts are made when it is
// first drawn, so a long history costs nothing until it scrolls into view. The positions are
// replaced at every rebuild; until then a position the model's list no longer has draws
// nothing.
class JobListModel final : public QAbstractListModel {
 public:
  explicit JobListModel(const model::TintwellViewModel& model, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // New rows; unfolded jobs stay unfolded, and those no longer listed are forgotten.
  void setRows(std::vector<std::size_t> jobIndexes);
  // The texts depend on the prices: made again when next drawn.
  void refreshTexts();

  const CompletedJobRecord* job(int row) const;
  // Null for a row that is not listed.
  const JobRowDescription* description(int row) const;
  bool isExpanded(int row) const;
  void toggleExpanded(int row);
  int rowOfTask(const std::string& taskID) const;
  const std::set<std::string, std::less<>>& expandedTaskIDs() const { return expanded_; }

 private:
  const model::TintwellViewModel& model_;
  std::vector<std::size_t> rows_;
  std::vector<char> rowExpanded_;
  std::set<std::string, std::less<>> expanded_;
  mutable QCache<int, JobRowDescription> descriptions_{512};
};

// Draws one job row from its description; a click on the header folds or unfolds it.
class JobRowDelegate final : public QStyledItemDelegate {
 public:
  JobRowDelegate(JobListModel& rows, QListView& view);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The header's rectangle inside a row's rectangle.
  QRect headerRect(const QRect& rowRect, int row) const;
  // Folds or unfolds the row, which changes its height.
  void toggle(const QModelIndex& index);

  static constexpr int pagePadding = 24;
  static constexpr int rowSpacing = 8;

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  int contentWidth() const;
  int topInset(int row) const;
  int bottomInset(int row) const;
  int detailHeight(const JobRowDescription& row, int width) const;

  JobListModel& rows_;
  QListView& view_;
  QFont titleFont_, endFont_, subtitleFont_, inkFont_, costFont_, breakdownFont_, noteFont_;
  int headerHeight_ = 0;
};

}  // namespace tintwell::views::jobs
