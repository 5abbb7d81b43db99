// Feeds arbitrary bytes to the backup file reader. Reading either gives a backup or throws
// TintwellBackupError (anything else is a finding). A backup that was read writes a file that
// reads back with the same contents, and never with a pairing token.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/tintwell_backup.hpp"

namespace {

using namespace tintwell;
using tintwell::store::TintwellBackup;
using tintwell::store::TintwellBackupError;

void require(bool condition) {
  if (!condition) std::abort();
}

// What survives a write and a read unchanged; dates may move by a rounding step.
bool sameContents(const TintwellBackup& a, const TintwellBackup& b) {
  return a.formatVersion == b.formatVersion && a.host == b.host &&
         a.cartridgeGalleryExpanded == b.cartridgeGalleryExpanded &&
         a.includeInkUsageEstimates == b.includeInkUsageEstimates &&
         a.cartridgeCosts == b.cartridgeCosts &&
         a.cartridgeInventoryOnHand == b.cartridgeInventoryOnHand &&
         a.inkSupplyAlertLevel == b.inkSupplyAlertLevel && a.temperatureUnit == b.temperatureUnit &&
         a.dismissedInkSupplyAlerts == b.dismissedInkSupplyAlerts &&
         a.events.size() == b.events.size() && a.completedJobs.size() == b.completedJobs.size() &&
         a.cartridgeChanges.size() == b.cartridgeChanges.size() &&
         a.alarmHistory.size() == b.alarmHistory.size() &&
         a.initialSetupDate.has_value() == b.initialSetupDate.has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A small limit, so that the check before parsing is reached too.
  const std::size_t limit = 64 * 1024;
  TintwellBackup backup;
  try {
    backup = TintwellBackup::decode(bytes, limit);
  } catch (const TintwellBackupError& error) {
    require(error.what()[0] != '\0');
    return 0;
  }
  require(size <= limit);
  require(backup.formatVersion == TintwellBackup::currentFormatVersion);

  std::string written;
  try {
    written = backup.encodedData();
  } catch (const TintwellBackupError& error) {
    // Only what a file cannot hold (a stock count beyond what a double keeps exactly).
    require(error.kind() == TintwellBackupError::Kind::encodeFailed);
    return 0;
  }
  const TintwellBackup again = TintwellBackup::decode(written);
  require(!again.pairingToken.has_value());
  require(sameContents(backup, again));
  return 0;
}
