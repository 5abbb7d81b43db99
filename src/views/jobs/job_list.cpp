/*
 * Lists completed jobs as rows that unfold to show ink details: a model holds positions, fold
 * state and cached texts, and a delegate measures and paints them. setRows fills the model; the
 * view then asks sizeHint for heights and paint for the rows it shows. A click in a row's header
 * goes through editorEvent and toggle into toggleExpanded, after which the view lays out again.
 * Measuring and painting each work with the same fonts, gaps and widths, so a change to one must
 * be made in the other.
 */
#include "views/jobs/job_list.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "model/tintwell_view_model.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/row_text.hpp"
#include "views/kit/symbol_icons.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views::jobs {

namespace {

constexpr int rowPadding = 4;      // above and below each row's content
constexpr int columnSpacing = 12;  // between the header's columns
constexpr int minimumGap = 8;      // the least room between the two text columns
constexpr int detailSpacing = 8;   // between header and detail
constexpr int detailIndent = 4;
constexpr int estimateSpacing = 6;

}  // namespace

JobListModel::JobListModel(const model::TintwellViewModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {}

int JobListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
  const JobRowDescription* row = description(index.row());
  if (!row) return {};
  switch (role) {
    case Qt::DisplayRole:
      return row->title;
    case Qt::AccessibleTextRole:
      return row->title + u' ' + row->endTime + u' ' + row->subtitle + u' ' + row->inkText + u' ' +
             row->costText;
    default:
      return {};
  }
}

// Fold state is held twice: expanded_ has task IDs, which outlast a rebuild, and rowExpanded_ has
// one flag per row, so sizeHint and paint need no ID lookup. With job "b" unfolded and new rows a,
// b, c, the flags become 0, 1, 0.
void JobListModel::setRows(std::vector<std::size_t> jobIndexes) {
  beginResetModel();
  rows_ = std::move(jobIndexes);
  // The cache is keyed by row number, so after a rebuild its old entries would show other jobs'
  // texts.
  descriptions_.clear();
  rowExpanded_.assign(rows_.size(), 0);
  if (!expanded_.empty()) {
    std::set<std::string, std::less<>> stillListed;
    const auto& jobs = model_.completedJobs();
    for (std::size_t row = 0; row < rows_.size(); ++row) {
      const std::string& id = jobs[rows_[row]].taskID;
      if (expanded_.contains(id)) {
        rowExpanded_[row] = 1;
        stillListed.insert(id);
      }
    }
    // Keeping just the IDs found means that a job dropped from the rows and listed again later
    // comes back folded.
    expanded_ = std::move(stillListed);
  }
  endResetModel();
}

