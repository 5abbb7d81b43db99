// The history database with a long history: saving after one new job beside rewriting the
// whole table, and loading the lists beside a bare SELECT of the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "large_history.hpp"
#include "store/tintwell_database.hpp"
#include "support/temporary_folder.hpp"

namespace tintwell::model {
namespace {

using bench::LargeHistory;
using store::TintwellDatabase;
using test_support::TemporaryFolder;

constexpr int jobCount = 100'000;

struct History {
  TemporaryFolder folder;
  std::unique_ptr<TintwellDatabase> database;
  std::mt19937 random{7};
  std::vector<CompletedJobRecord> jobs;
  int next = jobCount;

  History() {
    database = std::make_unique<TintwellDatabase>(folder.path());
    LargeHistory history =
        LargeHistory::make({.jobs = jobCount, .alarms = 10'000, .changes = 1'000}, random);
    jobs = std::move(history.jobs);
    database->replaceCompletedJobs(jobs);
    database->replaceAlarms(history.alarms);
    database->replaceCartridgeChanges(history.changes);
  }

  void addJob() { upsertCompletedJob(bench::makeHistoryJob(next++, random), jobs); }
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
