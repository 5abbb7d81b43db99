// Cutting envelopes out of a receive buffer: a run of valid envelopes, and pure noise.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "link/message_envelope.hpp"

namespace {

void BM_DecodeEnvelopes(benchmark::State& state) {
  const std::vector<std::uint8_t> payload(static_cast<std::size_t>(state.range(0)), '7');
  std::vector<std::uint8_t> buffer;
  // Whole envelopes are appended until the buffer holds at least 256 KiB, so it ends on an
  // envelope boundary and can run past that size; the rate below counts the real size.
  while (buffer.size() < 256 * 1024) {
    const auto envelope = tintwell::encodeEnvelope(payload, 4, true);
    buffer.insert(buffer.end(), envelope.begin(), envelope.end());
  }
  for (auto _ : state) benchmark::DoNotOptimize(tintwell::decodeEnvelopes(buffer));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_DecodeEnvelopes)->Arg(64)->Arg(2048)->Arg(65536);

void BM_DecodeNoise(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(1024 * 1024);
  std::uint32_t x = 1;
  for (auto& b : buffer) {
    // Unsigned arithmetic wraps at 32 bits, and the fixed start gives the same noise in each run.
    // The top byte is taken because the low bits of such a generator repeat soon: first 1015568748
    // >> 24 = 60.
    x = x * 1664525 + 1013904223;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  for (auto _ : state) benchmark::DoNotOptimize(tintwell::decodeEnvelopes(buffer));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_DecodeNoise);

}  // namespace

BENCHMARK_MAIN();