void JobListModel::refreshTexts() {
  descriptions_.clear();
  // An empty list has no last row, so there is no valid range to announce.
  if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

const CompletedJobRecord* JobListModel::job(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
  const auto& jobs = model_.completedJobs();
  const std::size_t at = rows_[static_cast<std::size_t>(row)];
  // The position dates from the last setRows, and the job list may have become shorter since.
  return at < jobs.size() ? &jobs[at] : nullptr;
}

const JobRowDescription* JobListModel::description(int row) const {
  // The cache owns the descriptions and drops the least recently used beyond 512, so use the
  // returned pointer at once and do not keep it across calls that may add or clear entries.
  if (JobRowDescription* cached = descriptions_.object(row)) return cached;
  const CompletedJobRecord* record = job(row);
  if (!record) return nullptr;
  auto* made = new JobRowDescription(describeJobRow(*record, model_.cartridgeCosts()));
  descriptions_.insert(row, made);
  return made;
}

bool JobListModel::isExpanded(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < rowExpanded_.size() &&
         rowExpanded_[static_cast<std::size_t>(row)] != 0;
}

void JobListModel::toggleExpanded(int row) {
  const CompletedJobRecord* record = job(row);
  if (!record) return;
  // job() has already shown that row lies within rows_, and setRows gives rowExpanded_ the same
  // length.
  char& flag = rowExpanded_[static_cast<std::size_t>(row)];
  flag = flag ? 0 : 1;
  if (flag) {
    expanded_.insert(record->taskID);
  } else {
    expanded_.erase(record->taskID);
  }
  Q_EMIT dataChanged(index(row), index(row));
}

int JobListModel::rowOfTask(const std::string& taskID) const {
  for (int row = 0; row < rowCount(); ++row) {
    const CompletedJobRecord* record = job(row);
    if (record && record->taskID == taskID) return row;
  }
  return -1;
}

JobRowDelegate::JobRowDelegate(JobListModel& rows, QListView& view)
    : QStyledItemDelegate(&view),
      rows_(rows),
      view_(view),
      titleFont_(font(TextStyle::subheadline, QFont::DemiBold)),
      endFont_(font(TextStyle::caption2)),
      subtitleFont_(font(TextStyle::caption)),
      inkFont_(font(TextStyle::caption, QFont::DemiBold)),
      costFont_(font(TextStyle::caption2)),
      breakdownFont_(font(TextStyle::caption2)),
      noteFont_(font(TextStyle::caption)) {
  const QFontMetrics title(titleFont_), end(endFont_), subtitle(subtitleFont_), ink(inkFont_),
      cost(costFont_);
  const int left = title.height() + 2 + end.height() + 2 + subtitle.height();
  // paint puts the ink text on the title's baseline, so the smaller font starts lower: ascents of
  // 12 and 10 give an inkTop of 2, which counts towards the right column's height.
  const int inkTop = std::max(0, title.ascent() - ink.ascent());
  const int right = inkTop + ink.height() + 2 + cost.height();
  headerHeight_ = std::max(left, right);
}

int JobRowDelegate::contentWidth() const {
  return std::max(1, view_.viewport()->width() - 2 * pagePadding);
}

// The first row's header starts 24 + 4 = 28 below the row's top, later ones 8 + 4 = 12: the gap
// between two rows belongs to the lower one. The last row adds the page's bottom margin in
// bottomInset.
int JobRowDelegate::topInset(int row) const {
  return (row == 0 ? pagePadding : rowSpacing) + rowPadding;
}

int JobRowDelegate::bottomInset(int row) const {
  return rowPadding + (row == rows_.rowCount() - 1 ? pagePadding : 0);
}

int JobRowDelegate::detailHeight(const JobRowDescription& row, int width) const {
  // Must equal the width that paint wraps to, or the text could break into more lines than the row
  // has room for.
  const int textWidth = width - detailIndent;
  if (row.hasBreakdown) {
    int height = rows::linesHeight(
        static_cast<int>(
            rows::wrappedLines(row.breakdownText, breakdownFont_, textWidth, 2).size()),
        breakdownFont_);
    if (row.showsEstimateNote) height += estimateSpacing + QFontMetrics(breakdownFont_).height();
    return height;
  }
  return rows::linesHeight(
      static_cast<int>(rows::wrappedLines(row.missingInkNote, noteFont_, textWidth).size()),
      noteFont_);
}

QSize JobRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int row = index.row();
  int height = topInset(row) + headerHeight_ + bottomInset(row);
  // Folded rows are all the same height, so a long list is laid out without making texts.
  if (rows_.isExpanded(row)) {
    if (const JobRowDescription* description = rows_.description(row)) {
      height += detailSpacing + detailHeight(*description, contentWidth());
    }
  }
  return {view_.viewport()->width(), height};
}

// Shared by paint and editorEvent, so the area that takes clicks is the drawn header, without the
// insets or the unfolded detail.
QRect JobRowDelegate::headerRect(const QRect& rowRect, int row) const {
  return {rowRect.left() + pagePadding, rowRect.top() + topInset(row),
          std::max(1, rowRect.width() - 2 * pagePadding), headerHeight_};
}

void JobRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  const int rowNumber = index.row();
  const JobRowDescription* row = rows_.description(rowNumber);
  if (!row) return;
  // The view paints its rows with a shared painter, so pen, brush, font and render hints must be
  // put back by restore. The early return above comes before save, which keeps the two paired.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect header = headerRect(option.rect, rowNumber);
  const QFontMetrics title(titleFont_), end(endFont_), subtitle(subtitleFont_), ink(inkFont_),
      cost(costFont_), chevronMetrics(endFont_);
  // The keyboard's current row, which Space folds or unfolds.
  if (option.state.testFlag(QStyle::State_HasFocus)) {
    painter->setPen(QPen(withOpacity(Palette::accent(), 0.6), 1));
    painter->setBrush(Qt::NoBrush);
    // The half pixels centre the 1-wide pen on whole pixels, which keeps the straight edges sharp.
    painter->drawRoundedRect(QRectF(header).adjusted(-6.5, -4.5, 6.5, 4.5), 6, 6);
  }

  // Right-hand side first: the chevron at the edge, the ink and cost texts before it.
  const int chevronSide = chevronMetrics.ascent();
  const QString chevron = rows_.isExpanded(rowNumber) ? QStringLiteral("chevron.down")
                                                      : QStringLiteral("chevron.right");
  const int baseline = header.top() + title.ascent();
  // QRect::right() is left + width - 1, so the added 1 sets the chevron flush with the header's
  // edge.
  const int chevronLeft = header.right() + 1 - chevronSide;
  painter->drawPixmap(QRect(chevronLeft, baseline - chevronSide, chevronSide, chevronSide),
                      symbolPixmap(chevron, chevronSide, Palette::secondaryText(),
                                   painter->device()->devicePixelRatioF()));
  const int rightWidth =
      std::max(ink.horizontalAdvance(row->inkText), cost.horizontalAdvance(row->costText));
  // The right-hand texts get the width they need and the left column gets the rest. With a header
  // 600 wide starting at 24, a chevron of 10 and texts 80 wide, chevronLeft is 614, rightLeft is
  // 522 and leftWidth is 522 - 12 - 8 - 12 - 24 = 466.
  const int rightLeft = chevronLeft - columnSpacing - rightWidth;
  const int inkTop = baseline - ink.ascent();
  rows::drawLine(*painter, row->inkText, inkFont_, Palette::primaryText(), rightLeft, inkTop,
                 rightWidth, true);
  rows::drawLine(*painter, row->costText, costFont_, Palette::secondaryText(), rightLeft,
                 inkTop + ink.height() + 2, rightWidth, true);

  const int leftWidth = rightLeft - columnSpacing - minimumGap - columnSpacing - header.left();
  int y = header.top();
  rows::drawLine(*painter, row->title, titleFont_, color(row->titleColor), header.left(), y,
                 leftWidth);
  y += title.height() + 2;
  rows::drawLine(*painter, row->endTime, endFont_, Palette::secondaryText(), header.left(), y,
                 leftWidth);
  y += end.height() + 2;
  rows::drawLine(*painter, row->subtitle, subtitleFont_, color(row->subtitleColor), header.left(),
                 y, leftWidth);

  // Follows the same branches as detailHeight, so the detail ends where sizeHint let the row end.
  if (rows_.isExpanded(rowNumber)) {
    const int left = header.left() + detailIndent;
    const int width = header.width() - detailIndent;
    int top = header.bottom() + 1 + detailSpacing;
    if (row->hasBreakdown) {
      top = rows::drawLines(*painter,
                            rows::wrappedLines(row->breakdownText, breakdownFont_, width, 2),
                            breakdownFont_, Palette::secondaryText(), left, top, width);
      if (row->showsEstimateNote) {
        rows::drawLine(*painter, studioInkEstimateText, breakdownFont_, Palette::secondaryText(),
                       left, top + estimateSpacing, width);
      }
    } else {
      rows::drawLines(*painter, rows::wrappedLines(row->missingInkNote, noteFont_, width),
                      noteFont_, Palette::secondaryText(), left, top, width);
    }
  }
  painter->restore();
}

bool JobRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  if (!headerRect(option.rect, index.row()).contains(mouse->position().toPoint())) return false;
  toggle(index);
  return true;
}

void JobRowDelegate::toggle(const QModelIndex& index) {
  // The flag must flip first: sizeHintChanged makes the view ask for heights again, and sizeHint
  // reads isExpanded.
  rows_.toggleExpanded(index.row());
  Q_EMIT sizeHintChanged(index);
}

}  // namespace tintwell::views::jobs
