/*
 * Registers pictures of the Jobs tab, with a varied list and with none, folded and expanded, at
 * two window sizes. A scene starts a SceneModel, merges the jobs into it, moves it into a host
 * widget that builds the tab on it, and then opens chosen rows. The job list is made to cover odd
 * records as well as ordinary ones, so changing a record can take a case out of the pictures.
 */
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "scene_model.hpp"
#include "scene_registry.hpp"
#include "views/jobs/jobs_tab.hpp"
#include "views/jobs_fixtures.hpp"

namespace tintwell::views::screenshots {

namespace {

using history_fixtures::JobBuilder;
using history_fixtures::localTime;

// The tab with the model it draws, which must outlive it.
class HostedJobsTab final : public QWidget {
 public:
  // Expects a model that has been started, since the tab is built on *model_->model. That works
  // only because model_ is declared, and so initialised, before tab_.
  explicit HostedJobsTab(std::unique_ptr<SceneModel> model)
      : model_(std::move(model)), tab_(new jobs::JobsTab(*model_->model, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tab_);
  }
  jobs::JobsTab& tab() { return *tab_; }

 private:
  std::unique_ptr<SceneModel> model_;
  jobs::JobsTab* tab_;
};

// Eleven jobs, newest first, each leaving out or varying something. T1010 and T1008 have an
// estimate in place of a time taken, T1006 failed and has an empty name, and T1005 has cleaning
// but no print or mode. T1003 has an unfamiliar mode and a creation time but no finish, and T1002
// has no date at all. Durations are in seconds: 1510 is the 25m 10s that the activity scenes show
// for the same job.
std::vector<CompletedJobRecord> richJobs() {
  return {
      JobBuilder("T1012")
          .name("Walnut coaster set")
          .mode("UV_PRINT")
          .took(1510)
          .finished(localTime(2026, 3, 12, 16, 42, 5))
          .print(0, 1834)
          .print(1, 1422)
          .print(2, 1208)
          .print(3, 2210)
          .clean(0, 120)
          .clean(3, 95),
      JobBuilder("T1011")
          .name("Tumbler wrap")
          .mode("ROTATE_ATTACHMENT")
          .took(2735)
          .finished(localTime(2026, 3, 12, 11, 3, 47))
          .print(0, 922)
          .print(3, 1310)
          .print(5, 640)
          .print(6, 210),
      JobBuilder("T1010")
          .name("Nozzle check")
          .mode("NOZZLE_CHECK")
          .estimate(95)
          .finished(localTime(2026, 3, 12, 9, 0, 12)),
      JobBuilder("T1009")
          .name("Acrylic sign, large")
          .status("CANCELLED")
          .mode("UV_PRINT")
          .took(412)
          .finished(localTime(2026, 3, 11, 17, 20, 0))
          .print(3, 380),
      JobBuilder("T1008")
          .name("Phone case batch")
          .mode("UV_PRINT")
          .estimate(750)
          .finished(localTime(2026, 3, 11, 14, 5, 31)),
      JobBuilder("T1007")
          .name("Roll film stickers")
          .mode("ROLL_MATERIAL")
          .took(3725)
          .finished(localTime(2026, 3, 11, 10, 12, 9))
          .print(0, 2500)
          .print(1, 2310)
          .print(2, 2100)
          .print(3, 1800)
          .print(8, 900)
          .estimated(),
      JobBuilder("T1006")
          .name("")
          .status("FAILED")
          .mode("GRATING_MODE")
          .took(88)
          .finished(localTime(2026, 3, 10, 15, 44, 2)),
      JobBuilder("T1005")
          .name("Head purge")
          .clean(0, 100)
          .clean(1, 100)
          .finished(localTime(2026, 3, 10, 9, 30, 0)),
      JobBuilder("T1004")
          .name("Fluorescent poster")
          .mode("UV_PRINT")
          .took(905)
          .finished(localTime(2026, 3, 9, 18, 1, 40))
          .print(6, 1250)
          .print(7, 1190)
          .print(9, 400),
      JobBuilder("T1003")
          .name("Pen blanks")
          .mode("SOMETHING_NEW")
          .took(333)
          .created(localTime(2026, 3, 9, 12, 0, 0)),
      JobBuilder("T1002").name("Leather patch").mode("UV_PRINT").took(600),
  };
}

// Jobs are merged into the started model before the tab is built on it. The rows are opened after
// that, through the host, because the tab exists only there.
std::unique_ptr<QWidget> jobsTab(bool rich, bool expanded) {
  auto model = std::make_unique<SceneModel>();
  auto& m = model->startModel();
  if (rich) m.mergeCompletedJobs(richJobs());
  auto host = std::make_unique<HostedJobsTab>(std::move(model));
  if (expanded) {
    // Each id appears once, because a second toggle would close the row again. The choice covers
    // different details: T1012 has print and cleaning amounts, T1007 is marked estimated, T1005
    // has cleaning only, and T1010, T1008 and T1003 have no amounts. The ids must match those in
    // richJobs(); the empty scenes pass false and never get here.
    for (const char* id : {"T1012", "T1010", "T1008", "T1007", "T1005", "T1003"}) {
      host->tab().toggleExpanded(id);
    }
  }
  return host;
}

const QSize defaultSize(1280, 900);
const QSize minimumSize(1100, 760);

// Runs at static initialisation, before there is a QApplication, so each entry carries a lambda
// and not a finished widget. The four rich scenes pair folded and expanded with both sizes; the
// empty list has no rows to expand.
const SceneRegistration jobsScenes({
    {"jobs-rich.png", [] { return jobsTab(true, false); }, defaultSize},
    {"jobs-rich-expanded.png", [] { return jobsTab(true, true); }, defaultSize},
    {"jobs-rich-minimum.png", [] { return jobsTab(true, false); }, minimumSize},
    {"jobs-rich-expanded-minimum.png", [] { return jobsTab(true, true); }, minimumSize},
    {"jobs-empty.png", [] { return jobsTab(false, false); }, defaultSize},
    {"jobs-empty-minimum.png", [] { return jobsTab(false, false); }, minimumSize},
});

}  // namespace

}  // namespace tintwell::views::screenshots
