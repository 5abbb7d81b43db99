// Cost of folding printer answers into the snapshot: one full poll round with the usual
// answers, and a task list with a long history.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json_value.hpp"
#include "printer/printer_state_machine.hpp"

namespace {

using tintwell::Instant;
using tintwell::JSONValue;
using tintwell::PrinterStateMachine;

JSONValue parse(const std::string& text) {
  return JSONValue::parse(text);
}

// Builds the array as text, to be spliced into the larger document that BM_FullPollRound parses.
// The road goes into each serial, so the two roads share none: road 2, slot 3 gives O1INK2UC0003.
std::string cartridges(int road) {
  std::string list = "[";
  for (int slot = 1; slot <= 6; ++slot) {
    if (slot > 1) list += ',';
    list += R"({"serial":"O1INK)" + std::to_string(road) + "UC000" + std::to_string(slot) +
            R"(","exist":true,"remain_ml":62.5,"full_ml":125,"level":0})";
  }
  return list + "]";
}

void BM_FullPollRound(benchmark::State& state) {
  // All answers are parsed here, before the loop, so a round measures applying them to the state
  // and not reading the JSON.
  const JSONValue doors = parse(
      R"({"doors":[{"type":1,"status":false},{"type":2,"status":false}],"lid":false,"filter":true})");
  const JSONValue inkTanks =
      parse(R"({"inkRoad1":)" + cartridges(1) + R"(,"inkRoad2":)" + cartridges(2) + "}");
  const JSONValue fluids = parse(
      R"({"moisturizing":[{"exist":true,"remain_ml":80,"full_ml":125,"serial":"M1"}],"waste":{"exist":true,"level":1}})");
  const JSONValue climate = parse(R"({"temp":24.25,"humity":55.55})");
  const JSONValue heads = parse(
      R"({"printer_head_param":[{"ink_road":1,"temp":39.9,"work_state":1},{"ink_road":2,"temp":41.3}]})");
  const JSONValue tasks = parse(
      R"({"print_tasks":[{"id":"B","name":"Cup","status":"PRINTING","currentPrintPass":3,"totalPrintPass":8,"processingTime":120,"estimateTime":600}],"history_tasks":[],"deviceHisTasks":[]})");
  // The counters are handed over as one string value that holds JSON text, not as a parsed object,
  // so whatever applyCounters does to unpack that text is part of each round.
  const JSONValue counters = JSONValue::string(
      R"({"processTotalTime":3600,"standbyTime":"1.5","processCount":10,"head1StandardCleanCount":3,"inkPadCleanedAt":1700000000})");
  const JSONValue info =
      parse(R"({"deviceName":"O1","sn":"SN123","firmware":{"version":"1.2.3"}})");
  const JSONValue mac = parse(R"({"mac_addr":"aa:bb:cc:dd:ee:ff"})");
  // One machine serves all iterations, with the same answers and the same `now`. From the second
  // round on, the answers therefore repeat what has been applied before.
  PrinterStateMachine machine;
  Instant now = tintwell::instantFromUnixMicroseconds(1'700'000'000'000'000);
  for (auto _ : state) {
    machine.applyDoors(doors, now);
    machine.applyInkTanks(inkTanks, true, now);
    machine.applyFluidTanks(fluids, true, now);
    machine.applyTempHumidity(climate, now);
    machine.applyHeadParams(heads, true, now);
    benchmark::DoNotOptimize(machine.applyTaskLists(tasks, now));
    machine.applyCounters(counters, now);
    machine.applyDeviceInfo(info, now);
    machine.applyMacAddress(mac, now);
    tintwell::PrinterSnapshot copy =
        machine.snapshot();  // what the session hands out after a round
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_FullPollRound);

void BM_TaskListWithHistory(benchmark::State& state) {
  std::string history = "[";
  for (int i = 0; i < state.range(0); ++i) {
    if (i > 0) history += ',';
    // Each task is one millisecond newer than the one before: task 1 has the id T1 and updatedAt
    // 1700000000001.
    history += R"({"id":"T)" + std::to_string(i) + R"(","name":"Job )" + std::to_string(i) +
               R"(","status":"FINISHED","updatedAt":)" + std::to_string(1700000000000 + i) +
               R"(,"processingTime":60,"inkUsedUl":[1,2,3,4,5,6,7,8,9,10,11,12]})";
  }
  const JSONValue tasks = parse(R"({"print_tasks":[],"history_tasks":)" + history + "]}");
  // The machine outlives the loop here too, so only the first iteration meets these tasks for the
  // first time.
  PrinterStateMachine machine;
  const Instant now = tintwell::instantFromUnixMicroseconds(1'700'000'000'000'000);
  for (auto _ : state) benchmark::DoNotOptimize(machine.applyTaskLists(tasks, now));
  // Counted in tasks, not calls, so the rates for 100 and 1000 tasks compare directly: equal rates
  // mean that the cost per task does not grow with the list.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TaskListWithHistory)->Arg(100)->Arg(1000);

}  // namespace
BENCHMARK_MAIN();
