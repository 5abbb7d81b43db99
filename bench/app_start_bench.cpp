// From process start to the main window's first paint, on a data folder holding a long
// history at each size (the jobs stored oldest first, 10,000 alarms and 1,000 cartridge
// changes), and the peak memory of that process.
//
// Each iteration starts this program again as a child (`--start DIR SPAWNED_NS`) that does
// what the application's main() does, offscreen, and reports when the main window has first
// painted; the time counts from just before the child was spawned.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/data_folder.hpp"
#include "app/platform/dbus_notification_backend.hpp"
#include "app/platform/qt_main_queue.hpp"
#include "app/windows/application_windows.hpp"
#include "large_history.hpp"
#include "model/notification_service.hpp"
#include "model/o1_session_port.hpp"
#include "model/thread_parse_worker.hpp"
#include "model/tintwell_view_model.hpp"
#include "store/settings_store.hpp"
#include "store/tintwell_database.hpp"
#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"
#include "views/kit/dark_look.hpp"

namespace {

using namespace tintwell;
using Clock = std::chrono::steady_clock;

// The data folder the application would use with --data-dir, with a long history in it: the
// jobs stored oldest first with cleaning ink, 10,000 alarms and 1,000 cartridge changes.
struct DataFolder : test_support::TemporaryFolder {
  explicit DataFolder(int jobs) : TemporaryFolder("tintwell-start-bench-") {
    const std::filesystem::path history = store::StorageLocations::below(path()).historyDirectory();
    std::filesystem::create_directories(history);
    store::TintwellDatabase database(history);
    std::mt19937 random{7};
    bench::storeOldestFirst(database, bench::LargeHistory::make({.jobs = jobs}, random));
    // A stored address that nothing answers on, so that no setup sheet opens.
    database.setSetting("host", "127.0.0.1:9");
  }
};

// Reports its first paint.
class FirstPaint final : public QObject {
 public:
  explicit FirstPaint(std::function<void()> painted) : painted_(std::move(painted)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && painted_) {
      auto painted = std::move(painted_);
      painted_ = nullptr;
      // After this paint has happened.
      QTimer::singleShot(0, this, painted);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> painted_;
};

// The peak resident memory of this process since it started this program, in kB. Not
// getrusage's figure: across the exec that made this child it keeps the peak of the process
// that spawned it, which holds the benchmark's own data.
std::int64_t peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtoll(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// The child: the application's start-up on `folder`, until the main window has painted.
int startApplication(const char* folder, std::string_view spawnedText, const char* report) {
  std::int64_t spawned = 0;
  std::from_chars(spawnedText.data(), spawnedText.data() + spawnedText.size(), spawned);
  int argc = 1;
  char name[] = "tintwell";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  views::applyDarkLook(application);

  const auto sinceSpawn = [spawned] {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
               .count() -
           spawned / 1000;
  };
  const std::int64_t applicationReady = sinceSpawn();
  platform::DataPlaces places = platform::makeDataPlaces(std::filesystem::path(folder));
  platform::QtMainQueue mainQueue;
  model::SystemClock clock;
  model::O1SessionFactory sessions;
  model::ThreadParseWorker parseWorker;
  store::SettingsStore settings(*places.defaults, *places.secrets, places.locations);
  platform::DbusNotificationBackend notificationBackend;
  model::NotificationService notifications(notificationBackend);
  const std::int64_t storeOpened = sinceSpawn();
  model::TintwellViewModel model(settings, notifications,
                                 model::ModelEnvironment{mainQueue, clock, sessions, parseWorker});
  const std::int64_t modelLoaded = sinceSpawn();
  app::ApplicationWindows windows(model, clock);

  FirstPaint firstPaint([&] {
    const std::int64_t elapsed = sinceSpawn();
    std::ofstream out(report);
    out << elapsed << ' ' << peakResidentKb() << ' ' << model.completedJobs().size() << ' '
        << applicationReady << ' ' << storeOpened << ' ' << modelLoaded << '\n';
    QApplication::quit();
  });
  windows.mainWindow().installEventFilter(&firstPaint);
  windows.mainWindow().show();
  return QApplication::exec();
}

std::string selfPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

bench::FixtureBySize<DataFolder> folders;

void StartToFirstPaint(benchmark::State& state) {
  const DataFolder& data = folders.get(static_cast<int>(state.range(0)));
  const std::string report = (data / "report.txt").string();
  double peakMb = 0;
  double jobs = 0;
  std::array<double, 3> phases{};
  for (auto _ : state) {
    const auto spawned =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      environment.emplace_back(*variable);
    }
    environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    test_support::ChildOptions options;
    options.environment = environment;
    const int status = test_support::runChild(
        {selfPath(), "--start", data.path().string(), std::to_string(spawned), report}, options);
    std::ifstream in(report);
    std::int64_t elapsedUs = 0;
    std::int64_t rssKb = 0;
    std::int64_t applicationUs = 0;
    std::int64_t storeUs = 0;
    std::int64_t modelUs = 0;
    if (status != 0 || !(in >> elapsedUs >> rssKb >> jobs >> applicationUs >> storeUs >> modelUs)) {
      state.SkipWithError("the application did not start");
      return;
    }
    state.SetIterationTime(static_cast<double>(elapsedUs) / 1e6);
    peakMb = std::max(peakMb, static_cast<double>(rssKb) / 1024.0);
    // Where the time went, in the last run: each phase ends at its mark.
    phases = {static_cast<double>(applicationUs) / 1000, static_cast<double>(storeUs) / 1000,
              static_cast<double>(modelUs) / 1000};
  }
  state.counters["until_qapplication_ms"] = phases[0];
  state.counters["until_store_ms"] = phases[1];
  state.counters["until_model_ms"] = phases[2];
  state.counters["peak_rss_mb"] = peakMb;
  state.counters["jobs_loaded"] = jobs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--start") {
    return startApplication(argv[2], argv[3], argv[4]);
  }
  for (const int jobs : bench::historySizes) {
    benchmark::RegisterBenchmark("StartToFirstPaint", StartToFirstPaint)
        ->Arg(jobs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  folders.clear();
  return 0;
}
