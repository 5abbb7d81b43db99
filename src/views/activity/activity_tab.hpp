#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "views/model_view.hpp"

class QListView;

namespace tintwell::model {
class TintwellViewModel;
}

namespace tintwell::views {
class SegmentedControl;
}  // namespace tintwell::views

namespace tintwell::views::activity {

enum class ActivityFeedFilter;
struct ActivityFeedItem;
struct PageRow;
class ActivityListModel;
class ActivityRowDelegate;

// The Activity tab: a filter over the merged history of job events, alarms and cartridge
// changes, the alarms active now and whether system notifications are allowed. The merged
// feed is sorted again only when the history changes; the active alarms and the permission
// line follow the snapshot without touching the rows around them.
class ActivityTab : public QWidget, public ModelView {
  Q_OBJECT

 public:
  explicit ActivityTab(model::TintwellViewModel& model, QWidget* parent = nullptr,
                       FirstBuild first = FirstBuild::atOnce);
  ~ActivityTab() override;

  model::ModelPropertySet dependencies() const override;
  void rebuild() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  activity::ActivityFeedFilter filter() const;
  void setFilter(activity::ActivityFeedFilter filter);

  // What "Allow" does; by default it asks the model for the permission, from the main queue.
  void setAllowNotificationsAction(std::function<void()> action);

  // For tests and the screenshots.
  SegmentedControl* filterControl() const { return picker_; }
  QListView* listView() const { return list_; }
  const activity::ActivityListModel& rows() const { return *rows_; }
  // Where "Allow" is, in the list's viewport, after scrolling it into view; empty when the
  // page does not show it.
  QRect allowButtonRect();
  // How many times the merged feed was built.
  std::uint64_t feedBuilds() const { return feedBuilds_; }

 private:
  struct HistorySeen {
    std::uint64_t events = 0;
    std::uint64_t alarms = 0;
    std::uint64_t changes = 0;
    bool operator==(const HistorySeen&) const = default;
  };

  void rebuildHistory();
  std::vector<activity::PageRow> currentRows() const;
  void allowNotifications();

  model::TintwellViewModel& model_;
  SegmentedControl* picker_;
  QListView* list_;
  activity::ActivityListModel* rows_;
  activity::ActivityRowDelegate* delegate_;
  std::function<void()> allowAction_;

  int filterIndex_ = 0;
  std::optional<HistorySeen> historySeen_;
  bool notificationsAllowed_ = false;
  // The merged feed and the lists the filters show, and the active alarms last drawn.
  struct Lists;
  std::unique_ptr<Lists> lists_;
  std::uint64_t feedBuilds_ = 0;
};

}  // namespace tintwell::views::activity
