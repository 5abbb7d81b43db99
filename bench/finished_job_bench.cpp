// One finished job through the application model on a long history stored oldest first: the
// merge into the job list and the save of the table, on the main thread. Once on a model that
// has already saved, once within the task list that reports it, and once as the first job
// after start, with the memory it took.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "large_history.hpp"
#include "model/model_harness.hpp"

namespace tintwell::model {
namespace {

using test_support::ModelHarness;

struct Fixture {
  explicit Fixture(int jobs) : next(jobs) {
    harness.backend.decide(true);
    harness.store->saveHost("10.0.0.2");
    bench::storeOldestFirst(*harness.store, bench::LargeHistory::make({.jobs = jobs}, random));
    harness.clock.time = bench::historyStart + std::chrono::seconds(600LL * jobs + 3600);
    harness.startModel();
  }

  // The next print job, newer than every job so far, as the printer reports one that just
  // ended; or the next nozzle check.
  CompletedJobRecord nextJob() {
    if (next % 10 == 0) ++next;
    return bench::makeHistoryJob(next++, random);
  }
  CompletedJobRecord nextNozzleCheck() {
    next += 10 - next % 10;
    return bench::makeHistoryJob(next++, random);
  }

  // A new process on the same folder: the database learns the tables again.
  TintwellViewModel& restart() {
    harness.model.reset();
    harness.store->database().forgetBaselines();
    return harness.startModel();
  }

  ModelHarness harness;
  std::mt19937 random{11};
  int next = 0;
};

bench::FixtureBySize<Fixture> fixtures;

Fixture& fixture(const benchmark::State& state) {
  return fixtures.get(static_cast<int>(state.range(0)));
}

void OneFinishedJob(benchmark::State& state) {
  Fixture& f = fixture(state);
  TintwellViewModel& model = *f.harness.model;
  model.mergeCompletedJobs({f.nextJob()});  // the first after start is measured below
  for (auto _ : state) {
    state.PauseTiming();
    const CompletedJobRecord job = f.nextJob();
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.mergeCompletedJobs({job}));
  }
  state.counters["jobs"] = static_cast<double>(model.completedJobs().size());
}

// A poll of the printer's task list just after a job ended: its history list reports the jobs
// that ended lately again, all stored already, with the new one.
void TaskListPoll(benchmark::State& state) {
  Fixture& f = fixture(state);
  TintwellViewModel& model = *f.harness.model;
  constexpr std::size_t reported = 20;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CompletedJobRecord> tasks = {f.nextJob()};
    const auto& jobs = model.completedJobs();
    tasks.insert(tasks.end(), jobs.begin(),
                 jobs.begin() + static_cast<std::ptrdiff_t>(std::min(reported, jobs.size())));
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.mergeCompletedJobs(tasks));
  }
  state.counters["jobs"] = static_cast<double>(model.completedJobs().size());
}

// A nozzle check apart from every stored one: the merge looks for stored checks it may join.
void OneNozzleCheck(benchmark::State& state) {
  Fixture& f = fixture(state);
  TintwellViewModel& model = *f.harness.model;
  for (auto _ : state) {
    state.PauseTiming();
    const CompletedJobRecord check = f.nextNozzleCheck();
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.mergeCompletedJobs({check}));
  }
}

// The next pass of a nozzle check, 3 s after the last: it joins the record the passes so far
// made, which leaves the list, and the joined record takes its place.
void NozzleCheckPass(benchmark::State& state) {
  Fixture& f = fixture(state);
  TintwellViewModel& model = *f.harness.model;
  CompletedJobRecord pass = f.nextNozzleCheck();
  model.mergeCompletedJobs({pass});
  const std::string check = pass.taskID;
  int passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pass.taskID = "pass-" + std::to_string(++passes) + "-of-" + check;
    pass.createdAt = *pass.finishTime + std::chrono::seconds(3);
    pass.finishTime = *pass.createdAt + std::chrono::seconds(40);
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.mergeCompletedJobs({pass}));
  }
  state.counters["jobs"] = static_cast<double>(model.completedJobs().size());
}

void FirstFinishedJobAfterStart(benchmark::State& state) {
  Fixture& f = fixture(state);
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TintwellViewModel& model = f.restart();
    const CompletedJobRecord job = f.nextJob();
    const double before = bench::residentMegabytes();
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.mergeCompletedJobs({job}));
    state.PauseTiming();
    growth = std::max(growth, bench::residentMegabytes() - before);
    state.ResumeTiming();
  }
  state.counters["rss_growth_mb"] = growth;
}

}  // namespace
}  // namespace tintwell::model

int main(int argc, char** argv) {
  using namespace tintwell;
  using namespace tintwell::model;
  bench::registerBySize({{"OneFinishedJob", OneFinishedJob, 30},
                         {"TaskListPoll", TaskListPoll, 30},
                         {"OneNozzleCheck", OneNozzleCheck, 5},
                         {"NozzleCheckPass", NozzleCheckPass, 5},
                         {"FirstFinishedJobAfterStart", FirstFinishedJobAfterStart, 3}});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fixtures.clear();
  return 0;
}
