/*
 * Registers pictures of the Activity tab, with a full feed and an empty one, under several filters
 * and at two window sizes. Each scene is a factory that fills a SceneModel, hands it to a host
 * widget that holds both model and tab, and sets the filter. The feed is fed from four sources:
 * stored events, merged alarms, merged cartridge changes and a printer snapshot.
 */
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "scene_model.hpp"
#include "scene_registry.hpp"
#include "views/activity/activity_feed_descriptions.hpp"
#include "views/activity/activity_tab.hpp"
#include "views/activity_fixtures.hpp"

namespace tintwell::views::screenshots {

namespace {

using activity::ActivityFeedFilter;
using history_fixtures::activityTime;
using history_fixtures::jobEvent;

class HostedActivityTab final : public QWidget {
 public:
  // The model must already be started, as the tab is built on *model_->model. model_ is declared
  // before tab_ and so is initialised first; swapping the two members would make the tab read an
  // unset pointer.
  explicit HostedActivityTab(std::unique_ptr<SceneModel> model)
      : model_(std::move(model)), tab_(new activity::ActivityTab(*model_->model, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tab_);
  }
  activity::ActivityTab& tab() { return *tab_; }

 private:
  std::unique_ptr<SceneModel> model_;
  activity::ActivityTab* tab_;
};

// Newest first, over two days. One entry has an empty detail, and two details carry a middle dot,
// written as an escape.
std::vector<JobEvent> richEvents() {
  return {
      jobEvent("6f1c2a9e-0d4b-4c1e-9a37-1b2c3d4e5f60", activityTime(12, 16, 42, 5), "Job finished",
               "Walnut coaster set \u00B7 25m 10s"),
      jobEvent("5e0b1a8d-fc3a-4b0d-8926-0a1b2c3d4e5f", activityTime(12, 16, 17, 0), "Job started",
               "Walnut coaster set"),
      jobEvent("4d9a0f7c-eb29-4afc-9815-f90a1b2c3d4e", activityTime(12, 9, 1, 40),
               "Nozzle check finished", ""),
      jobEvent("3c8f9e6b-da18-49eb-8704-e8f90a1b2c3d", activityTime(12, 9, 0, 12),
               "Nozzle check started", "Head 1"),
      jobEvent("2b7e8d5a-c907-48da-b6f3-d7e8f90a1b2c", activityTime(11, 17, 20, 0), "Job cancelled",
               "Acrylic sign, large"),
      jobEvent("1a6d7c49-b8f6-47c9-a5e2-c6d7e8f90a1b", activityTime(11, 17, 13, 8), "Job paused",
               "Acrylic sign, large \u00B7 lid opened"),
  };
}

// Events go into the store before the model starts; alarms, changes and the snapshot go to the
// started model. With `rich` false all of these are skipped and the feed has nothing from here to
// show.
std::unique_ptr<QWidget> activityTab(bool rich, ActivityFeedFilter filter, bool allowed) {
  auto model = std::make_unique<SceneModel>(allowed);
  if (rich) model->store->saveEvents(richEvents());
  auto& m = model->startModel();
  if (rich) {
    // One alarm of each severity. The lid alarm has the same time as the "Job paused" event, so
    // two sources meet at one instant, and the error has no text beside its code.
    m.mergeAlarms({
        history_fixtures::alarm("5027|Lid open|a", activityTime(11, 17, 13, 8), "5027", "warning",
                                "Lid open"),
        history_fixtures::alarm("1|b", activityTime(10, 8, 15, 0), "1", "error", ""),
        history_fixtures::alarm("9999|Waste tank nearly full|c", activityTime(8, 12, 0, 0), "9999",
                                "info", "Waste tank nearly full"),
    });
    m.mergeCartridgeChanges({
        history_fixtures::change("UV-K|K2|d", activityTime(12, 8, 30, 0), "Black", "UKA1B2C3D4E5F6",
                                 "UKZ9Y8X7W6V5U4"),
        history_fixtures::change("UV-C|C2|e", activityTime(9, 10, 0, 0), "Cyan", "",
                                 "UC0000000001"),
    });
    // Only 5027 is active in the snapshot; 1 and 9999 are known from the merged alarms alone.
    PrinterSnapshot snapshot;
    snapshot.alarms = {history_fixtures::activeAlarm("5027", "warning", "Lid open")};
    model->offer(snapshot);
  }
  auto host = std::make_unique<HostedActivityTab>(std::move(model));
  host->tab().rebuild();
  // Set last, on a tab already rebuilt from the complete data.
  host->tab().setFilter(filter);
  return host;
}

// The unnamed namespace keeps these names to this file; the jobs scenes define the same two.
const QSize defaultSize(1280, 900);
const QSize minimumSize(1100, 760);

// Constructed during static initialisation, when there is no QApplication yet. The entries
// therefore hold lambdas, and a widget is built only when one is called.
const SceneRegistration activityScenes({
    {"activity-rich-all.png", [] { return activityTab(true, ActivityFeedFilter::all, false); },
     defaultSize},
    {"activity-rich-activity.png",
     [] { return activityTab(true, ActivityFeedFilter::activity, false); }, defaultSize},
    {"activity-rich-calibration.png",
     [] { return activityTab(true, ActivityFeedFilter::calibration, false); }, defaultSize},
    {"activity-rich-alerts.png", [] { return activityTab(true, ActivityFeedFilter::alerts, true); },
     defaultSize},
    {"activity-rich-cartridges.png",
     [] { return activityTab(true, ActivityFeedFilter::cartridges, false); }, defaultSize},
    {"activity-rich-all-minimum.png",
     [] { return activityTab(true, ActivityFeedFilter::all, true); }, minimumSize},
    {"activity-empty-all.png", [] { return activityTab(false, ActivityFeedFilter::all, false); },
     defaultSize},
    {"activity-empty-alerts-minimum.png",
     [] { return activityTab(false, ActivityFeedFilter::alerts, false); }, minimumSize},
    {"activity-empty-cartridges-minimum.png",
     [] { return activityTab(false, ActivityFeedFilter::cartridges, false); }, minimumSize},
});

}  // namespace

}  // namespace tintwell::views::screenshots
