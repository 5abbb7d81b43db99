// The history database with a long history: saving after one new job beside rewriting the
// whole table, and loading the lists beside a bare SELECT of the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "model/tintwell_database.hpp"

namespace tintwell::model {
namespace {

constexpr int jobCount = 100'000;
constexpr int alarmCount = 10'000;
constexpr int changeCount = 1'000;

const Instant start = instantFromUnixMicroseconds(1'700'000'000LL * 1'000'000);

CompletedJobRecord makeJob(int number, std::mt19937& random) {
  CompletedJobRecord record;
  record.taskID = "task-" + std::to_string(number);
  record.name = "Tumbler wrap " + std::to_string(number % 97);
  record.status = "FINISHED";
  record.processingMode = number % 10 == 0 ? "NOZZLE_CHECK" : "UV_PRINT";
  record.createdAt = start + std::chrono::seconds(600LL * number);
  record.finishTime = *record.createdAt + std::chrono::seconds(60 + random() % 900);
  record.processingTime = 60 + static_cast<int>(random() % 900);
  record.estimateTime = 600;
  record.pdFileNum = 1;
  // A few slots with fractional microlitres, as the printer reports them.
  for (int slot = 0; slot < 4; ++slot) {
    record.inkUsedUl[random() % 12] = static_cast<double>(random() % 100'000) / 100.0;
  }
  record.cleanInkUsedUl[random() % 12] = static_cast<double>(random() % 5'000) / 10.0;
  return record;
}

AlarmRecord makeAlarm(int number) {
  AlarmRecord record;
  record.id = "5027|Waste ink tank full|" + std::to_string(number);
  record.date = start + std::chrono::seconds(3600LL * number);
  record.code = std::to_string(5000 + number % 40);
  record.level = "warn";
  record.message = "Waste ink tank full";
  record.title = "Waste ink tank full";
  return record;
}

CartridgeChangeRecord makeChange(int number) {
  CartridgeChangeRecord record;
  record.id = "UC|SERIAL" + std::to_string(number) + "|2024-01-01";
  record.date = start + std::chrono::hours(24LL * number);
  record.displayName = "Cyan";
  record.colorKey = "UC";
  record.oldSerial = "SERIAL" + std::to_string(number - 1);
  record.newSerial = "SERIAL" + std::to_string(number);
  record.oldRemainMl = 2.5;
  record.newRemainMl = 125;
  return record;
}

// A folder of its own below the temporary folder, removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tintwell-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

struct History {
  BenchFolder folder;
  std::unique_ptr<TintwellDatabase> database;
  std::vector<CompletedJobRecord> jobs;
  int next = jobCount;
  std::mt19937 random{7};

  History() {
    database = std::make_unique<TintwellDatabase>(folder.path);
    for (int i = 0; i < jobCount; ++i) jobs.push_back(makeJob(i, random));
    sortCompletedJobs(jobs);
    std::vector<AlarmRecord> alarms;
    for (int i = 0; i < alarmCount; ++i) alarms.push_back(makeAlarm(i));
    std::vector<CartridgeChangeRecord> changes;
    for (int i = 0; i < changeCount; ++i) changes.push_back(makeChange(i));
    database->replaceCompletedJobs(jobs);
    database->replaceAlarms(alarms);
    database->replaceCartridgeChanges(changes);
  }

  void addJob() { upsertCompletedJob(makeJob(next++, random), jobs); }
};

History& history() {
  static History shared;
  return shared;
}

void SaveAfterOneNewJob(benchmark::State& state) {
  History& h = history();
  h.database->replaceCompletedJobs(h.jobs);  // the baseline is known from here on
  for (auto _ : state) {
    state.PauseTiming();
    h.addJob();
    state.ResumeTiming();
    h.database->replaceCompletedJobs(h.jobs);
  }
  state.counters["rows"] = static_cast<double>(h.jobs.size());
}

void WholeTableReplaceAfterOneNewJob(benchmark::State& state) {
  History& h = history();
  for (auto _ : state) {
    state.PauseTiming();
    h.addJob();
    h.database->forgetBaselines();
    state.ResumeTiming();
    h.database->replaceCompletedJobs(h.jobs);
  }
  state.counters["rows"] = static_cast<double>(h.jobs.size());
}

void LoadHistory(benchmark::State& state) {
  History& h = history();
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.database->loadCompletedJobs());
    benchmark::DoNotOptimize(h.database->loadAlarms());
    benchmark::DoNotOptimize(h.database->loadCartridgeChanges());
  }
}

// The same three queries on a plain connection, every column of every row fetched, nothing
// decoded.
void BareSelectOfTheSameRows(benchmark::State& state) {
  History& h = history();
  sqlite3* handle = nullptr;
  sqlite3_open_v2(h.database->path().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  const char* queries[] = {
      "SELECT task_id, name, status, processing_mode, created_at, finish_time,\n"
      "       processing_time, estimate_time, pd_file_num, ink_used_ul, clean_ink_used_ul,\n"
      "       moist_used_ul, ink_is_estimate\nFROM completed_jobs;",
      "SELECT id, date, code, level, message, title FROM alarms;",
      "SELECT id, date, kind, display_name, color_key, old_serial, new_serial, old_remain_ml, "
      "new_remain_ml\nFROM cartridge_changes;",
  };
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const char* query : queries) {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(handle, query, -1, &statement, nullptr);
      const int columns = sqlite3_column_count(statement);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
          switch (sqlite3_column_type(statement, column)) {
            case SQLITE_TEXT:
              benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
              bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
              break;
            case SQLITE_FLOAT:
              benchmark::DoNotOptimize(sqlite3_column_double(statement, column));
              break;
            case SQLITE_INTEGER:
              benchmark::DoNotOptimize(sqlite3_column_int64(statement, column));
              break;
            default:
              break;
          }
        }
      }
      sqlite3_finalize(statement);
    }
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_close_v2(handle);
}

BENCHMARK(SaveAfterOneNewJob)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(WholeTableReplaceAfterOneNewJob)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSelectOfTheSameRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tintwell::model

BENCHMARK_MAIN();
