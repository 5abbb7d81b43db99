// The history database with a long history at each size: saving after one new job beside
// really rewriting the whole table, and loading the lists beside a bare SELECT of the same
// rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "large_history.hpp"
#include "store/database_tables.hpp"
#include "store/sqlite.hpp"
#include "store/tintwell_database.hpp"
#include "support/temporary_folder.hpp"

namespace tintwell::model {
namespace {

using bench::LargeHistory;
using store::TintwellDatabase;
using test_support::TemporaryFolder;

// A database holding the long history, stored oldest first as the application's saves leave
// it, and the list as the model keeps it.
struct History {
  TemporaryFolder folder;
  std::unique_ptr<store::TintwellDatabase> database;
  std::mt19937 random{7};
  CompletedJobList jobs;
  int next = 0;

  explicit History(int jobCount) : next(jobCount) {
    database = std::make_unique<store::TintwellDatabase>(folder.path());
    LargeHistory history = LargeHistory::make({.jobs = jobCount}, random);
    bench::storeOldestFirst(*database, history);
    jobs = std::move(history.jobs);
  }

  void addJob() { upsertCompletedJob(bench::makeHistoryJob(next++, random), jobs); }
};

bench::FixtureBySize<History> histories;

History& history(const benchmark::State& state) {
  return histories.get(static_cast<int>(state.range(0)));
}

void SaveAfterOneNewJob(benchmark::State& state) {
  History& h = history(state);
  h.database->replaceCompletedJobs(h.jobs);  // the list as loaded
  for (auto _ : state) {
    state.PauseTiming();
    h.addJob();
    state.ResumeTiming();
    h.database->replaceCompletedJobs(h.jobs);
  }
  state.counters["rows"] = static_cast<double>(h.jobs.size());
}

// The reference: what a save without a baseline does, every row deleted and inserted again in
// one transaction, on a connection of its own.
void WholeTableRewriteAfterOneNewJob(benchmark::State& state) {
  History& h = history(state);
  store::sqlite::Connection connection;
  store::sqlite::Connection::open(h.database->path(), SQLITE_OPEN_READWRITE, connection);
  sqlite3_busy_timeout(connection.handle(), 5000);
  for (auto _ : state) {
    state.PauseTiming();
    h.addJob();
    state.ResumeTiming();
    connection.execute("BEGIN IMMEDIATE;");
    connection.execute(store::tables::CompletedJobs::deleteAll);
    store::sqlite::Statement insert = connection.prepare(store::tables::CompletedJobs::insert);
    for (const CompletedJobRecord& job : h.jobs) {
      insert.reset();
      insert.clearBindings();
      store::tables::CompletedJobs::bind(insert, job);
      if (insert.step() != SQLITE_DONE) state.SkipWithError("the rewrite failed");
    }
    connection.execute("COMMIT;");
  }
  state.counters["rows"] = static_cast<double>(h.jobs.size());
}

void LoadHistory(benchmark::State& state) {
  History& h = history(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.database->loadCompletedJobs());
    benchmark::DoNotOptimize(h.database->loadAlarms());
    benchmark::DoNotOptimize(h.database->loadCartridgeChanges());
  }
}

// The same three queries on a plain connection, every column of every row fetched, nothing
// decoded.
void BareSelectOfTheSameRows(benchmark::State& state) {
  History& h = history(state);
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

}  // namespace
}  // namespace tintwell::model

int main(int argc, char** argv) {
  using namespace tintwell;
  using namespace tintwell::model;
  bench::registerBySize({{"SaveAfterOneNewJob", SaveAfterOneNewJob, 20},
                         {"WholeTableRewriteAfterOneNewJob", WholeTableRewriteAfterOneNewJob, 5},
                         {"LoadHistory", LoadHistory},
                         {"BareSelectOfTheSameRows", BareSelectOfTheSameRows}});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  histories.clear();
  return 0;
}
