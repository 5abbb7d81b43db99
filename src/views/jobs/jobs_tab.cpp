/*
 * Holds the job list and a hint text as two pages of a stack and shows one of them. The
 * constructor connects row model, delegate and list view; rebuild then brings the rows up to date.
 * It compares the model's change marks with those of its last run and resets the rows, refreshes
 * only their texts, or does nothing. Keys pressed in the list and toggleExpanded both end in the
 * delegate's toggle.
 */
#include "views/jobs/jobs_tab.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "model/tintwell_view_model.hpp"
#include "views/jobs/job_list.hpp"
#include "views/kit/dark_look.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/row_text.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views::jobs {

// The delegate is built from *rows_ and *list_, so both members must stay declared before
// delegate_.
JobsTab::JobsTab(model::TintwellViewModel& model, QWidget* parent, FirstBuild first)
    : QWidget(parent),
      model_(model),
      rows_(new jobs::JobListModel(model, this)),
      list_(new QListView(this)),
      delegate_(new jobs::JobRowDelegate(*rows_, *list_)),
      empty_(new QLabel(jobs::jobsEmptyText())),
      stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("jobsTab"));
  fillWithPageBackground(*this);

  // Needs no parent here: adding the page to the stack makes it a child of the tab, as the column
  // layout does for the label.
  auto* emptyPage = new QWidget;
  emptyPage->setObjectName(QStringLiteral("jobsEmptyPage"));
  auto* emptyColumn = new QVBoxLayout(emptyPage);
  emptyColumn->setContentsMargins(
      jobs::JobRowDelegate::pagePadding, jobs::JobRowDelegate::pagePadding,
      jobs::JobRowDelegate::pagePadding, jobs::JobRowDelegate::pagePadding);
  empty_->setObjectName(QStringLiteral("jobsEmptyText"));
  empty_->setWordWrap(true);
  empty_->setTextFormat(Qt::PlainText);
  empty_->setFont(views::font(TextStyle::subheadline));
  QPalette emptyColors = empty_->palette();
  emptyColors.setColor(QPalette::WindowText, withOpacity(Palette::primaryText(), 0.85));
  empty_->setPalette(emptyColors);
  emptyColumn->addWidget(empty_);
  emptyColumn->addStretch(1);

  list_->setObjectName(QStringLiteral("jobsList"));
  list_->setModel(rows_);
  list_->setItemDelegate(delegate_);
  rows::setUpPaintedList(*list_);
  // Key presses go to the focused list, not to the tab, so they must be caught there.
  list_->installEventFilter(this);

  stack_->setContentsMargins(0, 0, 0, 0);
  // The order fixes the page numbers rebuild relies on: 0 is the hint, 1 the list.
  stack_->addWidget(emptyPage);
  stack_->addWidget(list_);
  if (first == FirstBuild::atOnce) rebuild();
}

JobsTab::~JobsTab() = default;

// These are the three properties rebuild compares; one that is read there must be named here too.
model::ModelPropertySet JobsTab::dependencies() const {
  return {model::ModelProperty::completedJobs, model::ModelProperty::cartridgeCosts,
          model::ModelProperty::hideNozzleChecksInJobs};
}

void JobsTab::rebuild() {
  auto& hub = model_.changes();
  const Seen now{hub.marks(model::ModelProperty::completedJobs),
                 hub.marks(model::ModelProperty::cartridgeCosts), model_.hideNozzleChecksInJobs()};
  // An empty seen_ equals no value, so the first call always gets past this.
  if (seen_ == now) return;
  // Must be worked out before seen_ is overwritten below.
  const bool listChanged =
      !seen_ || seen_->jobs != now.jobs || seen_->hideNozzleChecks != now.hideNozzleChecks;
  seen_ = now;
  if (listChanged) {
    rows_->setRows(jobs::visibleJobs(model_.completedJobs(), now.hideNozzleChecks));
  } else {
    // Only the prices: the same rows with new cost texts.
    rows_->refreshTexts();
  }
  // Goes by the rows listed, so a history of nothing but hidden nozzle checks shows the hint as
  // well.
  stack_->setCurrentIndex(rows_->rowCount() == 0 ? 0 : 1);
}

bool JobsTab::toggleExpanded(const std::string& taskID) {
  const int row = rows_->rowOfTask(taskID);
  if (row < 0) return false;
  delegate_->toggle(rows_->index(row));
  return true;
}

bool JobsTab::isExpanded(const std::string& taskID) const {
  return rows_->expandedTaskIDs().contains(taskID);
}

bool JobsTab::eventFilter(QObject* watched, QEvent* event) {
  // Space and Return fold or unfold the current row, like a click on its header.
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = list_->currentIndex();
    if (current.isValid() && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                              key->key() == Qt::Key_Enter)) {
      delegate_->toggle(current);
      // Swallows the key, so that the list does not also act on it; other keys, such as the
      // arrows, pass through.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tintwell::views::jobs
