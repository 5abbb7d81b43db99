/*
 * Merges the hub's change notices into one pending set and turns them into a single queued pass
 * over the registered views. Each entry carries a stale flag: the pass sets it from the view's
 * dependencies, and a hidden view keeps it until the event filter sees its widget shown. Both ways
 * end in the private rebuild, which looks the entry up again before calling the view.
 */
#include "app/windows/model_view_bridge.hpp"

#include <QEvent>
#include <QMetaObject>
#include <algorithm>

namespace tintwell::app {

ModelViewBridge::ModelViewBridge(model::ModelChangeHub& hub, QObject* parent)
    : QObject(parent), hub_(hub) {
  // The hub is held by reference and called again in the destructor, so it has to outlive the
  // bridge.
  hub_.addListener(*this);
}

ModelViewBridge::~ModelViewBridge() {
  hub_.removeListener(*this);
  for (Entry& entry : entries_) {
    if (entry.widget) entry.widget->removeEventFilter(this);
  }
}

void ModelViewBridge::add(views::ModelView& view, QWidget& widget) {
  // Adding a view again replaces its entry, so no view is listed twice.
  remove(view);
  entries_.push_back(Entry{&view, QPointer<QWidget>(&widget), true});
  widget.installEventFilter(this);
  connect(&widget, &QObject::destroyed, this, [this](QObject* gone) {
    std::erase_if(entries_, [gone](const Entry& entry) {
      // The QPointer may already read null when destroyed is emitted, so comparing it with gone
      // alone could miss the entry.
      return entry.widget.data() == gone || entry.widget.isNull();
    });
  });
  if (widget.isVisible()) {
    // Cleared before the call, because the view may add or remove entries and so move what back()
    // refers to.
    entries_.back().stale = false;
    view.rebuild();
  }
}

void ModelViewBridge::remove(const views::ModelView& view) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.view == &view; });
  if (found == entries_.end()) return;
  if (found->widget) {
    found->widget->removeEventFilter(this);
    disconnect(found->widget, &QObject::destroyed, this, nullptr);
  }
  entries_.erase(found);
}

void ModelViewBridge::modelChanged(const model::ModelPropertySet& changed) {
  // Only remember: the model may be in the middle of closing its batch, and the views read
  // its getters.
  for (const model::ModelProperty property : changed.members()) pending_.insert(property);
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, &ModelViewBridge::pass, Qt::QueuedConnection);
}

void ModelViewBridge::pass() {
  // The flag and the set are reset before a view runs, so a change made during a rebuild queues
  // another pass and is not lost.
  scheduled_ = false;
  const model::ModelPropertySet changed = pending_;
  pending_ = {};
  ++passes_;

  // A rebuild may open or close windows, which adds or removes views: work from a list of
  // the views due now and check each one is still here before it is called.
  std::vector<views::ModelView*> due;
  for (Entry& entry : entries_) {
    if (!entry.widget) continue;
    if (changed.intersects(entry.view->dependencies())) entry.stale = true;
    if (entry.stale && entry.widget->isVisible()) due.push_back(entry.view);
  }
  for (views::ModelView* view : due) rebuild(view);
  if (afterPass_) afterPass_(changed);
}

void ModelViewBridge::rebuild(views::ModelView* view) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.view == view; });
  // A view rebuilt earlier in the pass may have removed this one, or shown it and so rebuilt it
  // already.
  if (found == entries_.end() || !found->widget || !found->stale) return;
  found->stale = false;
  view->rebuild();
}

// The pointer leads into the vector and is good only until entries are added or removed.
ModelViewBridge::Entry* ModelViewBridge::find(const QObject* widget) {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.widget.data() == widget;
  });
  return found == entries_.end() ? nullptr : &*found;
}

bool ModelViewBridge::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    if (Entry* entry = find(watched); entry != nullptr && entry->stale) rebuild(entry->view);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tintwell::app
