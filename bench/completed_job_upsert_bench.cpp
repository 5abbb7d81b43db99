// Merging n completed jobs into a history of n: the indexed batch upsert should grow like
// n log n. Half of the incoming records are new, half update stored ones; a tenth of both
// are nozzle checks, so coalescing is exercised too.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "history/completed_job_record.hpp"

namespace tintwell {
namespace {

CompletedJobRecord makeJob(std::int64_t number, bool nozzleCheck, std::mt19937& random) {
  CompletedJobRecord record;
  record.taskID = (nozzleCheck ? "nozzle-check-" : "task-") + std::to_string(number);
  record.name = "Job " + std::to_string(number % 97);
  record.status = "FINISHED";
  if (nozzleCheck) record.processingMode = "NOZZLE_CHECK";
  const Instant start = instantFromUnixMicroseconds((1'700'000'000 + number * 600) * 1'000'000);
  record.createdAt = start;
  record.finishTime = start + std::chrono::seconds(60 + random() % 300);
  record.processingTime = 60;
  record.inkUsedUl[random() % 12] = static_cast<double>(random() % 1000);
  return record;
}

struct Workload {
  CompletedJobList history;
  std::vector<CompletedJobRecord> incoming;
};

Workload makeWorkload(std::int64_t n) {
  std::mt19937 random(1);
  CompletedJobList history;
  for (std::int64_t i = 0; i < n; ++i) history.push_back(makeJob(2 * i, i % 10 == 0, random));
  sortCompletedJobs(history);
  std::vector<CompletedJobRecord> incoming;
  for (std::int64_t i = 0; i < n; ++i) {
    // Even numbers are stored jobs (merged), odd ones new.
    incoming.push_back(makeJob(i % 2 == 0 ? i : 2 * i + 1, i % 10 == 1, random));
  }
  return {std::move(history), std::move(incoming)};
}

void MergeJobsIntoHistory(benchmark::State& state) {
  const auto n = static_cast<std::int64_t>(state.range(0));
  const Workload work = makeWorkload(n);
  for (auto _ : state) {
    state.PauseTiming();
    CompletedJobList list = work.history;
    state.ResumeTiming();
    benchmark::DoNotOptimize(upsertCompletedJobs(work.incoming, list));
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(n);
}

// For comparison: one upsert after another, each re-sorting the list.
void UpsertJobsOneByOne(benchmark::State& state) {
  const auto n = static_cast<std::int64_t>(state.range(0));
  const Workload work = makeWorkload(n);
  for (auto _ : state) {
    state.PauseTiming();
    CompletedJobList list = work.history;
    state.ResumeTiming();
    for (const auto& record : work.incoming)
      benchmark::DoNotOptimize(upsertCompletedJob(record, list));
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(n);
}

BENCHMARK(MergeJobsIntoHistory)->RangeMultiplier(2)->Range(1 << 10, 1 << 15)->Complexity();
BENCHMARK(UpsertJobsOneByOne)->RangeMultiplier(2)->Range(1 << 9, 1 << 11)->Complexity();

}  // namespace
}  // namespace tintwell

BENCHMARK_MAIN();
