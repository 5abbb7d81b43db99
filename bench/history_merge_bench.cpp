// Merging large batches into the alarm, change and counter-sample histories: the cost should
// grow with n log n, not n squared.
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>

#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/maintenance_counter_sample.hpp"

namespace tintwell {
namespace {

// A fixed moment, so that the records have the same dates on every run.
const Instant start = Instant(std::chrono::seconds(1'700'000'000));

std::vector<AlarmRecord> alarms(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> code(5000, 5199);
  std::vector<AlarmRecord> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(AlarmRecord::make(start + std::chrono::milliseconds(1500 * i),
                                    std::to_string(code(rng)), "error", "message"));
  }
  return out;
}

// n stored alarms, then n incoming: half of them repeats of stored ones a second later (they
// merge), half new.
void BM_UpsertAlarms(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  // Made by a lambda called on the spot, so that the sorted list can be const: every iteration
  // starts from a copy of it.
  const auto stored = [&] {
    auto list = alarms(n, 1);
    sortAlarms(list);
    return list;
  }();
  auto incoming = alarms(n, 2);
  for (std::size_t i = 0; i < n; i += 2) {
    // Copies the alarm at this place in the sorted list. With the changed id it cannot be
    // recognised by id alone, so the merge has to go by the other fields.
    incoming[i] = stored[i];
    incoming[i].date += std::chrono::seconds(1);
    incoming[i].id += "-again";
  }
  for (auto _ : state) {
    state.PauseTiming();
    // The upsert changes the list, so each iteration needs a fresh one; the copying is kept out of
    // the time.
    auto list = stored;
    state.ResumeTiming();
    benchmark::DoNotOptimize(upsertAlarms(incoming, list));
  }
  state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_UpsertAlarms)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_UpsertCartridgeChanges(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  // `i` sets only the date, one minute per record, and `serial` only the serial number; the id is
  // made from both together with the colour.
  auto make = [](std::size_t i, std::size_t serial) {
    CartridgeChangeRecord r;
    r.date = start + std::chrono::minutes(i);
    r.colorKey = "UC";
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, serial).ptr;
    // to_chars writes no closing zero, so `end` marks where the digits stop: serial 42 gives
    // "S42". 24 characters are enough for any 64-bit number.
    r.newSerial.assign(1, 'S').append(digits, end);
    r.id = cartridgeChangeId(r.colorKey, r.newSerial, r.date);
    return r;
  };
  std::vector<CartridgeChangeRecord> stored, incoming;
  for (std::size_t i = 0; i < n; ++i) stored.push_back(make(i, i));
  sortCartridgeChanges(stored);
  // Odd records repeat the stored date and serial, and so the id; even ones get a serial no stored
  // record has. With n = 1000, record 3 is S3 again and record 4 is S1004.
  for (std::size_t i = 0; i < n; ++i) incoming.push_back(make(i, i % 2 ? i : n + i));
  for (auto _ : state) {
    state.PauseTiming();
    auto list = stored;
    state.ResumeTiming();
    benchmark::DoNotOptimize(upsertCartridgeChanges(incoming, list));
  }
  state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_UpsertCartridgeChanges)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// n incoming readings into a full history of 4000: a reading every 5 minutes, counters
// growing every third reading (so some collapse, most append), some 2 s from an older one.
void BM_MergeCounterSamples(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<MaintenanceCounterSample> stored;
  // Filled right up to the limit, so that new readings arrive at a history with no room left.
  for (std::size_t i = 0; i < kMaxCounterSamples; ++i) {
    MaintenanceCounterSample s;
    s.date = start + std::chrono::minutes(5 * i);
    s.head1StandardCleanCount = static_cast<std::int64_t>(i);
    stored.push_back(s);
  }
  std::vector<MaintenanceCounterSample> incoming;
  // One step of 5 minutes after the last stored reading, so the ordinary incoming ones all lie
  // beyond the stored history.
  const Instant later = start + std::chrono::minutes(5 * kMaxCounterSamples);
  for (std::size_t i = 0; i < n; ++i) {
    MaintenanceCounterSample s;
    // Every tenth reading falls inside the stored history: i = 19 lands 95 minutes and 2 seconds
    // after `start`, just behind stored reading 19. The remainder keeps large i within the stored
    // range, so 4009 gets the same date as 9.
    s.date = i % 10 == 9 ? start + std::chrono::minutes(5 * (i % kMaxCounterSamples)) +
                               std::chrono::seconds(2)
                         : later + std::chrono::minutes(5 * i);
    // Whole division gives three readings in a row the same count: i = 3, 4 and 5 all give 1.
    s.head1StandardCleanCount = static_cast<std::int64_t>(i / 3);
    s.inkRemainMl = 100.0;
    incoming.push_back(s);
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto list = stored;
    state.ResumeTiming();
    benchmark::DoNotOptimize(mergeCounterSamples(incoming, list));
  }
  state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_MergeCounterSamples)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace tintwell

BENCHMARK_MAIN();
