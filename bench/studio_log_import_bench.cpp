// Importing a generated 300 MB Studio log (about 3% of its lines of the kinds the parsers read,
// the rest ordinary chatter), beside `grep -c -F` of the parsers' marker strings over the same
// file, and the import of its gzip beside `gzip -dc`, all in the same run. Also lines of
// growing length that hold unclosed braces and quotes, to show the work on them stays linear.
// The data is made here, in a temporary folder that is removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_command.hpp"
#include "studio_import/log_line_filter.hpp"
#include "studio_import/main_log_parser.hpp"
#include "studio_import/studio_log_import.hpp"

namespace {

namespace fs = std::filesystem;
using tintwell::bench::runQuietly;

// The least size of the log, not its exact size: studioLog stops after the line that reaches it.
constexpr std::size_t kLogSize = 300'000'000;

// A xorshift generator with a fixed start, so a run draws the same numbers as the last one. Its
// state must not be zero, since the shifts would then yield zero forever. PrinterLog and chatter
// draw from one shared instance, so an extra draw in either changes all the lines after it.
class Random {
 public:
  std::uint64_t next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return x_;
  }
  // Gives 0 to n - 1; n must not be zero, as it is the divisor.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  template <std::size_t N>
  const char* pick(const char* const (&items)[N]) {
    return items[below(N)];
  }

 private:
  std::uint64_t x_ = 0x9E3779B97F4A7C15ULL;
};

