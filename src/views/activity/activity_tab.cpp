/*
 * Connects the view model to the filter control and the painted list. rebuild() compares the model
 * with what was last shown and picks the cheapest update: nothing, a patch of the live rows, or a
 * newly merged feed with all rows reset. Choosing a filter builds new rows from the lists already
 * merged, without sorting again. Both paths go through currentRows(), which reads the stored
 * lists, so these have to be up to date before it is called. "Allow" can be worked by mouse or
 * keyboard, and both end in allowNotifications().
 */
#include "views/activity/activity_tab.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "model/tintwell_view_model.hpp"
#include "views/activity/activity_feed_descriptions.hpp"
#include "views/activity/activity_list.hpp"
#include "views/kit/dark_look.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/row_text.hpp"
#include "views/kit/segmented_control.hpp"

namespace tintwell::views::activity {

using activity::ActivityFeedFilter;

// The job and calibration lists hold positions into the model's events, so they are valid only for
// the history they were built from. The alarms are a copy, which rebuild() needs to tell whether
// the snapshot's alarms have changed.
struct ActivityTab::Lists {
  std::vector<activity::ActivityFeedItem> feed;
  std::vector<std::size_t> jobEvents;
  std::vector<std::size_t> calibrationEvents;
  std::vector<PrinterAlarm> activeAlarms;
};

namespace {

constexpr int pickerMaximumWidth = 600;

}  // namespace

// The delegate is given the row model and the view, so both are created before it. Its callback
// looks up allowAction_ at the time of the click, so an action set later takes effect.
ActivityTab::ActivityTab(model::TintwellViewModel& model, QWidget* parent, FirstBuild first)
    : QWidget(parent),
      model_(model),
      picker_(new SegmentedControl(this)),
      list_(new QListView(this)),
      rows_(new activity::ActivityListModel(model, this)),
      delegate_(
          new activity::ActivityRowDelegate(*rows_, *list_, [this] { allowNotifications(); })),
      lists_(std::make_unique<Lists>()) {
  setObjectName(QStringLiteral("activityTab"));
  fillWithPageBackground(*this);
  // The tab is the context object of the queued call, so Qt drops the call if the tab is destroyed
  // before it is delivered.
  allowAction_ = [this] {
    // A task of its own on the main thread, after the click has been handled.
    QMetaObject::invokeMethod(
        this, [this] { model_.requestNotificationPermission(); }, Qt::QueuedConnection);
  };

  QStringList labels;
  // Segments follow the order of activityFeedFilters, so a segment's index is also the filter's
  // index in that array.
  for (const ActivityFeedFilter filter : activity::activityFeedFilters) {
    labels << activity::rawValue(filter);
  }
  picker_->setObjectName(QStringLiteral("activityFilter"));
  picker_->setAccessibleName(QStringLiteral("Filter"));
  picker_->setSegments(labels);
  picker_->setMaximumWidth(pickerMaximumWidth);
  connect(picker_, &SegmentedControl::currentIndexChanged, this, [this](int index) {
    // A negative index would be out of range in filter(), and choosing the current filter again
    // must not lose the scroll position.
    if (index < 0 || index == filterIndex_) return;
    filterIndex_ = index;
    rows_->resetRows(currentRows(), filter(), notificationsAllowed_);
    list_->scrollToTop();
  });

  list_->setObjectName(QStringLiteral("activityList"));
  list_->setModel(rows_);
  list_->setItemDelegate(delegate_);
  rows::setUpPaintedList(*list_);
  list_->installEventFilter(this);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(activity::ActivityRowDelegate::pagePadding,
                          activity::ActivityRowDelegate::pagePadding,
                          activity::ActivityRowDelegate::pagePadding, 0);
  // As wide as the page allows, up to its maximum, at the leading edge.
  picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  top->addWidget(picker_, 1);
  top->addStretch(0);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(top);
  column->addWidget(list_, 1);
  // Without atOnce the merged feed stays unbuilt until rebuild() is called.
  if (first == FirstBuild::atOnce) rebuild();
}

// Defined here because the unique_ptr needs the complete Lists type to delete it, and the header
// only declares it.
ActivityTab::~ActivityTab() = default;

// These are the properties rebuild() compares; another one read there belongs in this set too.
model::ModelPropertySet ActivityTab::dependencies() const {
  return {model::ModelProperty::events, model::ModelProperty::alarmHistory,
          model::ModelProperty::cartridgeChanges, model::ModelProperty::snapshot,
          model::ModelProperty::notificationsAllowed};
}

ActivityFeedFilter ActivityTab::filter() const {
  return activity::activityFeedFilters[static_cast<std::size_t>(filterIndex_)];
}

// Moves the control only; filterIndex_ and the rows follow in the currentIndexChanged handler. The
// cast relies on the enum having the same order as activityFeedFilters.
void ActivityTab::setFilter(ActivityFeedFilter filter) {
  picker_->setCurrentIndex(static_cast<int>(filter));
}

void ActivityTab::setAllowNotificationsAction(std::function<void()> action) {
  allowAction_ = std::move(action);
}

void ActivityTab::allowNotifications() {
  // An empty action is allowed and makes "Allow" do nothing.
  if (allowAction_) allowAction_();
}

void ActivityTab::rebuildHistory() {
  lists_->feed =
      activity::mergedFeedItems(model_.events(), model_.alarmHistory(), model_.cartridgeChanges());
  lists_->jobEvents = activity::jobEventIndexes(model_.events());
  lists_->calibrationEvents = activity::calibrationEventIndexes(model_.events());
  ++feedBuilds_;
}

// PageContent refers to the stored lists without copying them, which is fine as it lives only for
// this call. The active alarm count comes from the stored copy, not from the snapshot.
std::vector<activity::PageRow> ActivityTab::currentRows() const {
  return activity::pageRows(
      filter(),
      activity::PageContent{lists_->feed, lists_->jobEvents, lists_->calibrationEvents,
                            model_.alarmHistory().size(), model_.cartridgeChanges().size(),
                            lists_->activeAlarms.size()});
}

void ActivityTab::rebuild() {
  auto& hub = model_.changes();
  const HistorySeen history{hub.marks(model::ModelProperty::events),
                            hub.marks(model::ModelProperty::alarmHistory),
                            hub.marks(model::ModelProperty::cartridgeChanges)};
  // historySeen_ is empty before the first call and so differs from any marks, which makes the
  // first rebuild a full one.
  const bool historyChanged = historySeen_ != history;
  // Compared by value, so a snapshot that changes in other ways but keeps its alarms causes no
  // work in the list.
  const bool activeChanged = lists_->activeAlarms != model_.snapshot().alarms;
  const bool permissionChanged = notificationsAllowed_ != model_.notificationsAllowed();
  if (!historyChanged && !activeChanged && !permissionChanged) return;

  // Both have to be stored before currentRows() and the row model use them.
  lists_->activeAlarms = model_.snapshot().alarms;
  notificationsAllowed_ = model_.notificationsAllowed();
  if (historyChanged) {
    historySeen_ = history;
    rebuildHistory();
    // The reset also brings in changed alarms and permission, so nothing is left to patch.
    rows_->resetRows(currentRows(), filter(), notificationsAllowed_);
    return;
  }
  rows_->updateRows(currentRows(), notificationsAllowed_);
  // If one active alarm replaces another, its row is still activeAlarm with index 0. updateRows
  // sees no difference and sends no signal for it.
  if (activeChanged) {
    // Rows at the same place may now show another alarm.
    for (int row = 0; row < rows_->rowCount(); ++row) {
      if (rows_->rows()[static_cast<std::size_t>(row)].kind == activity::PageRowKind::activeAlarm) {
        Q_EMIT rows_->dataChanged(rows_->index(row), rows_->index(row));
      }
    }
  }
}

bool ActivityTab::eventFilter(QObject* watched, QEvent* event) {
  // Space and Return on the notification line work its "Allow", as a click does.
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const QModelIndex current = list_->currentIndex();
    if (current.isValid() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
      const activity::PageRowContent* content = rows_->content(current.row());
      if (content && content->kind == activity::PageRowKind::notificationLine &&
          content->notification.showsAllow) {
        allowNotifications();
        // Consumes the key, so the list does not act on it as well; other keys and rows pass
        // through.
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

QRect ActivityTab::allowButtonRect() {
  const int row = rows_->rowOf(activity::PageRowKind::notificationLine);
  if (row < 0) return {};
  const QModelIndex index = rows_->index(row);
  // Scroll first: visualRect is in viewport coordinates and moves with the scroll position.
  list_->scrollTo(index);
  return delegate_->allowRect(list_->visualRect(index), row);
}

}  // namespace tintwell::views::activity
