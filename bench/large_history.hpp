// What the benchmarks share: a long made-up history (jobs, alarms, cartridge changes). The
// model around it and the temporary folders are the tests' own (model/model_harness.hpp and
// support/temporary_folder.hpp under tests/).
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/tintwell_view_model.hpp"
#include "store/settings_store.hpp"
#include "store/tintwell_database.hpp"

namespace tintwell::bench {

// The first job's creation; the history runs on from here.
inline const Instant historyStart = instantFromUnixMicroseconds(1'700'000'000LL * 1'000'000);

// Job `number` of the long history: ten minutes apart, every tenth a nozzle check, ink in four
// random slots with fractional microlitres, as the printer reports them, and, when asked for,
// cleaning ink in one more.
inline CompletedJobRecord makeHistoryJob(int number, std::mt19937& random,
                                         const std::string& idPrefix = "task-",
                                         bool withCleaningInk = true) {
  CompletedJobRecord record;
  record.taskID = idPrefix + std::to_string(number);
  record.name = "Tumbler wrap " + std::to_string(number % 97);
  record.status = "FINISHED";
  record.processingMode = number % 10 == 0 ? "NOZZLE_CHECK" : "UV_PRINT";
  record.createdAt = historyStart + std::chrono::seconds(600LL * number);
  record.finishTime = *record.createdAt + std::chrono::seconds(60 + random() % 900);
  record.processingTime = 60 + static_cast<int>(random() % 900);
  record.estimateTime = 600;
  record.pdFileNum = 1;
  for (int slot = 0; slot < 4; ++slot) {
    record.inkUsedUl[random() % 12] = static_cast<double>(random() % 100'000) / 100.0;
  }
  if (withCleaningInk) {
    record.cleanInkUsedUl[random() % 12] = static_cast<double>(random() % 5'000) / 10.0;
  }
  return record;
}

// Alarm `number`: an hour apart, forty codes in turn.
inline AlarmRecord makeHistoryAlarm(int number) {
  AlarmRecord record;
  record.id = "5027|Waste ink tank full|" + std::to_string(number);
  record.date = historyStart + std::chrono::seconds(3600LL * number);
  record.code = std::to_string(5000 + number % 40);
  record.level = "warn";
  record.message = "Waste ink tank full";
  record.title = "Waste ink tank full";
  return record;
}

// Cartridge change `number`: a day apart, each new cyan cartridge replacing the one before.
inline CartridgeChangeRecord makeHistoryChange(int number) {
  CartridgeChangeRecord record;
  record.id = "UC|SERIAL" + std::to_string(number) + "|2024-01-01";
  record.date = historyStart + std::chrono::hours(24LL * number);
  record.displayName = "Cyan";
  record.colorKey = "UC";
  record.oldSerial = "SERIAL" + std::to_string(number - 1);
  record.newSerial = "SERIAL" + std::to_string(number);
  record.oldRemainMl = 2.5;
  record.newRemainMl = 125;
  return record;
}

struct HistorySize {
  int jobs = 100'000;
  int alarms = 10'000;
  int changes = 1'000;
  bool cleaningInk = true;
};

// The whole history, jobs sorted as the model keeps them; `random` goes on from where the
// last job left it, for jobs added later.
struct LargeHistory {
  CompletedJobList jobs;
  std::vector<AlarmRecord> alarms;
  std::vector<CartridgeChangeRecord> changes;

  static LargeHistory make(const HistorySize& size, std::mt19937& random) {
    LargeHistory history;
    for (int i = 0; i < size.jobs; ++i) {
      history.jobs.push_back(makeHistoryJob(i, random, "task-", size.cleaningInk));
    }
    sortCompletedJobs(history.jobs);
    for (int i = 0; i < size.alarms; ++i) history.alarms.push_back(makeHistoryAlarm(i));
    for (int i = 0; i < size.changes; ++i) history.changes.push_back(makeHistoryChange(i));
    return history;
  }
};

// The job counts every size-dependent benchmark runs at: a year or two of printing, a heavy
// user's years, and three times that.
inline constexpr int historySizes[] = {10'000, 100'000, 300'000};

// Writes the history as the application's own saves leave it: jobs oldest first (each save
// of a finished job appends its row), then the alarms and the changes.
inline void storeOldestFirst(store::TintwellDatabase& database, const LargeHistory& history) {
  CompletedJobList oldestFirst(history.jobs.rbegin(), history.jobs.rend());
  database.replaceCompletedJobs(oldestFirst);
  database.replaceAlarms(history.alarms);
  database.replaceCartridgeChanges(history.changes);
}

inline void storeOldestFirst(store::SettingsStore& store, const LargeHistory& history) {
  storeOldestFirst(store.database(), history);
}

// The resident memory of this process now, in megabytes.
inline double residentMegabytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// One fixture for the history size in use, built on first use and dropped when another size
// is asked for, so that only one long history is held at a time. main() clears it while what
// the fixture needs (a QApplication) still exists.
template <class Fixture>
class FixtureBySize {
 public:
  Fixture& get(int jobs) {
    if (!fixture_ || jobs_ != jobs) {
      fixture_.reset();
      fixture_ = std::make_unique<Fixture>(jobs);
      jobs_ = jobs;
    }
    return *fixture_;
  }
  void clear() { fixture_.reset(); }

 private:
  std::unique_ptr<Fixture> fixture_;
  int jobs_ = 0;
};

// A benchmark run once per history size; no iteration count lets the library choose.
struct SizedBenchmark {
  std::string name;
  std::function<void(benchmark::State&)> run;
  int iterations = 0;
};

// Registers each benchmark once per history size, the sizes outermost, so that a fixture is
// built once per size. The job count is the benchmark's argument.
inline void registerBySize(const std::vector<SizedBenchmark>& benches,
                           benchmark::TimeUnit unit = benchmark::kMillisecond) {
  for (const int jobs : historySizes) {
    for (const SizedBenchmark& bench : benches) {
      auto* registered = benchmark::RegisterBenchmark(bench.name.c_str(), bench.run);
      registered->Arg(jobs)->Unit(unit);
      if (bench.iterations > 0) registered->Iterations(bench.iterations);
    }
  }
}

}  // namespace tintwell::bench
