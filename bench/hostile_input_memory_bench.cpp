// Peak memory of reading hostile and large inputs: a maximal printer message of tiny values, a
// 3 GB sparse file that begins like gzip given to the Studio log import, a 250 MiB backup file of
// tiny values restored and the same text given to the JSON decoder, a real export of 300,000 jobs
// restored, and a 100 MiB array of older history jobs. Each runs in a child process of its own,
// so the peak (ru_maxrss) is that reading's alone, input included; the counters give it in MB
// beside the input's size and whether the input was read or refused.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "base/json_value.hpp"
#include "large_history.hpp"
#include "link/incoming_message_buffer.hpp"
#include "link/message_envelope.hpp"
#include "model/model_harness.hpp"
#include "store/tintwell_backup.hpp"
#include "studio_import/studio_log_import.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;

struct ChildOutcome {
  double peakMB = 0;
  bool refused = false;
};

// Runs `work` in a child process; it returns true when the input was refused (or threw).
ChildOutcome inChild(const std::function<bool()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    bool refused = true;
    try {
      refused = work();
    } catch (...) {
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double report[2] = {static_cast<double>(usage.ru_maxrss) / 1024.0, refused ? 1.0 : 0.0};
    (void)!::write(fds[1], report, sizeof report);
    ::_exit(0);
  }
  ::close(fds[1]);
  double report[2] = {0, 0};
  (void)!::read(fds[0], report, sizeof report);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {report[0], report[1] != 0};
}

void report(benchmark::State& state, const ChildOutcome& outcome, double inputBytes) {
  state.counters["peakMB"] = outcome.peakMB;
  state.counters["inputMB"] = inputBytes / 1e6;
  state.counters["refused"] = outcome.refused ? 1 : 0;
}

// `prefix` then "0," repeated up to `size` bytes, closed by "0]}".
std::string tinyValues(const std::string& prefix, std::size_t size) {
  std::string text = prefix;
  text.reserve(size);
  while (text.size() + 5 < size) text += "0,";
  text += "0]}";
  return text;
}

void MaximalPrinterMessage(benchmark::State& state) {
  ChildOutcome outcome;
  for (auto _ : state) {
    outcome = inChild([] {
      const std::string payload = tinyValues("{\"x\":[", tintwell::maxEnvelopePayloadSize);
      const auto envelope = tintwell::encodeEnvelope(
          {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()},
          tintwell::envelopeTypeJSON, true);
      tintwell::IncomingMessageBuffer buffer;
      return buffer.receive(envelope).empty();
    });
  }
  report(state, outcome, tintwell::maxEnvelopePayloadSize);
}

// The restore's own path: the file read whole, then decoded.
void TinyValuesBackup(benchmark::State& state) {
  constexpr std::size_t size = std::size_t{250} << 20;
  const tintwell::test_support::TemporaryFolder folder("tintwell-hostile-bench-");
  const fs::path file = folder / "tiny.tintwellbackup";
  {
    const std::string text = tinyValues("{\"formatVersion\":1,\"x\":[", size);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
  }
  ChildOutcome outcome;
  for (auto _ : state) {
    outcome = inChild([&] {
      const auto backup =
          tintwell::store::TintwellBackup::decode(tintwell::store::TintwellBackup::readFile(file));
      return backup.completedJobs.empty();
    });
  }
  report(state, outcome, size);
}

// The same text given to the general decoder, as printer messages and older files are.
void TinyValuesJSON(benchmark::State& state) {
  constexpr std::size_t size = std::size_t{250} << 20;
  ChildOutcome outcome;
  for (auto _ : state) {
    outcome = inChild([] {
      const std::string text = tinyValues("{\"formatVersion\":1,\"x\":[", size);
      const auto value = tintwell::JSONValue::parse(text);
      return value.isNull();
    });
  }
  report(state, outcome, size);
}

// A real export of a long history restored through the model, for the peak of a large file
// that must still be read.
void RealBackupRestore(benchmark::State& state) {
  const tintwell::test_support::TemporaryFolder folder("tintwell-hostile-bench-");
  const fs::path file = folder / "history.tintwellbackup";
  constexpr int jobs = 300'000;
  // Made in a child too: the parent's heap would stay large and count in every later child.
  inChild([&] {
    std::mt19937 random(7);
    auto history = tintwell::bench::LargeHistory::make({jobs, 10'000, 1'000, true}, random);
    tintwell::store::TintwellBackup backup;
    backup.host = "printer.local";
    backup.completedJobs.assign(std::make_move_iterator(history.jobs.begin()),
                                std::make_move_iterator(history.jobs.end()));
    backup.alarmHistory = std::move(history.alarms);
    backup.cartridgeChanges = std::move(history.changes);
    const std::string text = backup.encodedData();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
    return false;
  });
  ChildOutcome outcome;
  for (auto _ : state) {
    outcome = inChild([&] {
      tintwell::model::test_support::ModelHarness harness("tintwell-hostile-bench-");
      auto& model = harness.makeModel();
      harness.restoreBackup(file);
      return model.completedJobs().size() != jobs;
    });
  }
  report(state, outcome, static_cast<double>(fs::file_size(file)));
}

void OlderCompletedJobs(benchmark::State& state) {
  constexpr std::size_t size = std::size_t{100} << 20;
  ChildOutcome outcome;
  for (auto _ : state) {
    outcome = inChild([] {
      std::mt19937 random(7);
      std::string text = "[";
      for (int i = 0; text.size() < size; ++i) {
        if (i > 0) text += ',';
        text += tintwell::bench::makeHistoryJob(i, random)
                    .toJSON(tintwell::DateCoding::secondsSince2001)
                    .jsonText();
      }
      text += ']';
      const auto value = tintwell::JSONValue::parse(text);
      return value.arrayValue() == nullptr;
    });
  }
  report(state, outcome, size);
}

void SparseGzipMainLog(benchmark::State& state) {
  constexpr std::uint64_t size = std::uint64_t{3} << 30;
  const tintwell::test_support::TemporaryFolder folder("tintwell-hostile-bench-");
  const fs::path log = folder / "main.log";
  {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    unsigned char head[100] = {0x1F, 0x8B, 0x08};
    (void)!::write(fd, head, sizeof head);
    (void)!::ftruncate(fd, static_cast<off_t>(size));
    ::close(fd);
  }
  ChildOutcome outcome;
  for (auto _ : state) {
    outcome = inChild([&] {
      const auto result = tintwell::importStudioLogs({log});
      return result.logFilesRead == 0;
    });
  }
  report(state, outcome, static_cast<double>(size));
}

}  // namespace

BENCHMARK(MaximalPrinterMessage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TinyValuesBackup)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TinyValuesJSON)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RealBackupRestore)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OlderCompletedJobs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SparseGzipMainLog)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
