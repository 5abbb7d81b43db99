// Opening the Jobs and Activity tabs on a long history, and rebuilding them after one new
// job, with 100,000 jobs and 10,000 alarms. Each measurement includes the list's layout and
// one paint of the visible rows, offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/model_harness.hpp"
#include "views/activity/activity_tab.hpp"
#include "views/jobs/jobs_tab.hpp"
#include "views/kit/dark_look.hpp"

namespace {

using tintwell::AlarmRecord;
using tintwell::CompletedJobRecord;
using tintwell::Instant;
using tintwell::JobEvent;
using tintwell::OmniLogImportResult;
using tintwell::UUID;
using tintwell::model::test_support::ModelHarness;
using tintwell::views::activity::ActivityTab;
using tintwell::views::jobs::JobsTab;

constexpr int jobCount = 100'000;
constexpr int alarmCount = 10'000;
const Instant start = tintwell::instantFromUnixMicroseconds(1'700'000'000'000'000);

CompletedJobRecord job(int i) {
  CompletedJobRecord record;
  record.taskID = "T" + std::to_string(i);
  record.name = "Customer order " + std::to_string(i);
  record.status = i % 17 == 0 ? "CANCELLED" : "FINISHED";
  if (i % 11 == 0)
    record.processingMode = "NOZZLE_CHECK";
  else
    record.processingMode = "UV_PRINT";
  record.finishTime = start + std::chrono::minutes(i * 7);
  record.processingTime = 300 + i % 3000;
  if (i % 5 != 0) {
    record.inkUsedUl[static_cast<std::size_t>(i % 4)] = 400.0 + i % 900;
    record.inkUsedUl[5] = 120.0;
  } else {
    record.estimateTime = 600;
  }
  return record;
}

AlarmRecord alarm(int i) {
  return AlarmRecord::make(start + std::chrono::minutes(i * 61), std::to_string(5000 + i % 40),
                           "warning", "Alarm text " + std::to_string(i % 40));
}

// One model with the long history, shared by every benchmark; each new job is newer than all.
struct History {
  History() {
    std::vector<CompletedJobRecord> jobs;
    jobs.reserve(jobCount);
    for (int i = 0; i < jobCount; ++i) jobs.push_back(job(i));
    std::vector<AlarmRecord> alarms;
    alarms.reserve(alarmCount);
    for (int i = 0; i < alarmCount; ++i) alarms.push_back(alarm(i));
    auto& m = harness.startModel();
    m.mergeCompletedJobs(jobs);
    m.mergeAlarms(alarms);
  }

  // A job that ended, with its event, as an import brings it.
  void addJob() {
    const int i = jobCount + added++;
    OmniLogImportResult result;
    result.jobs.push_back(job(i));
    JobEvent event;
    event.id = UUID::random();
    event.date = *result.jobs.back().finishTime;
    event.title = "Job finished";
    event.detail = result.jobs.back().name;
    result.activityEvents.push_back(event);
    harness.model->applyImportResult(result);
  }

  ModelHarness harness;
  int added = 0;
};

History& history() {
  static History shared;
  return shared;
}

// Lays the whole list out (asking for the last row's place does), then paints what shows.
void layOutAndPaint(QWidget& tab) {
  QApplication::processEvents();
  for (auto* list : tab.findChildren<QListView*>()) {
    if (const int rows = list->model()->rowCount(); rows > 0) {
      benchmark::DoNotOptimize(list->visualRect(list->model()->index(rows - 1, 0)));
    }
  }
  tab.repaint();
}

void showAndPaint(QWidget& tab) {
  tab.resize(1280, 900);
  tab.show();
  layOutAndPaint(tab);
}

template <class Tab>
void openTab(benchmark::State& state) {
  auto& model = *history().harness.model;
  for (auto _ : state) {
    auto tab = std::make_unique<Tab>(model);
    showAndPaint(*tab);
    state.PauseTiming();
    tab.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

template <class Tab>
void rebuildAfterOneNewJob(benchmark::State& state) {
  auto& shared = history();
  Tab tab(*shared.harness.model);
  showAndPaint(tab);
  for (auto _ : state) {
    state.PauseTiming();
    shared.addJob();
    state.ResumeTiming();
    tab.rebuild();
    layOutAndPaint(tab);
  }
}

void BM_OpenJobsTab(benchmark::State& state) {
  openTab<JobsTab>(state);
}
void BM_RebuildJobsTabAfterOneNewJob(benchmark::State& state) {
  rebuildAfterOneNewJob<JobsTab>(state);
}
void BM_OpenActivityTab(benchmark::State& state) {
  openTab<ActivityTab>(state);
}
void BM_RebuildActivityTabAfterOneNewJob(benchmark::State& state) {
  rebuildAfterOneNewJob<ActivityTab>(state);
}

BENCHMARK(BM_OpenJobsTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildJobsTabAfterOneNewJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenActivityTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildActivityTabAfterOneNewJob)->Unit(benchmark::kMillisecond);

// The offscreen platform says at every window shown that it cannot pass size hints on.
void quietOffscreenNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.contains(QLatin1String("propagateSizeHints"))) return;
  if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  // No display is needed, and nothing depends on the desktop's theme.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietOffscreenNotes);
  QApplication app(argc, argv);
  tintwell::views::applyDarkLook(app);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
