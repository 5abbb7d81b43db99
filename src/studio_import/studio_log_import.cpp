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
#include <new>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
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

void stopWhenAsked(const StudioLogImportOptions& options) {
  if (options.stop.stop_requested()) throw StudioLogImportCancelled();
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

struct OpenLog {
  FileDescriptor fd;
  std::uint64_t size;  // when it was opened
};

// Opened without blocking, so that a FIFO or device put in the log's place after the folder
// was scanned cannot hold the import; only a regular file is then read.
OpenLog openForReading(const std::filesystem::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) readFailed(file, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) readFailed(file, errno);
  if (S_ISDIR(info.st_mode)) readFailed(file, EISDIR);
  if (!S_ISREG(info.st_mode)) throw OmniLogImportError::unreadableFile(file.filename().string());
  return {std::move(fd), static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0))};
}

// Up to `size` bytes from `offset` into `bytes` (resized to what was read); fewer only at the
// end of the file.
void readAt(const FileDescriptor& fd, const std::filesystem::path& file, std::uint64_t offset,
            std::size_t size, std::string& bytes) {
  bytes.resize(size);
  std::size_t have = 0;
  while (have < size) {
    const ssize_t got =
        ::pread(fd.get(), bytes.data() + have, size - have, static_cast<off_t>(offset + have));
    if (got < 0) {
      if (errno == EINTR) continue;
      readFailed(file, errno);
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
}

// The file from its start, at most `limit` bytes of it; nothing when it holds more, even when
// it grew after it was opened.
std::optional<std::string> readUpTo(const OpenLog& log, const std::filesystem::path& file,
                                    std::uint64_t limit) {
  if (log.size > limit) return std::nullopt;
  std::string bytes;
  std::string piece;
  for (;;) {
    const std::uint64_t room = limit + 1 - bytes.size();
    readAt(log.fd, file, bytes.size(),
           static_cast<std::size_t>(std::min<std::uint64_t>(room, 1 << 22)), piece);
    if (piece.empty()) return bytes;
    if (bytes.size() + piece.size() > limit) return std::nullopt;
    bytes += piece;
  }
}

ArchiveBytes bytesOf(const std::string& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// Hands a text that arrives in arbitrary pieces to the scanner as whole lines, checking on
// the way that it is UTF-8 (lines split at line feeds, so the pieces are UTF-8 exactly when
// the whole text is). Once a piece is not, the rest is only passed over. A line longer than
// the limit is dropped, as any line the parsers cannot read is, and never held whole.
class WholeLines {
 public:
  WholeLines(StudioLogScanner& scanner, std::size_t maxLineBytes)
      : scanner_(scanner), maxLine_(std::max<std::size_t>(maxLineBytes, 1)) {}

  void feed(std::string_view piece) {
    // Lines between the first and the last line feed of a piece are as long as it at most.
    while (piece.size() > maxLine_) {
      feedShort(piece.substr(0, maxLine_));
      piece.remove_prefix(maxLine_);
    }
    feedShort(piece);
  }

  // The last line, when the text does not end with a line feed. False when the text was
  // not UTF-8.
  bool finish() {
    if (!carry_.empty() && !dropping_) scan(carry_);
    carry_.clear();
    return utf8_;
  }

  std::size_t droppedLines() const { return dropped_; }

 private:
  void feedShort(std::string_view piece) {
    if (!utf8_) return;
    const std::size_t firstFeed = piece.find('\n');
    if (firstFeed == std::string_view::npos) {
      carryOn(piece);
      return;
    }
    std::size_t from = 0;
    if (dropping_ || !carry_.empty()) {
      carryOn(piece.substr(0, firstFeed));
      if (!dropping_) {
        carry_ += '\n';
        scan(carry_);
      }
      carry_.clear();
      dropping_ = false;
      from = firstFeed + 1;
    }
    const std::size_t lastFeed = piece.rfind('\n');
    if (lastFeed >= from) scan(piece.substr(from, lastFeed + 1 - from));
    carryOn(piece.substr(lastFeed + 1));
  }

  // More of the line begun at the end of the last piece, unless it grows past the limit.
  void carryOn(std::string_view part) {
    if (dropping_) return;
    if (carry_.size() + part.size() > maxLine_) {
      carry_.clear();
      carry_.shrink_to_fit();
      dropping_ = true;
      ++dropped_;
      return;
    }
    carry_ += part;
  }

  void scan(std::string_view lines) {
    if (!utf8_) return;
    if (!isValidUtf8(lines)) {
      utf8_ = false;
      return;
    }
    scanner_.scan(lines);
  }

  StudioLogScanner& scanner_;
  std::size_t maxLine_;
  std::string carry_;      // a line begun at the end of the last piece
  bool dropping_ = false;  // the line begun is past the limit and is skipped to its end
  std::size_t dropped_ = 0;
  bool utf8_ = true;
};

// One text parsed from pieces that `read` hands, in order, to the sink it is given: as UTF-8,
// and, when it turns out not to be, read once more and parsed as Latin-1, so the result is
// that of parsing the whole decoded text.
template <class ReadPieces>
StudioLogTextResult parsePieces(const ReadPieces& read, const StudioLogImportOptions& options,
                                const UUIDSource& newID) {
  {
    StudioLogScanner scanner(newID);
    WholeLines lines(scanner, options.maxLineBytes);
    read([&](std::string_view piece) {
      stopWhenAsked(options);
      lines.feed(piece);
    });
    if (lines.finish()) return std::move(scanner).finish();
  }
  StudioLogScanner scanner(newID);
  WholeLines lines(scanner, options.maxLineBytes);
  read([&](std::string_view piece) {
    stopWhenAsked(options);
    lines.feed(latin1ToUtf8(piece));
  });
  lines.finish();
  return std::move(scanner).finish();
}

// A text in memory, parsed in the import's pieces.
StudioLogTextResult parseText(std::string_view text, const StudioLogImportOptions& options,
                              const UUIDSource& newID) {
  const std::size_t pieceSize = std::max<std::size_t>(options.plainPieceSize, 4);
  return parsePieces(
      [&](const auto& take) {
        for (std::size_t at = 0; at < text.size(); at += pieceSize) {
          take(text.substr(at, pieceSize));
        }
      },
      options, newID);
}

// Thrown into the inflater once the parsing side has given up.
struct Abandoned {};

// Pieces of decoded gzip output, passed from the decoding thread to the parsing one. A few at
// most wait, so the decoder never runs far ahead of the parser.
class PieceQueue {
 public:
  static constexpr std::size_t maxWaiting = 4;

  void push(std::string&& piece) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [&] { return pieces_.size() < maxWaiting || abandoned_; });
      if (abandoned_) throw Abandoned();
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
  // The parser stops taking pieces: the decoder's next push ends it.
  void abandon() {
    {
      const std::lock_guard lock(mutex_);
      abandoned_ = true;
      pieces_.clear();
    }
    room_.notify_one();
  }
  // The next piece, or false once the queue is closed and empty.
  bool pop(std::string& piece) {
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return !pieces_.empty() || closed_; });
      if (pieces_.empty()) return false;
      piece = std::move(pieces_.front());
      pieces_.pop_front();
    }
    room_.notify_one();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::string> pieces_;
  bool closed_ = false;
  bool abandoned_ = false;
};

