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
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "studio_import/gzip_reader.hpp"
#include "studio_import/log_text.hpp"
#include "studio_import/omni_log_import_error.hpp"
#include "studio_import/zip_reader.hpp"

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
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileDescriptor openForReading(const std::filesystem::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) readFailed(file, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) readFailed(file, errno);
  if (S_ISDIR(info.st_mode)) readFailed(file, EISDIR);
  return fd;
}

// Appends what the file holds from where reading stands, up to `limit` bytes in all.
// False at the end of the file.
bool readMore(const FileDescriptor& fd, const std::filesystem::path& file, std::string& bytes,
              std::size_t limit) {
  while (bytes.size() < limit) {
    const std::size_t have = bytes.size();
    bytes.resize(limit);
    const ssize_t got = ::read(fd.get(), bytes.data() + have, limit - have);
    bytes.resize(have + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got < 0) {
      if (errno == EINTR) continue;
      readFailed(file, errno);
    }
    if (got == 0) return false;
  }
  return true;
}

// The rest of the file, read to its end even when it grows meanwhile.
void readToEnd(const FileDescriptor& fd, const std::filesystem::path& file, std::string& bytes) {
  while (readMore(fd, file, bytes, std::max<std::size_t>(bytes.size() * 2, 1 << 16))) {
  }
}

std::string readWholeFile(const std::filesystem::path& file) {
  const FileDescriptor fd = openForReading(file);
  std::string bytes;
  readToEnd(fd, file, bytes);
  return bytes;
}

