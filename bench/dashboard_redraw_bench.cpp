// One snapshot from the printer while the Dashboard tab is on screen: the model takes the
// event in (change detection, counters, alerts), then the tab rebuilds from the model and is
// painted. Measured apart and together, with a history of a few thousand jobs behind it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <memory>

#include "model/model_harness.hpp"
#include "views/dashboard/dashboard_tab.hpp"
#include "views/kit/dark_look.hpp"

namespace tintwell {
namespace {

using namespace model;

Cartridge cartridge(int road, int slot, const char* name, InkFamily family, const char* code,
                    double percent) {
  Cartridge c;
  c.road = road;
  c.slot = slot;
  c.name = name;
  c.family = family;
  c.serial = std::string("O1B000") + code + "0001";
  c.percent = percent;
  c.exists = true;
  c.remainMl = percent * 1.25;
  c.fullMl = 125;
  return c;
}

// The dual-head UV printer, busy, at a given progress.
PrinterSnapshot busyPrinter(double progress) {
  PrinterSnapshot s;
  s.link = LinkPhase::reachable;
  s.reachable = true;
  s.status = PrinterActivity::processing;
  s.lastSuccessfulCheck = instantFromUnixMicroseconds(1'780'000'000'000'000);
  s.ambientCelsius = 23.4;
  s.ambientHumidity = 61;
  s.workingSeconds = 360'000;
  s.jobName = "Coasters";
  s.jobProgress = progress;
  s.wasteTankPresent = true;
  s.heads = {{1, 41.5, 1}, {2, 40.9 + progress / 100, 1}};
  s.fluids = {FluidTank{1, 71, true, "MF1", 88.8, 125}, FluidTank{2, 40, true, "MF2", 50, 125}};
  const char* uv[][2] = {{"Cyan", "UC"},  {"Magenta", "UM"}, {"Yellow", "UY"},
                         {"Black", "UK"}, {"White", "UW"},   {"Varnish", "UV"}};
  for (int i = 0; i < 6; ++i) {
    s.cartridges.push_back(cartridge(1, i + 1, uv[i][0], InkFamily::uv, uv[i][1], 80 - i));
  }
  const char* specialty[][2] = {{"Fluorescent Yellow", "UH"},
                                {"Fluorescent Red", "UR"},
                                {"Flexible White", "US"},
                                {"Rigid White", "UD"}};
  for (int i = 0; i < 4; ++i) {
    s.cartridges.push_back(
        cartridge(2, i + 1, specialty[i][0], InkFamily::specialtyUV, specialty[i][1], 60 - i));
  }
  return s;
}

// The application model on a store of its own, started, with a history, and the Dashboard tab
// on screen.
class Fixture {
 public:
  Fixture() {
    harness_.backend.decide(false);
    harness_.store->saveHost("192.168.1.20");
    harness_.store->saveCartridgeInventoryOnHand({{"UV-C", 4}, {"UV-M", 2}, {"moist", 6}});
    auto& model = harness_.startModel();
    std::vector<CompletedJobRecord> jobs;
    for (int i = 0; i < 3000; ++i) {
      CompletedJobRecord job;
      job.taskID = "task-" + std::to_string(i);
      job.name = "Job " + std::to_string(i);
      job.status = "FINISHED";
      job.processingMode = i % 10 == 0 ? "NOZZLE_CHECK" : "PRINT";
      job.finishTime = instantFromUnixMicroseconds(1'700'000'000'000'000 + i * 3'600'000'000LL);
      jobs.push_back(std::move(job));
    }
    model.mergeCompletedJobs(jobs);
    receive(busyPrinter(1));

    tab_ = std::make_unique<views::dashboard::DashboardTab>(model);
    tab_->resize(1280, 900);
    tab_->show();
    QApplication::processEvents();
    image_ = QImage(tab_->size(), QImage::Format_ARGB32_Premultiplied);
  }

  ~Fixture() {
    tab_.reset();
    harness_.model.reset();
  }

  // The model's part: the session's event handled on the main thread.
  void receive(const PrinterSnapshot& snapshot) { harness_.receive(snapshot); }

  // The tab's part: rebuilt from the model, then what changed is painted into the window, as
  // the event loop does after a change.
  void redraw() {
    rebuild();
    QApplication::processEvents();
  }
  void rebuild() { tab_->rebuild(); }
  // The whole window painted afresh, as when it is first shown or uncovered.
  void paintAll() {
    QPainter painter(&image_);
    tab_->render(&painter);
  }

 private:
  model::test_support::ModelHarness harness_;
  std::unique_ptr<views::dashboard::DashboardTab> tab_;
  QImage image_;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Two snapshots in turn, so that every event really changes what is shown.
const PrinterSnapshot& nextSnapshot() {
  static const PrinterSnapshot a = busyPrinter(42);
  static const PrinterSnapshot b = busyPrinter(43);
  static bool flip = false;
  flip = !flip;
  return flip ? a : b;
}

void BM_ModelTakesSnapshot(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) f.receive(nextSnapshot());
}
BENCHMARK(BM_ModelTakesSnapshot)->Unit(benchmark::kMicrosecond);

void BM_DashboardRedraw(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.receive(nextSnapshot());
    state.ResumeTiming();
    f.redraw();
  }
}
BENCHMARK(BM_DashboardRedraw)->Unit(benchmark::kMicrosecond);

// The two halves of the redraw.
void BM_DashboardRebuild(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.receive(nextSnapshot());
    state.ResumeTiming();
    f.rebuild();
  }
}
BENCHMARK(BM_DashboardRebuild)->Unit(benchmark::kMicrosecond);

void BM_DashboardPaintAll(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) f.paintAll();
}
BENCHMARK(BM_DashboardPaintAll)->Unit(benchmark::kMicrosecond);

void BM_SnapshotEventToPaintedDashboard(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    f.receive(nextSnapshot());
    f.redraw();
  }
}
BENCHMARK(BM_SnapshotEventToPaintedDashboard)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tintwell

int main(int argc, char** argv) {
  // Drawn offscreen: no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tintwell::views::applyDarkLook(app);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
