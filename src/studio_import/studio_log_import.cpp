#include "studio_import/studio_log_import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <utility>

#include "studio_import/log_text.hpp"
#include "studio_import/omni_log_import_error.hpp"

namespace tintwell {
namespace {

[[noreturn]] void readFailed(const std::filesystem::path& file, int error) {
  throw LogFileReadError(file, std::error_code(error, std::generic_category()));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A whole file in memory, read to its end even when it grows meanwhile.
std::string readWholeFile(const std::filesystem::path& file) {
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) readFailed(file, errno);
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0) readFailed(file, errno);
  if (S_ISDIR(info.st_mode)) readFailed(file, EISDIR);
  std::string bytes;
  std::size_t size = 0;
  bytes.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 1 << 16);
  for (;;) {
    if (size == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd.get(), bytes.data() + size, bytes.size() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      readFailed(file, errno);
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  bytes.resize(size);
  return bytes;
}

ArchiveBytes bytesOf(const std::string& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// Pieces of decoded gzip output, passed from the decoding thread to the parsing one.
class PieceQueue {
 public:
  void push(std::string&& piece) {
    {
      const std::lock_guard lock(mutex_);
      pieces_.push_back(std::move(piece));
    }
    ready_.notify_one();
  }
  void close() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
  }
  // The next piece, or false once the queue is closed and empty.
  bool pop(std::string& piece) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !pieces_.empty() || closed_; });
    if (pieces_.empty()) return false;
    piece = std::move(pieces_.front());
    pieces_.pop_front();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> pieces_;
  bool closed_ = false;
};

// The gzip file's text parsed while it decodes: one thread inflates, this one parses what is
// ready. The parse assumes UTF-8; when the text turns out not to be, it is parsed again whole
// as Latin-1, so the result is that of parsing gunzip's text. Nothing when the file does not
// decode (it is then read as plain text).
std::optional<StudioLogTextResult> parseGzipSideBySide(const std::string& file,
                                                       const StudioLogImportOptions& options) {
  PieceQueue queue;
  bool decoded = false;
  std::exception_ptr failure;
  std::thread inflater([&] {
    try {
      decoded = gunzipInPieces(
          bytesOf(file), [&](std::string&& piece) { queue.push(std::move(piece)); },
          options.sizeCap, options.gzipPieceSize);
    } catch (...) {
      failure = std::current_exception();
    }
    queue.close();
  });

  // Every piece stays where it is until the scan ends: the scanner keeps views of them.
  std::deque<std::string> pieces;
  std::deque<std::string> joined;  // lines that ran over the end of a piece
  std::string carry;
  bool utf8 = true;
  StudioLogScanner scanner(options.newID);
  const auto scan = [&](std::string_view lines) {
    if (!utf8) return;
    if (!isValidUtf8(lines)) {
      utf8 = false;
      return;
    }
    scanner.scan(lines);
  };
  try {
    std::string next;
    while (queue.pop(next)) {
      const std::string_view piece = pieces.emplace_back(std::move(next));
      const std::size_t firstFeed = piece.find('\n');
      if (firstFeed == std::string_view::npos) {
        carry += piece;
        continue;
      }
      std::size_t from = 0;
      if (!carry.empty()) {
        carry += piece.substr(0, firstFeed + 1);
        scan(joined.emplace_back(std::move(carry)));
        carry.clear();
        from = firstFeed + 1;
      }
      const std::size_t lastFeed = piece.rfind('\n');
      if (lastFeed >= from) scan(piece.substr(from, lastFeed + 1 - from));
      carry.assign(piece.substr(lastFeed + 1));
    }
  } catch (...) {
    // Out of memory here: let the inflater finish before the queue goes away.
    while (queue.pop(carry)) {
    }
    inflater.join();
    throw;
  }
  inflater.join();
  if (failure) std::rethrow_exception(failure);
  if (!decoded) return std::nullopt;
  if (!carry.empty()) scan(carry);
  if (utf8) return std::move(scanner).finish();

  std::string whole;
  whole.reserve(std::accumulate(pieces.begin(), pieces.end(), std::size_t{0},
                                [](std::size_t sum, const std::string& p) { return sum + p.size(); }));
  for (std::string& piece : pieces) {
    whole += piece;
    std::string().swap(piece);
  }
  const std::string text = decodeLogText(std::move(whole));
  return parseStudioLogText(text, options.newID);
}

double inkSum(const std::vector<double>& slots) {
  return std::accumulate(slots.begin(), slots.end(), 0.0);
}

}  // namespace

