// One snapshot from the printer while the Dashboard or the Tank Information tab is on screen:
// the model takes the event in (change detection, counters, alerts), then the tab rebuilds
// from the model and is painted. Measured apart and together, on a long history stored oldest
// first with cleaning ink, at each of the history sizes.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <memory>
#include <random>

#include "large_history.hpp"
#include "model/model_harness.hpp"
#include "views/dashboard/dashboard_tab.hpp"
#include "views/kit/dark_look.hpp"
#include "views/tanks/tank_information_tab.hpp"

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

// The application model on a store of its own, started on a long history stored oldest first,
// with the Dashboard and the Tank Information tabs; only the one measured is on screen.
class Fixture {
 public:
  explicit Fixture(int jobs) {
    harness_.backend.decide(false);
    harness_.store->saveHost("192.168.1.20");
    harness_.store->saveCartridgeInventoryOnHand({{"UV-C", 4}, {"UV-M", 2}, {"moist", 6}});
    std::mt19937 random{7};
    bench::storeOldestFirst(*harness_.store, bench::LargeHistory::make({.jobs = jobs}, random));
    harness_.clock.time = bench::historyStart + std::chrono::seconds(600LL * jobs + 86'400);
    auto& model = harness_.startModel();
    receive(busyPrinter(1));

    dashboard_ = std::make_unique<views::dashboard::DashboardTab>(model);
    tanks_ = std::make_unique<views::tanks::TankInformationTab>(model, harness_.clock);
    for (QWidget* tab :
         {static_cast<QWidget*>(dashboard_.get()), static_cast<QWidget*>(tanks_.get())}) {
      tab->resize(1280, 900);
    }
    show(dashboard_.get());
    image_ = QImage(dashboard_->size(), QImage::Format_ARGB32_Premultiplied);
  }

  ~Fixture() {
    dashboard_.reset();
    tanks_.reset();
    harness_.model.reset();
  }

  // The model's part: the session's event handled on the main thread.
  void receive(const PrinterSnapshot& snapshot) { harness_.receive(snapshot); }

  // A tab's part: rebuilt from the model, then what changed is painted into the window, as
  // the event loop does after a change.
  void redraw(views::ModelView& tab) {
    tab.rebuild();
    QApplication::processEvents();
  }
  // The whole window painted afresh, as when it is first shown or uncovered.
  void paintAll() {
    QPainter painter(&image_);
    dashboard_->render(&painter);
  }

  views::dashboard::DashboardTab& dashboard() { return show(dashboard_.get()); }
  views::tanks::TankInformationTab& tanks() { return show(tanks_.get()); }

 private:
  template <class Tab>
  Tab& show(Tab* tab) {
    if (!tab->isVisible()) {
      dashboard_->setVisible(tab == static_cast<QWidget*>(dashboard_.get()));
      tanks_->setVisible(tab == static_cast<QWidget*>(tanks_.get()));
      QApplication::processEvents();
    }
    return *tab;
  }

  model::test_support::ModelHarness harness_;
  std::unique_ptr<views::dashboard::DashboardTab> dashboard_;
  std::unique_ptr<views::tanks::TankInformationTab> tanks_;
  QImage image_;
};

bench::FixtureBySize<Fixture> fixtures;

Fixture& fixture(const benchmark::State& state) {
  return fixtures.get(static_cast<int>(state.range(0)));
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
  Fixture& f = fixture(state);
  for (auto _ : state) f.receive(nextSnapshot());
}

void BM_DashboardRedraw(benchmark::State& state) {
  Fixture& f = fixture(state);
  auto& tab = f.dashboard();
  for (auto _ : state) {
    state.PauseTiming();
    f.receive(nextSnapshot());
    state.ResumeTiming();
    f.redraw(tab);
  }
}

// The two halves of the redraw.
void BM_DashboardRebuild(benchmark::State& state) {
  Fixture& f = fixture(state);
  auto& tab = f.dashboard();
  for (auto _ : state) {
    state.PauseTiming();
    f.receive(nextSnapshot());
    state.ResumeTiming();
    tab.rebuild();
  }
}

void BM_DashboardPaintAll(benchmark::State& state) {
  Fixture& f = fixture(state);
  f.dashboard();
  for (auto _ : state) f.paintAll();
}

void BM_SnapshotEventToPaintedDashboard(benchmark::State& state) {
  Fixture& f = fixture(state);
  auto& tab = f.dashboard();
  for (auto _ : state) {
    f.receive(nextSnapshot());
    f.redraw(tab);
  }
}

// Every five seconds while the Tank Information tab is on screen: the snapshot, the
// remaining-ml estimates and the cards.
void BM_SnapshotEventToPaintedTankInformation(benchmark::State& state) {
  Fixture& f = fixture(state);
  auto& tab = f.tanks();
  for (auto _ : state) {
    f.receive(nextSnapshot());
    f.redraw(tab);
  }
}

}  // namespace
}  // namespace tintwell

int main(int argc, char** argv) {
  // Drawn offscreen: no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tintwell::views::applyDarkLook(app);
  using namespace tintwell;
  bench::registerBySize(
      {{"BM_ModelTakesSnapshot", BM_ModelTakesSnapshot},
       {"BM_DashboardRedraw", BM_DashboardRedraw},
       {"BM_DashboardRebuild", BM_DashboardRebuild},
       {"BM_DashboardPaintAll", BM_DashboardPaintAll},
       {"BM_SnapshotEventToPaintedDashboard", BM_SnapshotEventToPaintedDashboard},
       {"BM_SnapshotEventToPaintedTankInformation", BM_SnapshotEventToPaintedTankInformation}},
      benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The tabs go while the application they belong to is still there.
  fixtures.clear();
  return 0;
}
