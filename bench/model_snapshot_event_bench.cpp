// One snapshot event through the application model with a long history (100,000 jobs, 10,000
// alarms, 1,000 cartridge changes, a full list of counter samples): change detection, the
// maintenance counters and their sample, the supply alerts, the job names and whatever is
// saved. Once for a snapshot that only moves the counters on, once for one that also raises
// an alarm, which is recorded and stored.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "large_history.hpp"
#include "model/model_harness.hpp"

namespace tintwell::model {
namespace {

using store::SettingsStore;
using test_support::ModelHarness;

constexpr int jobCount = 100'000;
constexpr int alarmCount = 10'000;
constexpr int changeCount = 1'000;
constexpr int sampleCount = 4'000;

const Instant start = bench::historyStart;

CompletedJobRecord makeJob(int number) {
  CompletedJobRecord record;
  record.taskID = "task-" + std::to_string(number);
  record.name = "Tumbler wrap " + std::to_string(number % 97);
  record.status = "FINISHED";
  record.processingMode = "UV_PRINT";
  record.createdAt = start + std::chrono::seconds(600LL * number);
  record.finishTime = *record.createdAt + std::chrono::seconds(300);
  record.inkUsedUl[number % 12] = 1234.5;
  return record;
}

AlarmRecord makeAlarm(int number) {
  return AlarmRecord::make(start + std::chrono::seconds(3600LL * number),
                           std::to_string(5000 + number % 40), "warn", "Waste ink tank full",
                           "Waste ink tank full");
}

CartridgeChangeRecord makeChange(int number) {
  CartridgeChangeRecord record;
  record.id = "UC|SERIAL" + std::to_string(number) + "|2024-01-01";
  record.date = start + std::chrono::hours(24LL * number);
  record.displayName = "Cyan";
  record.colorKey = "UC";
  record.oldSerial = "SERIAL" + std::to_string(number - 1);
  record.newSerial = "SERIAL" + std::to_string(number);
  return record;
}

// A model that has seen its printer, with the long history stored and loaded.
struct Fixture {
  Fixture() {
    harness.backend.decide(true);
    harness.clock.time = start + std::chrono::hours(24 * 365 * 3);
    CompletedJobList jobs;
    for (int i = 0; i < jobCount; ++i) jobs.push_back(makeJob(i));
    sortCompletedJobs(jobs);
    store.database().replaceCompletedJobs(jobs);
    std::vector<AlarmRecord> alarms;
    for (int i = 0; i < alarmCount; ++i) alarms.push_back(makeAlarm(i));
    sortAlarms(alarms);
    store.database().replaceAlarms(alarms);
    std::vector<CartridgeChangeRecord> changes;
    for (int i = 0; i < changeCount; ++i) changes.push_back(makeChange(i));
    store.saveCartridgeChanges(changes);
    std::vector<MaintenanceCounterSample> samples;
    for (int i = 0; i < sampleCount; ++i) {
      MaintenanceCounterSample sample;
      sample.date = clock.time - std::chrono::hours(sampleCount - i);
      sample.head1StandardCleanCount = i;
      samples.push_back(sample);
    }
    store.saveMaintenanceCounterSamples(samples);
    store.saveCartridgeInventoryOnHand({{"UV-C", 1}, {"UV-M", 5}});
    store.saveHost("10.0.0.2");

    model = &harness.startModel();
    feed(nextSnapshot({}, true));
    feed(nextSnapshot({}));
  }

  // Five seconds on; a new counter reading when asked for, else the last one again, as the
  // printer's counters are read every five minutes and its snapshots come every five seconds.
  PrinterSnapshot nextSnapshot(std::vector<PrinterAlarm> alarms, bool newCounters = false) {
    ++step;
    clock.time += std::chrono::seconds(5);
    if (newCounters) {
      ++reading;
      observation.values.head1StandardCleanCount = sampleCount + reading;
      observation.observedAt = clock.time;
    }
    PrinterSnapshot s;
    s.link = LinkPhase::reachable;
    s.reachable = true;
    s.deviceName = "O1";
    s.lastSuccessfulCheck = clock.time;
    s.wasteTankPresent = true;
    for (int slot = 1; slot <= 6; ++slot) {
      Cartridge c;
      c.road = 1;
      c.slot = slot;
      c.serial = "ABCDEFU" + std::string(1, static_cast<char>('A' + slot)) + "0001";
      c.name = "Cyan";
      c.exists = true;
      c.remainMl = 100.0 - static_cast<double>(reading % 50);
      s.cartridges.push_back(c);
    }
    s.alarms = std::move(alarms);
    s.jobNames = {{"task-99990", "Tumbler wrap 7"}, {"task-99999", "Mug"}};
    s.maintenanceObservation = observation;
    return s;
  }

  void feed(PrinterSnapshot s) { harness.receive(std::move(s)); }

  ModelHarness harness;
  store::SettingsStore& store = *harness.store;
  test_support::ManualClock& clock = harness.clock;
  TintwellViewModel* model = nullptr;
  int step = 0;
  int reading = 0;
  MaintenanceObservation observation;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The usual snapshot: new time stamps, the counters as read before.
void SnapshotOfAnIdlePrinter(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    PrinterSnapshot s = f.nextSnapshot({});
    state.ResumeTiming();
    f.feed(std::move(s));
  }
}

// A new counter reading (and ink level): a new sample, and the whole list of them stored.
void SnapshotWithNewCounters(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    PrinterSnapshot s = f.nextSnapshot({}, true);
    state.ResumeTiming();
    f.feed(std::move(s));
  }
}

// Every other snapshot raises the alarm that the one before cleared.
void SnapshotRaisingAnAlarm(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.feed(f.nextSnapshot({}));
    PrinterSnapshot s = f.nextSnapshot({{"5030", "error", "Platform stuck"}});
    state.ResumeTiming();
    f.feed(std::move(s));
  }
  state.counters["alarms"] = static_cast<double>(f.model->alarmHistory().size());
}

BENCHMARK(SnapshotOfAnIdlePrinter)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(SnapshotWithNewCounters)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(SnapshotRaisingAnAlarm)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace tintwell::model

BENCHMARK_MAIN();