void StudioLogAccumulator::add(StudioLogTextResult parsed) {
  MainLogParseResult& main = parsed.main;
  upsertCompletedJobs(main.jobs, jobs_);
  upsertCompletedJobs(parsed.nozzleChecks.jobs, jobs_);
  events_.insert(events_.end(), std::make_move_iterator(parsed.nozzleChecks.events.begin()),
                 std::make_move_iterator(parsed.nozzleChecks.events.end()));
  estimates_.merge(main.estimates);
  observations_.insert(observations_.end(), std::make_move_iterator(main.cartridgeObservations.begin()),
                       std::make_move_iterator(main.cartridgeObservations.end()));
  presence_.insert(presence_.end(), main.wastePresence.begin(), main.wastePresence.end());
  upsertAlarms(main.alarms, alarms_);
  maintenance_ = preferredMaintenanceObservation(maintenance_, main.maintenance);
  mergeCounterSamples(main.counterSamples, samples_);
}

OmniLogImportResult StudioLogAccumulator::finish() && {
  OmniLogImportResult result;
  applyInkVolumeEstimates(jobs_, estimates_);
  result.jobs = std::move(jobs_);
  result.cartridgeChanges = CartridgeSerialDiff::changes(observations_);
  const auto waste =
      WasteTankChangeDetector::changes(WasteTankChangeDetector::events(alarms_, presence_));
  result.cartridgeChanges.insert(result.cartridgeChanges.end(), waste.begin(), waste.end());
  result.alarms = std::move(alarms_);
  result.maintenance = std::move(maintenance_);
  result.maintenanceCounterSamples = std::move(samples_);
  result.archivesRead = archivesRead;
  result.logFilesRead = logFilesRead;
  result.upsert = {static_cast<int>(result.jobs.size()), 0};
  result.cartridgeUpsert = {static_cast<std::int64_t>(result.cartridgeChanges.size()), 0};
  result.alarmUpsert = {static_cast<std::int64_t>(result.alarms.size()), 0};
  result.activityEvents = std::move(events_);
  return result;
}

OmniLogImportResult importStudioLogs(const std::vector<std::filesystem::path>& files,
                                     const StudioLogImportOptions& options) {
  StudioLogAccumulator accumulator;
  for (const std::filesystem::path& file : files) {
    std::string bytes = readWholeFile(file);
    const ArchiveBytes data = bytesOf(bytes);
    if (isZipArchive(data)) {
      const std::vector<std::string> texts = mainLogTexts(data, options.sizeCap);
      accumulator.archivesRead += 1;
      accumulator.logFilesRead += static_cast<std::int64_t>(texts.size());
      for (const std::string& text : texts) accumulator.add(parseStudioLogText(text, options.newID));
      continue;
    }
    if (isGzip(data)) {
      if (auto parsed = parseGzipSideBySide(bytes, options)) {
        accumulator.archivesRead += 1;
        accumulator.logFilesRead += 1;
        accumulator.add(std::move(*parsed));
        continue;
      }
    }
    // Every byte sequence reads as Latin-1, so no file is left unreadable here.
    const std::string text = decodeLogText(std::move(bytes));
    accumulator.logFilesRead += 1;
    accumulator.add(parseStudioLogText(text, options.newID));
  }
  return std::move(accumulator).finish();
}

void applyInkVolumeEstimates(std::vector<CompletedJobRecord>& jobs,
                             const StudioInkVolumeEstimateIndex& index) {
  for (CompletedJobRecord& job : jobs) {
    if (job.hasInkData() && !job.inkIsEstimate) continue;
    const StudioInkVolumeEstimate* estimate = nullptr;
    if (job.pdFileNum) {
      if (const auto found = index.byPdFileNum.find(*job.pdFileNum); found != index.byPdFileNum.end()) {
        estimate = &found->second;
      }
    }
    if (!estimate && job.estimateTime) {
      if (const auto found = index.byEstimateTime.find(*job.estimateTime);
          found != index.byEstimateTime.end()) {
        estimate = &found->second;
      }
    }
    if (!estimate) continue;
    if (std::none_of(estimate->inkUsedUl.begin(), estimate->inkUsedUl.end(),
                     [](double v) { return v > 0; })) {
      continue;
    }
    if (job.hasInkData() && inkSum(job.inkUsedUl) >= inkSum(estimate->inkUsedUl)) continue;
    job.inkUsedUl = estimate->inkUsedUl;
    job.inkIsEstimate = true;
    if (!job.pdFileNum) job.pdFileNum = estimate->pdFileNum;
    if (!job.estimateTime) job.estimateTime = estimate->estimateTime;
  }
  sortImportedJobs(jobs);
}

const std::vector<std::string_view>& importableContentTypes() {
  static const std::vector<std::string_view> types = {
      "application/gzip", "application/zip", "text/plain", "application/octet-stream",
      "text/x-log"};
  return types;
}

}  // namespace tintwell
