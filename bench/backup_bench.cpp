// Backup export and restore through the application model with a long history (100,000
// jobs), beside `jq -S .` reading and writing the same file in the same run. The file size is
// reported with each.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "model/memory_secret_store.hpp"
#include "model/model_environment.hpp"
#include "model/notification_backend.hpp"
#include "model/notification_service.hpp"
#include "model/settings_store.hpp"
#include "model/tintwell_view_model.hpp"
#include "model/user_defaults.hpp"
#include "run_command.hpp"

namespace tintwell::model {
namespace {

namespace fs = std::filesystem;
using tintwell::bench::runQuietly;

constexpr int jobCount = 100'000;
constexpr int alarmCount = 2'000;
constexpr int changeCount = 500;

const Instant start = instantFromUnixMicroseconds(1'700'000'000LL * 1'000'000);

CompletedJobRecord makeJob(int number, std::mt19937& random, const std::string& prefix) {
  CompletedJobRecord record;
  record.taskID = prefix + std::to_string(number);
  record.name = "Tumbler wrap " + std::to_string(number % 97);
  record.status = "FINISHED";
  record.processingMode = number % 10 == 0 ? "NOZZLE_CHECK" : "UV_PRINT";
  record.createdAt = start + std::chrono::seconds(600LL * number);
  record.finishTime = *record.createdAt + std::chrono::seconds(60 + random() % 900);
  record.processingTime = 60 + static_cast<int>(random() % 900);
  record.estimateTime = 600;
  record.pdFileNum = 1;
  for (int slot = 0; slot < 4; ++slot) {
    record.inkUsedUl[random() % 12] = static_cast<double>(random() % 100'000) / 100.0;
  }
  record.cleanInkUsedUl[random() % 12] = static_cast<double>(random() % 5'000) / 10.0;
  return record;
}

class MemoryDefaults : public UserDefaults {
 public:
  std::optional<DefaultsValue> value(std::string_view key) const override {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void setValue(std::string_view key, const DefaultsValue& value) override {
    values_.insert_or_assign(std::string(key), value);
  }
  void removeValue(std::string_view key) override {
    const auto found = values_.find(key);
    if (found != values_.end()) values_.erase(found);
  }

 private:
  std::map<std::string, DefaultsValue, std::less<>> values_;
};

class SilentBackend : public NotificationBackend {
 public:
  void queryAuthorization(std::function<void(NotificationAuthorization)> done) override {
    done(NotificationAuthorization::denied);
  }
  void requestAuthorization(std::function<void(bool)> done) override { done(false); }
  void post(const std::string&, const std::string&, const std::string&) override {}
};

// Nothing runs on its own: the benchmark drives the model directly.
class IdleQueue : public MainQueue {
 public:
  void post(std::function<void()>) override {}
  ScheduledTask postAfter(Microseconds, std::function<void()>) override { return {}; }
};

class NoSessions : public PrinterSessionFactory {
 public:
  std::unique_ptr<PrinterSessionPort> makeSession(std::string, std::string, std::string) override {
    return nullptr;
  }
};

class NoWorker : public ParseWorker {
 public:
  void run(std::function<void()>) override {}
};

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "tintwell-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// One model on a store of its own.
struct ModelOnStore {
  explicit ModelOnStore(const fs::path& home)
      : store(defaults, secrets, StorageLocations::below(home)),
        notifications(backend),
        model(store, notifications, ModelEnvironment{queue, clock, sessions, worker}) {}

  MemoryDefaults defaults;
  MemorySecretStore secrets;
  SettingsStore store;
  SilentBackend backend;
  NotificationService notifications;
  IdleQueue queue;
  SystemClock clock;
  NoSessions sessions;
  NoWorker worker;
  TintwellViewModel model;
};

// A history of 100,000 jobs with alarms and changes, written once into a model's store.
void fillHistory(SettingsStore& store, const std::string& prefix) {
  std::mt19937 random(prefix.size());
  std::vector<CompletedJobRecord> jobs;
  for (int i = 0; i < jobCount; ++i) jobs.push_back(makeJob(i, random, prefix));
  sortCompletedJobs(jobs);
  std::vector<AlarmRecord> alarms;
  for (int i = 0; i < alarmCount; ++i) {
    alarms.push_back(AlarmRecord::make(start + std::chrono::seconds(3600LL * i),
                                       std::to_string(5000 + i % 40), "warn",
                                       prefix + " alarm " + std::to_string(i)));
  }
  sortAlarms(alarms);
  std::vector<CartridgeChangeRecord> changes;
  for (int i = 0; i < changeCount; ++i) {
    CartridgeChangeRecord record;
    record.id = "UC|" + prefix + std::to_string(i) + "|2024-01-01";
    record.date = start + std::chrono::hours(24LL * i);
    record.displayName = "Cyan";
    record.colorKey = "UC";
    record.oldSerial = prefix + std::to_string(i - 1);
    record.newSerial = prefix + std::to_string(i);
    record.newRemainMl = 125;
    changes.push_back(record);
  }
  store.database().replaceCompletedJobs(jobs);
  store.database().replaceAlarms(alarms);
  store.saveCartridgeChanges(changes);
  store.saveCartridgeCosts(defaultInkPrices());
  store.saveHost("printer.local");
}

// A model that loaded the history from its store, as at start.
std::unique_ptr<ModelOnStore> filled(const fs::path& home, const std::string& prefix) {
  fillHistory(std::make_unique<ModelOnStore>(home)->store, prefix);
  return std::make_unique<ModelOnStore>(home);
}

// Two backups with different histories, so that every restore replaces every row.
struct Backups {
  BenchFolder folder;
  fs::path first = folder.path / "first.tintwellbackup";
  fs::path second = folder.path / "second.tintwellbackup";
  std::unique_ptr<ModelOnStore> exporter;

  Backups() {
    {
      BenchFolder home;
      filled(home.path, "other-")->model.exportBackup(second);
    }
    fs::create_directories(folder.path / "exporter");
    exporter = filled(folder.path / "exporter", "task-");
    exporter->model.exportBackup(first);
  }
};

Backups& backups() {
  static Backups shared;
  return shared;
}

double megabytes(const fs::path& file) {
  return static_cast<double>(fs::file_size(file)) / 1e6;
}

void ExportBackup(benchmark::State& state) {
  Backups& b = backups();
  const fs::path out = b.folder.path / "export.tintwellbackup";
  for (auto _ : state) b.exporter->model.exportBackup(out);
  state.counters["jobs"] = static_cast<double>(b.exporter->model.completedJobs().size());
  state.counters["file_MB"] = megabytes(out);
}

void RestoreBackup(benchmark::State& state) {
  Backups& b = backups();
  BenchFolder home;
  ModelOnStore target(home.path);
  bool useFirst = true;
  for (auto _ : state) {
    target.model.restoreBackup(useFirst ? b.first : b.second);
    useFirst = !useFirst;
  }
  state.counters["jobs"] = static_cast<double>(target.model.completedJobs().size());
  state.counters["file_MB"] = megabytes(b.first);
}

// The same file read, sorted and written again by jq.
void JqReadAndWrite(benchmark::State& state) {
  Backups& b = backups();
  const fs::path out = b.folder.path / "jq.json";
  for (auto _ : state) {
    if (runQuietly({"jq", "-S", ".", b.first.string()}, out.string()) != 0) {
      state.SkipWithError("jq -S . failed (is jq installed?)");
      break;
    }
  }
  state.counters["file_MB"] = megabytes(b.first);
}

BENCHMARK(ExportBackup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RestoreBackup)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(JqReadAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tintwell::model

BENCHMARK_MAIN();