// The gzip file's text parsed while it decodes: one thread inflates, this one parses what is
// ready. The parse assumes UTF-8; when the text turns out not to be, it is decoded again and
// parsed as Latin-1, so the result is that of parsing gunzip's text. Nothing when the file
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
    } catch (const Abandoned&) {
    } catch (...) {
      failure = std::current_exception();
    }
    queue.close();
  });
  StudioLogScanner scanner(newID);
  WholeLines lines(scanner, options.maxLineBytes);
  std::string piece;
  try {
    while (queue.pop(piece)) {
      stopWhenAsked(options);
      lines.feed(piece);
    }
  } catch (...) {
    // Cancelled, or out of memory here: the inflater stops before the queue goes away.
    queue.abandon();
    inflater.join();
    throw;
  }
  inflater.join();
  if (failure) std::rethrow_exception(failure);
  if (!decoded) return std::nullopt;
  if (lines.finish()) return std::move(scanner).finish();
  StudioLogScanner latin1Scanner(newID);
  WholeLines latin1Lines(latin1Scanner, options.maxLineBytes);
  gunzipInPieces(
      bytesOf(file),
      [&](std::string&& decodedPiece) {
        stopWhenAsked(options);
        latin1Lines.feed(latin1ToUtf8(decodedPiece));
      },
      options.sizeCap, options.gzipPieceSize);
  latin1Lines.finish();
  return std::move(latin1Scanner).finish();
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