ArchiveBytes bytesOf(const std::string& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// Hands a text that arrives in arbitrary pieces to the scanner as whole lines, checking on
// the way that it is UTF-8 (lines split at line feeds, so the pieces are UTF-8 exactly when
// the whole text is). Once a piece is not, the rest is only passed over.
class WholeLines {
 public:
  explicit WholeLines(StudioLogScanner& scanner) : scanner_(scanner) {}

  void feed(std::string_view piece) {
    if (!utf8_) return;
    const std::size_t firstFeed = piece.find('\n');
    if (firstFeed == std::string_view::npos) {
      carry_ += piece;
      return;
    }
    std::size_t from = 0;
    if (!carry_.empty()) {
      carry_ += piece.substr(0, firstFeed + 1);
      scan(carry_);
      carry_.clear();
      from = firstFeed + 1;
    }
    const std::size_t lastFeed = piece.rfind('\n');
    if (lastFeed >= from) scan(piece.substr(from, lastFeed + 1 - from));
    carry_.assign(piece.substr(lastFeed + 1));
  }

  // The last line, when the text does not end with a line feed. False when the text was
  // not UTF-8.
  bool finish() {
    if (!carry_.empty()) scan(carry_);
    carry_.clear();
    return utf8_;
  }

 private:
  void scan(std::string_view lines) {
    if (!utf8_) return;
    if (!isValidUtf8(lines)) {
      utf8_ = false;
      return;
    }
    scanner_.scan(lines);
  }

  StudioLogScanner& scanner_;
  std::string carry_;  // a line begun at the end of the last piece
  bool utf8_ = true;
};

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
// ready. The parse assumes UTF-8; when the text turns out not to be, it is decoded again whole
// and parsed as Latin-1, so the result is that of parsing gunzip's text. Nothing when the file
// does not decode (it is then read as plain text).
std::optional<StudioLogTextResult> parseGzipSideBySide(const std::string& file,
                                                       const StudioLogImportOptions& options,
                                                       const UUIDSource& newID) {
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
  StudioLogScanner scanner(newID);
  WholeLines lines(scanner);
  std::string piece;
  try {
    while (queue.pop(piece)) lines.feed(piece);
  } catch (...) {
    // Out of memory here: let the inflater finish before the queue goes away.
    while (queue.pop(piece)) {
    }
    inflater.join();
    throw;
  }
  inflater.join();
  if (failure) std::rethrow_exception(failure);
  if (!decoded) return std::nullopt;
  if (lines.finish()) return std::move(scanner).finish();
  const auto text = gunzip(bytesOf(file), options.sizeCap);
  if (!text) return std::nullopt;
  return parseStudioLogText(*text, newID);
}

// Event ids for one import: random, from a generator seeded once, since a fresh system random
// number for each of thousands of events costs more than the parse itself.
UUIDSource importIDs(const StudioLogImportOptions& options) {
  if (options.newID) return options.newID;
  const UUID seed = UUID::random();
  std::seed_seq sequence(seed.bytes.begin(), seed.bytes.end());
  auto engine = std::make_shared<std::mt19937_64>(sequence);
  return [engine] {
    UUID id;
    for (std::size_t i = 0; i < 16; i += 8) {
      const std::uint64_t bits = (*engine)();
      for (std::size_t b = 0; b < 8; ++b)
        id.bytes[i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
  };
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
  observations_.insert(observations_.end(),
                       std::make_move_iterator(main.cartridgeObservations.begin()),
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
  const UUIDSource newID = importIDs(options);
  const std::size_t pieceSize = std::max<std::size_t>(options.plainPieceSize, 4);
  StudioLogAccumulator accumulator;
  for (const std::filesystem::path& file : files) {
    const FileDescriptor fd = openForReading(file);
    std::string bytes;
    bool more = readMore(fd, file, bytes, pieceSize);
    if (isZipArchive(bytesOf(bytes)) || isGzip(bytesOf(bytes))) {
      readToEnd(fd, file, bytes);
      const ArchiveBytes data = bytesOf(bytes);
      if (isZipArchive(data)) {
        const std::vector<std::string> texts = mainLogTexts(data, options.sizeCap);
        accumulator.archivesRead += 1;
        accumulator.logFilesRead += static_cast<std::int64_t>(texts.size());
        for (const std::string& text : texts) accumulator.add(parseStudioLogText(text, newID));
        continue;
      }
      if (auto parsed = parseGzipSideBySide(bytes, options, newID)) {
        accumulator.archivesRead += 1;
        accumulator.logFilesRead += 1;
        accumulator.add(std::move(*parsed));
        continue;
      }
      // Every byte sequence reads as Latin-1, so no file is left unreadable here.
      accumulator.logFilesRead += 1;
      accumulator.add(parseStudioLogText(decodeLogText(std::move(bytes)), newID));
      continue;
    }
    // A plain log is parsed piece by piece as it is read, with no copy of the whole file.
    StudioLogScanner scanner(newID);
    WholeLines lines(scanner);
    lines.feed(bytes);
    if (more) {
      bytes.resize(pieceSize);
      for (;;) {
        const ssize_t got = ::read(fd.get(), bytes.data(), bytes.size());
        if (got < 0) {
          if (errno == EINTR) continue;
          readFailed(file, errno);
        }
        if (got == 0) break;
        lines.feed(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
      }
    }
    accumulator.logFilesRead += 1;
    if (lines.finish()) {
      accumulator.add(std::move(scanner).finish());
    } else {
      accumulator.add(parseStudioLogText(decodeLogText(readWholeFile(file)), newID));
    }
  }
  return std::move(accumulator).finish();
}

void applyInkVolumeEstimates(std::vector<CompletedJobRecord>& jobs,
                             const StudioInkVolumeEstimateIndex& index) {
  for (CompletedJobRecord& job : jobs) {
    if (job.hasInkData() && !job.inkIsEstimate) continue;
    const StudioInkVolumeEstimate* estimate = nullptr;
    if (job.pdFileNum) {
      if (const auto found = index.byPdFileNum.find(*job.pdFileNum);
          found != index.byPdFileNum.end()) {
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
  static const std::vector<std::string_view> types = {"application/gzip", "application/zip",
                                                      "text/plain", "application/octet-stream",
                                                      "text/x-log"};
  return types;
}

}  // namespace tintwell
