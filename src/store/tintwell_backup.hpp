#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/completed_job_record.hpp"
#include "history/ink_keys.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "history/maintenance_counter_sample.hpp"
#include "history/maintenance_snapshot.hpp"
#include "printer/job_event.hpp"
#include "studio_import/changed_studio_log_files.hpp"

namespace tintwell::store {

// Why a backup could not be made, read or written. The text is shown to the user as it is.
class TintwellBackupError : public std::runtime_error {
 public:
  enum class Kind { unsupportedFormatVersion, decodeFailed, encodeFailed, readFailed, writeFailed };

  static TintwellBackupError unsupportedFormatVersion(std::int64_t version);
  static TintwellBackupError decodeFailed(const std::string& description);
  static TintwellBackupError encodeFailed(const std::string& description);
  static TintwellBackupError readFailed(const std::string& description);
  static TintwellBackupError writeFailed(const std::string& description);

  Kind kind() const { return kind_; }
  // The version of an unsupported file, else 0.
  std::int64_t formatVersion() const { return version_; }
  // The description the case carries.
  const std::string& detail() const { return detail_; }

 private:
  TintwellBackupError(Kind kind, std::string detail, const std::string& text,
                      std::int64_t version = 0)
      : std::runtime_error(text), kind_(kind), detail_(std::move(detail)), version_(version) {}

  Kind kind_;
  std::string detail_;
  std::int64_t version_;
};

// One backup file: every setting the user chose and the whole history. Dates in the file
// are seconds since 1970; the Studio log times stay in their stored form, seconds since 2001.
// Optional members that are absent are left out of the file.
struct TintwellBackup {
  static constexpr std::int64_t currentFormatVersion = 1;
  // Larger files are refused when read and never written.
  static constexpr std::size_t maxFileBytes = std::size_t{256} << 20;
  static constexpr std::string_view fileExtension = "tintwellbackup";
  // The file's numbers are doubles, which hold integers exactly only up to 2^53; a count
  // beyond that would not read back as what is stored.
  static constexpr bool holdsStockCount(std::int64_t count) {
    constexpr std::int64_t largest = std::int64_t{1} << 53;
    return count <= largest && count >= -largest;
  }

  std::int64_t formatVersion = currentFormatVersion;
  Instant exportedAt{};
  std::string host;
  // Read from a file when it holds one; never written, so a backup never carries it.
  std::optional<std::string> pairingToken;
  bool cartridgeGalleryExpanded = true;
  std::optional<bool> includeInkUsageEstimates;
  std::optional<bool> allowCartridgeRefillReset;
  // One per tank key.
  std::optional<std::vector<CartridgeRefillReset>> cartridgeRefillResets;
  std::optional<Instant> initialSetupDate;
  InkPriceTable cartridgeCosts;
  InkStockTable cartridgeInventoryOnHand;
  std::int64_t inkSupplyAlertLevel = 3;
  std::optional<bool> hideNozzleChecksInJobs;
  std::optional<std::string> temperatureUnit;
  std::optional<bool> suppressInkLowAlerts;
  std::optional<bool> inkSupplyTrackingStarted;
  std::optional<std::vector<std::string>> dismissedInkSupplyAlerts;
  LogModificationTimes studioLogFileMTimes;
  std::optional<MaintenanceSnapshot> maintenance;
  std::optional<std::vector<MaintenanceCounterSample>> maintenanceCounterSamples;
  std::vector<JobEvent> events;
  std::vector<CompletedJobRecord> completedJobs;
  std::vector<CartridgeChangeRecord> cartridgeChanges;
  std::vector<AlarmRecord> alarmHistory;

  // Strict: bytes over `maxBytes`, text that is not JSON or not UTF-8, a key repeated in one
  // object, a missing required key, a value of the wrong type, a fraction or an out-of-range
  // number where an integer belongs, a number that is not finite, a date out of range, a
  // tank key given twice, a negative price or amount of ink, or a stock count beyond
  // `holdsStockCount` all throw decodeFailed naming the key. A file of another format
  // version throws unsupportedFormatVersion, checked before the rest is read.
  static TintwellBackup decode(std::string_view bytes, std::size_t maxBytes = maxFileBytes);
  // The whole file, through a symbolic link when it is one, refused (readFailed) when it
  // cannot be read or is not a regular file, or (decodeFailed) when it is larger than
  // `maxBytes`, before any of it is read.
  static std::string readFile(const std::filesystem::path& file,
                              std::size_t maxBytes = maxFileBytes);
  // Pretty-printed JSON with the keys of every object in ascending order, without the
  // pairing token. Throws encodeFailed for a number that is not finite, a text that is not
  // UTF-8 or a result over `maxBytes`.
  std::string encodedData(std::size_t maxBytes = maxFileBytes) const;
  // "Tintwell Backup yyyy-MM-dd.tintwellbackup", the day in the current time zone.
  static std::string defaultFileName(Instant date);

  bool operator==(const TintwellBackup&) const = default;
};

}  // namespace tintwell::store