double inkSum(std::span<const double> slots) {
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

namespace {

void importFile(const std::filesystem::path& file, const StudioLogImportOptions& options,
                const UUIDSource& newID, StudioLogAccumulator& accumulator) {
  stopWhenAsked(options);
  const std::size_t pieceSize = std::max<std::size_t>(options.plainPieceSize, 4);
  const OpenLog log = openForReading(file);
  std::string head;
  readAt(log.fd, file, 0, 4, head);
  if (isZipArchive(bytesOf(head)) || isGzip(bytesOf(head))) {
    // Archives are read whole; one too large to unpack within the cap is never read at all.
    const std::optional<std::string> bytes = readUpTo(log, file, options.compressedSizeCap);
    if (!bytes) throw OmniLogImportError::corruptArchive();
    const ArchiveBytes data = bytesOf(*bytes);
    if (isZipArchive(data)) {
      const std::vector<std::string> texts = mainLogTexts(data, options.sizeCap);
      accumulator.archivesRead += 1;
      accumulator.logFilesRead += static_cast<std::int64_t>(texts.size());
      for (const std::string& text : texts) accumulator.add(parseText(text, options, newID));
      return;
    }
    if (auto parsed = parseGzipSideBySide(*bytes, options, newID)) {
      accumulator.archivesRead += 1;
      accumulator.logFilesRead += 1;
      accumulator.add(std::move(*parsed));
      return;
    }
    // Every byte sequence reads as Latin-1, so no file is left unreadable here.
    accumulator.logFilesRead += 1;
    accumulator.add(parseText(*bytes, options, newID));
    return;
  }
  // A plain log is parsed piece by piece as it is read, with no copy of the whole file.
  std::string piece;
  accumulator.logFilesRead += 1;
  accumulator.add(parsePieces(
      [&](const auto& take) {
        for (std::uint64_t at = 0;; at += piece.size()) {
          readAt(log.fd, file, at, pieceSize, piece);
          if (piece.empty()) return;
          take(piece);
        }
      },
      options, newID));
}

}  // namespace

OmniLogImportResult importStudioLogs(const std::vector<std::filesystem::path>& files,
                                     std::stop_token stop) {
  StudioLogImportOptions options;
  options.stop = std::move(stop);
  return importStudioLogs(files, options);
}

OmniLogImportResult importStudioLogs(const std::vector<std::filesystem::path>& files,
                                     const StudioLogImportOptions& options) {
  try {
    const UUIDSource newID = importIDs(options);
    StudioLogAccumulator accumulator;
    for (const std::filesystem::path& file : files) importFile(file, options, newID, accumulator);
    return std::move(accumulator).finish();
  } catch (const std::bad_alloc&) {
    throw OmniLogImportError::outOfMemory();
  } catch (const std::length_error&) {
    // A string or list asked to grow past what it can hold.
    throw OmniLogImportError::outOfMemory();
  }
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
    job.inkUsedUl = normalizedInkAmounts(estimate->inkUsedUl);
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
