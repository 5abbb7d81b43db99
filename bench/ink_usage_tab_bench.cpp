// The Ink Usage tab on a long history, at each of the history sizes: opening it, redrawing it
// after one new job arrives, and switching to "All". Runs offscreen; no display is needed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "large_history.hpp"
#include "model/model_harness.hpp"
#include "views/ink_usage_fixtures.hpp"
#include "views/kit/dark_look.hpp"
#include "views/usage/ink_usage_tab.hpp"

namespace {

using namespace tintwell;
using namespace tintwell::usage_fixtures;

// One model with the whole history, shared by the benchmarks of one size.
struct Bench {
  explicit Bench(int jobCount) {
    harness.clock.time = localTime(2026, 6, 15, 15);
    // About 140 jobs a day (100,000 in two years), with cleaning counters sampled daily.
    const int days = std::max(1, jobCount / 137);
    auto jobs = richHistory(harness.clock.time, jobCount / 4 * 5, days);
    jobs.resize(std::min(jobs.size(), static_cast<std::size_t>(jobCount)));
    harness.store->saveMaintenanceCounterSamples(richSamples(harness.clock.time, days));
    harness.makeModel().mergeCompletedJobs(jobs);
  }
  model::test_support::ModelHarness harness;
  int nextTask = 0;
};

bench::FixtureBySize<Bench> fixtures;

Bench& bench(const benchmark::State& state) {
  return fixtures.get(static_cast<int>(state.range(0)));
}

// On screen at the usual size, laid out and painted once.
void showAndPaint(views::usage::InkUsageTab& tab) {
  tab.resize(1280, 900);
  tab.show();
  QApplication::processEvents();
}

void BM_OpenTab(benchmark::State& state) {
  auto& b = bench(state);
  for (auto _ : state) {
    auto tab = std::make_unique<views::usage::InkUsageTab>(*b.harness.model, b.harness.clock);
    showAndPaint(*tab);
    state.PauseTiming();
    tab.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["jobs"] = static_cast<double>(b.harness.model->completedJobs().size());
}

void BM_RebuildAfterOneNewJob(benchmark::State& state) {
  auto& b = bench(state);
  views::usage::InkUsageTab tab(*b.harness.model, b.harness.clock);
  showAndPaint(tab);
  for (auto _ : state) {
    state.PauseTiming();
    // The model's own merge and save are not the tab's cost.
    b.harness.model->mergeCompletedJobs({makeJob({"new-" + std::to_string(++b.nextTask),
                                                  b.harness.clock.time - std::chrono::minutes(5),
                                                  {{0, 1200}, {3, 400}},
                                                  {}})});
    state.ResumeTiming();
    tab.rebuild();
    QApplication::processEvents();
  }
  state.counters["jobs"] = static_cast<double>(b.harness.model->completedJobs().size());
}

// "All": every job read, and a bar for each day with jobs (about 730 at 100,000 jobs).
void BM_SwitchToAllAndBack(benchmark::State& state) {
  auto& b = bench(state);
  views::usage::InkUsageTab tab(*b.harness.model, b.harness.clock);
  showAndPaint(tab);
  for (auto _ : state) {
    tab.setRange(InkUsageRange::all);
    QApplication::processEvents();
    state.PauseTiming();
    tab.setRange(InkUsageRange::days30);
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

// The same, without the paint that follows: what the widgets' own update costs.
void BM_RebuildOnly(benchmark::State& state) {
  auto& b = bench(state);
  views::usage::InkUsageTab tab(*b.harness.model, b.harness.clock);
  showAndPaint(tab);
  for (auto _ : state) tab.rebuild();
}

// The part of a rebuild that reads every job: the report and the cause bars.
void BM_ReportAndCauseBars(benchmark::State& state) {
  auto& b = bench(state);
  auto& m = *b.harness.model;
  for (auto _ : state) {
    // As the tab computes them: one pass, reading only the range's stretch of the history.
    const JobOrder order = m.completedJobsInOrder() ? JobOrder::displayOrder : JobOrder::any;
    auto tally = tallyInkUsage(m.completedJobs(), InkUsageRange::days30, false, m.cartridgeCosts(),
                               b.harness.clock.time, order);
    auto bars = inkUseByCause(tally, m.maintenanceCounterSamples(), b.harness.clock.time);
    benchmark::DoNotOptimize(tally);
    benchmark::DoNotOptimize(bars);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  views::applyDarkLook(app);
  bench::registerBySize({{"BM_OpenTab", BM_OpenTab, 20},
                         {"BM_RebuildAfterOneNewJob", BM_RebuildAfterOneNewJob, 20},
                         {"BM_SwitchToAllAndBack", BM_SwitchToAllAndBack, 10},
                         {"BM_RebuildOnly", BM_RebuildOnly, 20},
                         {"BM_ReportAndCauseBars", BM_ReportAndCauseBars, 20}});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The model and its history go while the application is still there.
  fixtures.clear();
  return 0;
}
