// Reading a gzip of a 100 MB Studio-like log, whole and in the import's pieces, beside
// `gzip -dc` of the same file in the same run. The data is made here, in a temporary folder that is
// removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_command.hpp"
#include "studio_import/gzip_reader.hpp"

namespace {

namespace fs = std::filesystem;
using tintwell::bench::runQuietly;

// Built once by data() and shared by all three benchmarks. The compressed bytes are also held in
// memory, so the two in-process readers touch no file while timed, whereas gzip reads `gz` from
// disk. `textSize` is the uncompressed length that results are checked against.
struct Data {
  fs::path dir;
  fs::path gz;
  std::vector<std::uint8_t> bytes;
  std::size_t textSize = 0;
};

// Best times in seconds, kept for the summary that main() prints. 1e9 means the benchmark has not
// run.
double gBestGunzip = 1e9;
double gBestInPieces = 1e9;
double gBestGzipDc = 1e9;

// Fills with zeros on the left, and never shortens: 7 at width 2 gives "07", 1000 at width 3 stays
// "1000".
std::string padded(long value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Writes whole lines until `size` is reached, so the text usually ends a little beyond it; callers
// must take the length from the result. The fixed starting number gives the same text on every run
// of one build.
std::string studioLikeLog(std::size_t size) {
  static const char* const kLevels[] = {"info", "info", "info", "debug", "warn", "error"};
  static const char* const kModules[] = {"device", "socket", "task", "render", "ink"};
  std::string text;
  // The spare room holds the last line, which may cross `size`, without moving the whole text to a
  // larger buffer.
  text.reserve(size + 512);
  std::uint64_t x = 88172645463325252ULL;
  const auto next = [&] {
    // A xorshift step. The state must never be zero, since zero would only ever give zero again.
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  long ms = 0;
  while (text.size() < size) {
    // Time moves on by 0 to 899 ms a line and never back. For example, ms = 90,061,005 gives s =
    // 90,061 and the stamp "2024-05-02 01:01:01.005". The remainder by 28 keeps the day between 1
    // and 28.
    ms += static_cast<long>(next() % 900);
    const long s = ms / 1000;
    text += "[2024-05-" + padded(1 + s / 86400 % 28, 2) + " " + padded(s / 3600 % 24, 2) + ":" +
            padded(s / 60 % 60, 2) + ":" + padded(s % 60, 2) + "." + padded(ms % 1000, 3) + "] [" +
            kLevels[next() % 6] + "] [" + kModules[next() % 5] + "] ";
    switch (next() % 4) {
      case 0:
        text += "DT002 status {\"id\":" + std::to_string(next() % 100000) +
                ",\"state\":\"PROCESSING\",\"progress\":" + std::to_string(next() % 100) + "." +
                std::to_string(next() % 10) + ",\"inkRoad1\":[{\"serial\":\"" +
                std::to_string(next()) + "\",\"remain_ml\":" + std::to_string(next() % 500) +
                "}]}\n";
        break;
      case 1:
        text += "syncToCommonTasks taskId: '" + std::to_string(next() % 1000000) +
                "', printTime: " + std::to_string(next() % 7200) + "\n";
        break;
      case 2:
        text += "heartbeat ok, latency " + std::to_string(next() % 80) + " ms\n";
        break;
      default:
        text += "computeInkVolume Ink_C " + std::to_string(next() % 3000000) + " Ink_M " +
                std::to_string(next() % 3000000) + " Ink_W " + std::to_string(next() % 9000000) +
                "\n";
    }
  }
  return text;
}

Data& data() {
  static Data d = [] {
    Data made;
    std::string pattern = (fs::temp_directory_path() / "gzip-bench-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the folder's name can be taken from
    // `pattern` only after this call.
    if (!::mkdtemp(pattern.data())) std::abort();
    made.dir = pattern;
    const std::string text = studioLikeLog(100'000'000);
    made.textSize = text.size();
    // The stream is a temporary, closed at the end of the statement, so the whole log is written
    // out before gzip reads it.
    std::ofstream(made.dir / "main.log", std::ios::binary) << text;
    made.gz = made.dir / "main.log.gz";
    std::ofstream(made.gz).close();
    if (runQuietly({"gzip", "-c", (made.dir / "main.log").string()}, made.gz.string()) != 0)
      std::abort();
    std::ifstream in(made.gz, std::ios::binary);
    made.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return made;
  }();
  return d;
}

void BM_Gunzip(benchmark::State& state) {
  const Data& d = data();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto text = tintwell::gunzip(d.bytes);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Checked after `seconds` is taken, so the check stays out of the best time. Only the length
    // is compared, not the content.
    if (!text || text->size() != d.textSize) state.SkipWithError("gunzip gave the wrong text");
    gBestGunzip = std::min(gBestGunzip, seconds);
    benchmark::DoNotOptimize(text);
  }
  // Counts uncompressed bytes, as the other two benchmarks do, so that their rates can be
  // compared.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.textSize));
  state.counters["gz_MB"] = static_cast<double>(d.bytes.size()) / 1e6;
}
BENCHMARK(BM_Gunzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// In pieces of the size the import uses, each only counted, as a parser would take them.
void BM_GunzipInPieces(benchmark::State& state) {
  const Data& d = data();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t size = 0;
    // The pieces are dropped as they come; their lengths must add up to the full text, so a lost
    // or repeated piece shows in the sum.
    const bool decoded =
        tintwell::gunzipInPieces(d.bytes, [&](std::string&& piece) { size += piece.size(); });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!decoded || size != d.textSize) state.SkipWithError("the pieces gave the wrong size");
    gBestInPieces = std::min(gBestInPieces, seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.textSize));
}
BENCHMARK(BM_GunzipInPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_GzipDc(benchmark::State& state) {
  const Data& d = data();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // This time includes starting the process and reading the file, but the output is thrown away,
    // so no disk write is counted.
    if (runQuietly({"gzip", "-dc", d.gz.string()}, "/dev/null") != 0)
      state.SkipWithError("gzip -dc failed");
    gBestGzipDc =
        std::min(gBestGzipDc,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.textSize));
}
// The work happens in another process, whose CPU time is not counted here, so iterations and rate
// must go by the wall clock.
BENCHMARK(BM_GzipDc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Both sides must have run, or a filtered run would print a ratio made from the 1e9 placeholder.
  // A ratio above 1 means slower than gzip: 0.6 s against 0.4 s prints 1.50.
  if (gBestGunzip < 1e9 && gBestGzipDc < 1e9) {
    const double mb = static_cast<double>(data().textSize) / 1e6;
    std::printf(
        "gunzip of %.0f MB: best %.3f s (%.0f MB/s); gzip -dc: best %.3f s (%.0f MB/s); ratio "
        "%.2f\n",
        mb, gBestGunzip, mb / gBestGunzip, gBestGzipDc, mb / gBestGzipDc,
        gBestGunzip / gBestGzipDc);
  }
  if (gBestInPieces < 1e9 && gBestGzipDc < 1e9) {
    const double mb = static_cast<double>(data().textSize) / 1e6;
    std::printf("in pieces: best %.3f s (%.0f MB/s); ratio to gzip -dc %.2f\n", gBestInPieces,
                mb / gBestInPieces, gBestInPieces / gBestGzipDc);
  }
  std::error_code ec;
  // Nothing else deletes the folder, and the benchmarks need it until here. With the error code a
  // failed removal does not throw, and the exit status stays 0.
  fs::remove_all(data().dir, ec);
  return 0;
}
