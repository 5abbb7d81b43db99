#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/uuid.hpp"
#include "studio_import/archive_bytes.hpp"
#include "studio_import/main_log_parser.hpp"
#include "studio_import/omni_log_import_result.hpp"

namespace tintwell {

// A file of the import that could not be read: the system's own error, with the file's path.
class LogFileReadError : public std::system_error {
 public:
  LogFileReadError(const std::filesystem::path& file, std::error_code code)
      : std::system_error(code, file.string()), file_(file) {}
  const std::filesystem::path& file() const noexcept { return file_; }

 private:
  std::filesystem::path file_;
};

// The import was asked to stop (StudioLogImportOptions::stop) before it was done.
class StudioLogImportCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "The Studio log import was cancelled."; }
};

// The version of what this import reads from the logs. While the stored version is below it,
// each automatic Studio sync reads every log again; the version is stored once one has.
inline constexpr std::int64_t currentStudioLogParserVersion = 1;

struct StudioLogImportOptions {
  UUIDSource newID;  // ids of the activity events; random when empty
  std::uint64_t sizeCap = kArchiveSizeCap;
  // A file that begins like gzip or ZIP is held in memory to be read; past this size it is
  // refused as damaged instead (its output could not stay within `sizeCap` anyway).
  std::uint64_t compressedSizeCap = kArchiveSizeCap;
  // A longer line is dropped, as a line the parsers do not understand is.
  std::size_t maxLineBytes = std::size_t{64} << 20;
  // How much of a plain file, and of gzip output, is parsed at a time.
  std::size_t plainPieceSize = 1 << 22;
  std::size_t gzipPieceSize = 1 << 22;
  // Polled between pieces of every file: once a stop is requested the import ends with
  // StudioLogImportCancelled, its helper thread already joined.
  std::stop_token stop;
};

// Imports Studio main.log files: plain, gzip or ZIP archives holding main.log entries, in the
// order given. The first error ends the import and nothing is returned: LogFileReadError,
// OmniLogImportError (from an archive, for a file that is not a regular file, and
// `outOfMemory` for any allocation failure) or StudioLogImportCancelled. Each file is opened
// without blocking and must be a regular file once open, so a FIFO put in a log's place
// cannot hold the import. Keeps no state between calls; imports may run at once on several
// threads.
OmniLogImportResult importStudioLogs(const std::vector<std::filesystem::path>& files,
                                     const StudioLogImportOptions& options = {});
// The same with the default options, ending early once `stop` is requested.
OmniLogImportResult importStudioLogs(const std::vector<std::filesystem::path>& files,
                                     std::stop_token stop);

// The import of texts already in memory, one after the other, as the files' texts are.
class StudioLogAccumulator {
 public:
  void add(StudioLogTextResult parsed);
  OmniLogImportResult finish() &&;

  std::int64_t archivesRead = 0;
  std::int64_t logFilesRead = 0;

 private:
  std::vector<CompletedJobRecord> jobs_;
  StudioInkVolumeEstimateIndex estimates_;
  std::vector<CartridgeSerialDiff::Observation> observations_;
  std::vector<WasteTankChangeDetector::PresenceSample> presence_;
  std::vector<AlarmRecord> alarms_;
  std::optional<MaintenanceObservation> maintenance_;
  std::vector<MaintenanceCounterSample> samples_;
  std::vector<JobEvent> events_;
};

// Gives jobs without measured ink the Studio's estimate for their print file (by pdFileNum,
// else by estimateTime), unless an earlier estimate they carry is as large; then puts the jobs
// in the job order.
void applyInkVolumeEstimates(std::vector<CompletedJobRecord>& jobs,
                             const StudioInkVolumeEstimateIndex& index);

// What the archive picker accepts, as MIME types: gzip, ZIP, plain text, any data, log files.
const std::vector<std::string_view>& importableContentTypes();

}  // namespace tintwell
