// Backup export and restore through the application model with a long history (100,000
// jobs), beside `jq -S .` reading and writing the same file in the same run, and the restore
// of a real export of 300,000 jobs. The file size is reported with each; the restores give
// the time their read took on the worker apart from the apply on the main thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "large_history.hpp"
#include "model/model_harness.hpp"
#include "run_command.hpp"

namespace tintwell::model {
namespace {

namespace fs = std::filesystem;
using bench::historyStart;
using bench::makeHistoryJob;
using bench::runQuietly;
using test_support::ModelHarness;
using test_support::TemporaryFolder;

constexpr int jobCount = 100'000;
constexpr int alarmCount = 2'000;
constexpr int changeCount = 500;

// A model on a store of its own; the benchmark drives it directly, and nothing is parsed.
std::unique_ptr<ModelHarness> modelOnStore() {
  auto harness = std::make_unique<ModelHarness>("tintwell-bench-");
  harness->worker.hold = true;
  return harness;
}

// A history of `count` jobs with alarms and changes, written once into a model's store.
void fillHistory(store::SettingsStore& store, const std::string& prefix, int count = jobCount) {
  std::mt19937 random(prefix.size());
  CompletedJobList jobs;
  for (int i = 0; i < count; ++i) jobs.push_back(makeHistoryJob(i, random, prefix));
  sortCompletedJobs(jobs);
  std::vector<AlarmRecord> alarms;
  for (int i = 0; i < alarmCount; ++i) {
    alarms.push_back(AlarmRecord::make(historyStart + std::chrono::seconds(3600LL * i),
                                       std::to_string(5000 + i % 40), "warn",
                                       prefix + " alarm " + std::to_string(i)));
  }
  sortAlarms(alarms);
  std::vector<CartridgeChangeRecord> changes;
  for (int i = 0; i < changeCount; ++i) {
    CartridgeChangeRecord record;
    record.id = "UC|" + prefix + std::to_string(i) + "|2024-01-01";
    record.date = historyStart + std::chrono::hours(24LL * i);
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
std::unique_ptr<ModelHarness> filled(const std::string& prefix, int count = jobCount) {
  auto harness = modelOnStore();
  fillHistory(*harness->store, prefix, count);
  harness->makeModel();
  return harness;
}

// Two backups with different histories, so that every restore replaces every row.
struct Backups {
  TemporaryFolder folder{"tintwell-bench-"};
  fs::path first = folder / "first.tintwellbackup";
  fs::path second = folder / "second.tintwellbackup";
  std::unique_ptr<ModelHarness> exporter;

  Backups() {
    filled("other-")->model->exportBackup(second);
    exporter = filled("task-");
    exporter->model->exportBackup(first);
  }
};

// The first benchmark to call this pays for filling both histories. Each calls it before its timed
// loop, so the set-up is not measured, and a filtered run still gets its files.
Backups& backups() {
  static Backups shared;
  return shared;
}

double megabytes(const fs::path& file) {
  return static_cast<double>(fs::file_size(file)) / 1e6;
}

using Clock = std::chrono::steady_clock;

// The worker holds its jobs (so that no Studio sync parses): the restore's read is let go by
// hand, then applied. Adds the seconds each part took.
void restoreNow(ModelHarness& harness, const fs::path& file, double& readSeconds,
                double& applySeconds) {
  harness.model->restoreBackup(file, [](BackupRestoreOutcome outcome) {
    if (outcome.error) std::rethrow_exception(outcome.error);
  });
  const auto start = Clock::now();
  while (!harness.worker.held.empty()) harness.worker.releaseOne();
  const auto read = Clock::now();
  harness.queue.runUntilIdle();
  readSeconds += std::chrono::duration<double>(read - start).count();
  applySeconds += std::chrono::duration<double>(Clock::now() - read).count();
}

// Time per restore of each part, and the file's size.
void reportRestore(benchmark::State& state, const TintwellViewModel& model, const fs::path& file,
                   double readSeconds, double applySeconds) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["jobs"] = static_cast<double>(model.completedJobs().size());
  state.counters["file_MB"] = megabytes(file);
  state.counters["read_ms"] = readSeconds * 1000 / runs;
  state.counters["apply_ms"] = applySeconds * 1000 / runs;
}

void ExportBackup(benchmark::State& state) {
  Backups& b = backups();
  const fs::path out = b.folder / "export.tintwellbackup";
  for (auto _ : state) b.exporter->model->exportBackup(out);
  state.counters["jobs"] = static_cast<double>(b.exporter->model->completedJobs().size());
  state.counters["file_MB"] = megabytes(out);
}

void RestoreBackup(benchmark::State& state) {
  Backups& b = backups();
  const auto target = modelOnStore();
  auto& model = target->makeModel();
  bool useFirst = true;
  double readSeconds = 0;
  double applySeconds = 0;
  for (auto _ : state) {
    restoreNow(*target, useFirst ? b.first : b.second, readSeconds, applySeconds);
    useFirst = !useFirst;
  }
  reportRestore(state, model, b.first, readSeconds, applySeconds);
}

// A real export of 300,000 jobs restores whole into a model on an empty store.
void RestoreLargeBackup(benchmark::State& state) {
  constexpr int largeJobCount = 300'000;
  TemporaryFolder folder{"tintwell-bench-"};
  const fs::path file = folder / "large.tintwellbackup";
  filled("large-", largeJobCount)->model->exportBackup(file);
  double readSeconds = 0;
  double applySeconds = 0;
  std::unique_ptr<ModelHarness> target;
  for (auto _ : state) {
    state.PauseTiming();
    target = modelOnStore();
    target->makeModel();
    state.ResumeTiming();
    restoreNow(*target, file, readSeconds, applySeconds);
  }
  reportRestore(state, *target->model, file, readSeconds, applySeconds);
  if (target->model->completedJobs().size() != static_cast<std::size_t>(largeJobCount)) {
    state.SkipWithError("the restore did not bring every job back");
  }
}

// The same file read, sorted and written again by jq.
void JqReadAndWrite(benchmark::State& state) {
  Backups& b = backups();
  const fs::path out = b.folder / "jq.json";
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
BENCHMARK(RestoreLargeBackup)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tintwell::model

BENCHMARK_MAIN();
