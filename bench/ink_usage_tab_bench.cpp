// The Ink Usage tab with 100,000 jobs: opening it, and redrawing it after one new job arrives.
// Runs offscreen; no display is needed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "model/model_harness.hpp"
#include "views/ink_usage_fixtures.hpp"
#include "views/kit/dark_look.hpp"
#include "views/usage/ink_usage_tab.hpp"

namespace {

using namespace tintwell;
using namespace tintwell::usage_fixtures;

constexpr std::size_t jobCount = 100'000;

// One model with the whole history, shared by every benchmark.
struct Bench {
  Bench() {
    harness.clock.time = localTime(2026, 6, 15, 15);
    // About 140 jobs a day for two years, with cleaning counters sampled daily.
    auto jobs = richHistory(harness.clock.time, 125'000, 730);
    jobs.resize(std::min(jobs.size(), jobCount));
    harness.store->saveMaintenanceCounterSamples(richSamples(harness.clock.time, 730));
    harness.makeModel().mergeCompletedJobs(jobs);
  }
  model::test_support::ModelHarness harness;
  int nextTask = 0;
};

Bench& bench() {
  static Bench instance;
  return instance;
}

// On screen at the usual size, laid out and painted once.
void showAndPaint(views::usage::InkUsageTab& tab) {
  tab.resize(1280, 900);
  tab.show();
  QApplication::processEvents();
}

void BM_OpenTab(benchmark::State& state) {
  auto& b = bench();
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
BENCHMARK(BM_OpenTab)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RebuildAfterOneNewJob(benchmark::State& state) {
  auto& b = bench();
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
BENCHMARK(BM_RebuildAfterOneNewJob)->Unit(benchmark::kMillisecond)->Iterations(20);

// "All": every job read, and a bar for each of the about 730 days with jobs.
void BM_SwitchToAllAndBack(benchmark::State& state) {
  auto& b = bench();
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
BENCHMARK(BM_SwitchToAllAndBack)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same, without the paint that follows: what the widgets' own update costs.
void BM_RebuildOnly(benchmark::State& state) {
  auto& b = bench();
  views::usage::InkUsageTab tab(*b.harness.model, b.harness.clock);
  showAndPaint(tab);
  for (auto _ : state) tab.rebuild();
}
BENCHMARK(BM_RebuildOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

// The part of a rebuild that reads every job: the report and the cause bars.
void BM_ReportAndCauseBars(benchmark::State& state) {
  auto& b = bench();
  const auto& m = *b.harness.model;
  for (auto _ : state) {
    auto report = InkUsageReport::make(m.completedJobs(), InkUsageRange::days30, false,
                                       m.cartridgeCosts(), b.harness.clock.time);
    auto bars = inkUseByCause(m.completedJobs(), m.maintenanceCounterSamples(),
                              InkUsageRange::days30, false, b.harness.clock.time);
    benchmark::DoNotOptimize(report);
    benchmark::DoNotOptimize(bars);
  }
}
BENCHMARK(BM_ReportAndCauseBars)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  views::applyDarkLook(app);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