// Pads on the left and never cuts: 7 at width 3 becomes 007, while 1234 at width 3 stays 1234.
std::string padded(long value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Repeated entries act as weights, since each entry is equally likely: info comes up three times
// in seven, debug twice.
const char* const kLevels[] = {"info", "info", "info", "debug", "debug", "warn", "error"};
const char* const kModules[] = {"main", "renderer", "device", "socket", "canvas", "ipc", "update"};
const char* const kWords[] = {"layer",  "image",   "export", "preview", "material", "queue",
                              "buffer", "session", "cache",  "window",  "request",  "frame",
                              "font",   "vector",  "path",   "canvas",  "project",  "render"};
// Indexed by cartridge slot in inkRoad, so it must keep one entry for each element of serials_ and
// remain_.
const char* const kColors[] = {"UC", "UM", "UY", "UK", "UW", "UV", "UH", "UR"};

// One line of the chatter that makes up nearly all of a real log.
void chatter(std::string& out, Random& r) {
  switch (r.below(8)) {
    case 0:
      out +=
          "ipc message {\"channel\":\"device:status\",\"seq\":" + std::to_string(r.below(1000000)) +
          ",\"state\":\"" + r.pick(kWords) + "\",\"progress\":" + std::to_string(r.below(100)) +
          "}";
      break;
    case 1:
      out += "GET http://192.168.1." + std::to_string(r.below(255)) + ":8080/v1/device/" +
             r.pick(kWords) + "?t=" + std::to_string(r.next() % 100000000) + " 200 " +
             std::to_string(r.below(900)) + "ms";
      break;
    case 2:
      out += std::string("rendered ") + r.pick(kWords) + " " + std::to_string(r.below(64)) +
             " of " + std::to_string(64 + r.below(64)) + " in " + std::to_string(r.below(40)) +
             " ms";
      break;
    case 3:
      out += std::string("[") + r.pick(kWords) + "] loaded " + std::to_string(r.below(5000)) +
             " items from cache, " + std::to_string(r.below(100)) + " stale";
      break;
    case 4:
      out += "socket heartbeat ok, latency " + std::to_string(r.below(80)) + " ms, queue " +
             std::to_string(r.below(12));
      break;
    case 5:
      out += std::string("user action: ") + r.pick(kWords) + " " + r.pick(kWords) + " at (" +
             std::to_string(r.below(2000)) + ", " + std::to_string(r.below(2000)) + ")";
      break;
    case 6:
      out += "workspace state saved: {\"zoom\":" + std::to_string(r.below(400)) +
             ",\"grid\":true," + "\"selection\":[" + std::to_string(r.below(99)) + "," +
             std::to_string(r.below(99)) + "]}";
      break;
    default:
      out += std::string("electron: ") + r.pick(kWords) + " " + r.pick(kWords) + " " +
             r.pick(kWords) + " completed";
  }
}

// The printer as the log tells it: what the lines of the parsers' kinds report changes the way
// a real printer's state does (cartridges last for weeks, counters grow slowly, an alarm is
// listed again and again while it lasts, a nozzle check is a sequence of steps).
class PrinterLog {
 public:
  // Keeps a reference to the generator, which must outlive this object, and draws the eight
  // starting serials from it at once.
  explicit PrinterLog(Random& r) : r_(r) {
    for (auto& s : serials_) s = newSerial();
  }

  // Appends the message only; studioLog writes the time stamp before it and the line end after it.
  // The limits are cumulative percentages: ink roads take 40, moisturizing 5, ink volume 10,
  // counters 10, waste 5, and task lists, alarms and nozzle checks 10 each. A new kind has to take
  // its share from these.
  void line(std::string& out, long ms) {
    const std::uint64_t kind = r_.below(100);
    if (kind < 40) {
      inkRoad(out);
    } else if (kind < 45) {
      out += "moisturizing status: [{index: 1, serial: 'MF" + std::to_string(bottle_) +
             "', full_ml: 125, remain_ml: 88.5}, {index: 2, serial: 'MF" +
             std::to_string(bottle_ + 1) + "', full_ml: 125, remain_ml: 91}]";
    } else if (kind < 55) {
      out += "computeInkVolume result: {totalPdFileNum: " + std::to_string(r_.below(500)) +
             ", estimateTime: " + std::to_string(60 * r_.below(120)) +
             ", Ink_C: " + std::to_string(r_.below(3000000)) +
             ", Ink_M: " + std::to_string(r_.below(3000000)) +
             ", Ink_Y: " + std::to_string(r_.below(3000000)) +
             ", Ink_W: " + std::to_string(r_.below(9000000)) + "}";
    } else if (kind < 65) {
      // About one counter line in twenty moves a single counter on by one, so most of these lines
      // repeat the last values. Indexes 0 to 2 belong to head 1, and 3 to 5 to head 2.
      if (r_.below(20) == 0) ++counters_[r_.below(6)];
      out += "maintenance: {head1StandardCleanCount: " + std::to_string(counters_[0]) +
             ", head1FlashCleanCount: " + std::to_string(counters_[1]) +
             ", head1DeepCleanCount: " + std::to_string(counters_[2]) +
             ", head2StandardCleanCount: " + std::to_string(counters_[3]) +
             ", head2FlashCleanCount: " + std::to_string(counters_[4]) +
             ", head2DeepCleanCount: " + std::to_string(counters_[5]) +
             ", inkPadCleanedAt: 1714550400}";
    } else if (kind < 70) {
      if (r_.below(50) == 0) wastePresent_ = !wastePresent_;
      out += std::string("waste: {exist: ") + (wastePresent_ ? "true" : "false") + ", level: 3}";
    } else if (kind < 80) {
      taskList(out, ms);
    } else if (kind < 90) {
      alarms(out);
    } else {
      nozzleCheck(out);
    }
  }

 private:
  std::string newSerial() { return "SN" + std::to_string(100000 + r_.below(900000)); }

  void inkRoad(std::string& out) {
    const bool first = r_.below(2) == 0;
    out += std::string(first ? "inkRoad1" : "inkRoad2") + " status: [";
    for (std::size_t i = 0; i < 4; ++i) {
      // Road 1 covers slots 0 to 3 and road 2 covers 4 to 7, so the third entry of road 2 is slot
      // 6, colour UH.
      const std::size_t slot = (first ? 0 : 4) + i;
      // A replacement changes the serial and the level together, so a new cartridge starts full
      // instead of taking over the old level.
      if (r_.below(3000) == 0) {
        serials_[slot] = newSerial();
        remain_[slot] = 125;
      }
      // The level falls by 0.01 per listing and stops at zero, but is printed cut to whole
      // millilitres. A fresh 125 prints as 124 at once, and the printed figure then changes only
      // about once in a hundred listings.
      remain_[slot] = std::max(0.0, remain_[slot] - 0.01);
      if (i) out += ", ";
      out += "{serial: '" + serials_[slot] + "', color: '" + kColors[slot] +
             "', remain_ml: " + std::to_string(static_cast<int>(remain_[slot])) + "}";
    }
    out += "]";
  }

  void taskList(std::string& out, long ms) {
    // A new task appears in about one listing in four, while each listing shows the latest three.
    // The same ids therefore come back in many lines, and the import has to cope with the repeats.
    if (r_.below(4) == 0) ++lastTask_;
    out += std::string(r_.below(2) ? "syncToCommonTasks" : "deviceHisTasks") + " list: [";
    for (int i = 0; i < 3; ++i) {
      const long id = lastTask_ - i;
      if (i) out += ", ";
      // Both times follow the log's running time and not the task: at ms = 1000 all three entries
      // get finishTime 1714550001000 and createdAt 1714549401000, ten minutes earlier.
      out += "{id: 'T" + std::to_string(id) + "', name: 'Job " + std::to_string(id) +
             "', status: 'FINISHED', createdAt: " + std::to_string(1714550000000 + ms - 600000) +
             ", finishTime: " + std::to_string(1714550000000 + ms) + ", timeUse: 540000, " +
             "totalPrintPass: " + std::to_string(id % 500) + ", inkUsedUl: '[120, 80, 64, 30]'}";
    }
    out += "]";
  }

  void alarms(std::string& out) {
    // Zero means that no alarm is active. About one call in thirty flips the state: an active
    // alarm ends, or one of the codes 5027 to 5029 begins and is then listed until the next flip.
    if (r_.below(30) == 0) activeAlarm_ = activeAlarm_ ? 0 : 5027 + static_cast<int>(r_.below(3));
    // A one-off alarm in the other line format. It leaves activeAlarm_ alone, so the lasting alarm
    // goes on in the next list.
    if (r_.below(40) == 0) {
      out += "AlarmInfo {step:dispatch, alarmCode: 5030, level: 'error', title: 'Platform stuck'}";
      return;
    }
    // With no active alarm the line still appears, holding an empty list: Alarm info: ', '[]',
    // true.
    out += "Alarm info: ', '[";
    if (activeAlarm_) {
      out += "{\"level\":\"warning\",\"info\":{\"code\":" + std::to_string(activeAlarm_) +
             ",\"message\":\"Waste ink cartridge full\"}}";
    }
    out += "]', true";
  }

  void nozzleCheck(std::string& out) {
    static const char* const steps[] = {
        "'step:processEvent', {taskId: 'taskNoQueue', action: 'start'}",
        "[calibration-print-pause] 'step:firmware-pause' status: 'accepted'",
        "[calibration-print-clean] 'step:clean' status: 'accepted'",
        "=> NozzleInspection 'phase:detect' {head: 1, status: 'start'}",
        "=> NozzleInspection 'phase:result' 'step:enter' {head: 1}",
        "'step:processEvent', {taskId: 'taskNoQueue', action: 'finish'}"};
    // Each call writes one step and remembers the place, so a whole check is spread over six such
    // lines with other lines in between. After the last step it starts again at the first.
    out += steps[nozzleStep_];
    nozzleStep_ = (nozzleStep_ + 1) % std::size(steps);
  }

  Random& r_;
  std::string serials_[8];
  double remain_[8] = {125, 125, 125, 125, 290, 125, 125, 125};
  long bottle_ = 4000;
  std::int64_t counters_[6] = {120, 400, 12, 118, 396, 11};
  bool wastePresent_ = true;
  long lastTask_ = 1000;
  int activeAlarm_ = 0;
  std::size_t nozzleStep_ = 0;
};

std::string studioLog(std::size_t size) {
  std::string text;
  // The last line can run past the asked size; the spare 1024 bytes keep it from forcing a copy of
  // the whole text.
  text.reserve(size + 1024);
  Random r;
  PrinterLog printer(r);
  long ms = 0;
  while (text.size() < size) {
    ms += static_cast<long>(r.below(700));
    const long s = ms / 1000;
    // The day runs from 1 to 28 and then starts over, so the date is always a valid one. For ms =
    // 90061005, s is 90061 and the stamp reads 2024-05-02 01:01:01.005.
    text += "[2024-05-" + padded(1 + s / 86400 % 28, 2) + " " + padded(s / 3600 % 24, 2) + ":" +
            padded(s / 60 % 60, 2) + ":" + padded(s % 60, 2) + "." + padded(ms % 1000, 3) + "] [" +
            r.pick(kLevels) + "] [" + r.pick(kModules) + "] ";
    // 30 in 1000 gives the 3% of printer lines.
    if (r.below(1000) < 30) {
      printer.line(text, ms);
    } else {
      chatter(text, r);
    }
    text += '\n';
  }
  return text;
}

struct Data {
  fs::path dir;
  fs::path log;
  fs::path gz;
  std::size_t size = 0;
  std::size_t lines = 0;
  std::size_t candidateLines = 0;
};

// Made on the first call and kept for the rest of the run. The benchmarks call it before their
// timed loops, so generating and compressing the log is not measured. A failure aborts, as there
// would be nothing to measure.
Data& data() {
  static Data d = [] {
    Data made;
    std::string pattern = (fs::temp_directory_path() / "studio-import-bench-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so it needs a buffer that it may change.
    if (!::mkdtemp(pattern.data())) std::abort();
    made.dir = pattern;
    const std::string text = studioLog(kLogSize);
    made.size = text.size();
    for (std::size_t from = 0; from < text.size();) {
      std::size_t feed = text.find('\n', from);
      if (feed == std::string::npos) feed = text.size();
      ++made.lines;
      if (tintwell::hasStudioLogMarker(std::string_view(text).substr(from, feed - from))) {
        ++made.candidateLines;
      }
      from = feed + 1;
    }
    made.log = made.dir / "main.log";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // gzip reads it. Binary mode keeps the bytes equal to made.size.
    std::ofstream(made.log, std::ios::binary) << text;
    made.gz = made.dir / "main.log.gz";
    if (runQuietly({"gzip", "-c", made.log.string()}, made.gz.string()) != 0) std::abort();
    return made;
  }();
  return d;
}

// Keeps the fastest run. The starting value of 1e9 also marks a benchmark that never ran, for
// instance because a filter left it out.
struct Best {
  double seconds = 1e9;
  void take(double s) { seconds = std::min(seconds, s); }
  bool measured() const { return seconds < 1e9; }
};
// Globals, because main prints the comparison after the benchmark functions have returned.
Best gImport, gGrep, gImportGz, gGzipDc;

template <typename Work>
double timed(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The library may call a benchmark several times while it settles on an iteration count; `best`
// takes the minimum over all of those calls.
void importFile(benchmark::State& state, const fs::path& file, Best& best) {
  const Data& d = data();
  std::size_t jobs = 0;
  for (auto _ : state) {
    best.take(timed([&] {
      const auto result = tintwell::importStudioLogs({file});
      jobs = result.jobs.size();
      benchmark::DoNotOptimize(result);
    }));
  }
  // The size is that of the plain text for the gzip import as well, so all four rates count the
  // same bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size));
  state.counters["jobs"] = static_cast<double>(jobs);
}

void BM_ImportPlain(benchmark::State& state) {
  importFile(state, data().log, gImport);
}
BENCHMARK(BM_ImportPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_GrepMarkers(benchmark::State& state) {
  const Data& d = data();
  std::vector<std::string> argv = {"grep", "-c", "-F"};
  for (const std::string_view marker : tintwell::studioLogMarkers) {
    // A separate -e per marker makes grep count a line that holds any one of them, and keeps a
    // marker that begins with a dash from being read as an option.
    argv.push_back("-e");
    argv.emplace_back(marker);
  }
  argv.push_back(d.log.string());
  const std::string out = (d.dir / "grep.out").string();
  for (auto _ : state) {
    gGrep.take(timed([&] {
      // grep exits with 0 only if a line matched, so a log without any marker is reported as a
      // failure too.
      if (runQuietly(argv, out) != 0) state.SkipWithError("grep failed");
    }));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size));
}
// The work is done in a child process, which this process's CPU time would miss. Real time is
// therefore used, here and for the imports set beside it.
BENCHMARK(BM_GrepMarkers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_ImportGzip(benchmark::State& state) {
  importFile(state, data().gz, gImportGz);
}
BENCHMARK(BM_ImportGzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_GzipDc(benchmark::State& state) {
  const Data& d = data();
  for (auto _ : state) {
    gGzipDc.take(timed([&] {
      if (runQuietly({"gzip", "-dc", d.gz.string()}, "/dev/null") != 0) {
        state.SkipWithError("gzip -dc failed");
      }
    }));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size));
}
BENCHMARK(BM_GzipDc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// A task-list line of n bytes full of braces and quotes that never close.
void BM_UnclosedLine(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string text = "[2024-05-01 10:00:00.000] syncToCommonTasks [{id: 'x', name: '";
  while (text.size() < size) text += "{id: 'y', a{ \"{";
  // The only line end in the text, so the parser gets everything as a single line.
  text += "\n";
  for (auto _ : state) benchmark::DoNotOptimize(tintwell::parseStudioLogText(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// Sizes double from 1 to 8 MiB: with linear work the time doubles at each step and the byte rate
// stays level.
BENCHMARK(BM_UnclosedLine)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 8 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Normally the log already made; if no benchmark that needs it has run, it is generated here for
  // the summary.
  const Data& d = data();
  const double mb = static_cast<double>(d.size) / 1e6;
  std::printf("log: %.0f MB, %zu lines, %zu (%.1f%%) with a marker\n", mb, d.lines,
              d.candidateLines,
              100.0 * static_cast<double>(d.candidateLines) / static_cast<double>(d.lines));
  // Printed only when both sides ran. The ratio is import time over grep time, so 2.00 means that
  // the import took twice as long.
  if (gImport.measured() && gGrep.measured()) {
    std::printf(
        "plain: import best %.3f s (%.0f MB/s); grep -c -F of the markers best %.3f s (%.0f MB/s); "
        "ratio %.2f\n",
        gImport.seconds, mb / gImport.seconds, gGrep.seconds, mb / gGrep.seconds,
        gImport.seconds / gGrep.seconds);
  }
  if (gImportGz.measured() && gGzipDc.measured()) {
    std::printf(
        "gzip: import best %.3f s (%.0f MB/s); gzip -dc best %.3f s (%.0f MB/s); ratio %.2f\n",
        gImportGz.seconds, mb / gImportGz.seconds, gGzipDc.seconds, mb / gGzipDc.seconds,
        gImportGz.seconds / gGzipDc.seconds);
  }
  // Removed last, since the benchmarks read these files. The error code form does not throw, so a
  // folder that cannot be deleted leaves the exit code at 0.
  std::error_code ec;
  fs::remove_all(d.dir, ec);
  return 0;
}
