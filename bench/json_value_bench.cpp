// Parsing and writing printer-sized JSON documents; nlohmann's own tree as a yardstick.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/json_value.hpp"

namespace {

// About 2 KiB, shaped like a status report: nested objects, arrays of small objects, numbers.
std::string statusDocument() {
  std::string text =
      R"({"type":"response","code":0,"msg":"ok","transactionId":4711,"data":{"status":"idle",)"
      R"("doors":{"front":0,"lid":1},"climate":{"temperature":24.5,"humidity":41.25},"inks":[)";
  // Tanks alternate between the two routes, and std::to_string writes the level with six decimals:
  // tank 11 gets route 1, serial SN00001011 and remain 401.500000.
  for (int i = 0; i < 12; ++i) {
    if (i > 0) text += ',';
    text += R"({"route":)" + std::to_string(i % 2) + R"(,"tank_id":)" + std::to_string(i) +
            R"(,"code":"UV-C","serial":"SN0000)" + std::to_string(1000 + i) + R"(","remain":)" +
            std::to_string(412.5 - i) + R"(,"capacity":500,"sealed":false})";
  }
  text += R"(],"heads":[{"temp":38.2,"state":2},{"temp":37.9,"state":2}],"alarms":[]}})";
  return text;
}

void BM_ParseStatus(benchmark::State& state) {
  // The text is built before the loop, so only the parsing is timed.
  const std::string text = statusDocument();
  for (auto _ : state) benchmark::DoNotOptimize(tintwell::JSONValue::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseStatus);

void BM_ParseStatusNlohmannTree(benchmark::State& state) {
  // The same document as in BM_ParseStatus, so that the two byte rates can be set side by side.
  const std::string text = statusDocument();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseStatusNlohmannTree);

void BM_WriteStatus(benchmark::State& state) {
  // Parsed once, outside the timed loop, so the figure covers jsonText() alone. No byte count is
  // set here, so the result is a time without a rate.
  const auto value = tintwell::JSONValue::parse(statusDocument());
  for (auto _ : state) benchmark::DoNotOptimize(value.jsonText());
}
BENCHMARK(BM_WriteStatus);

}  // namespace

BENCHMARK_MAIN();
