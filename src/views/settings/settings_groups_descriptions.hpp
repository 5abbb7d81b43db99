#pragma once

// Texts and rules of the refill, alert, history and backup groups of the settings window,
// without any widget.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/instant.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "views/kit/color_role.hpp"

namespace tintwell::model {
class TintwellViewModel;
}

namespace tintwell::views::settings {

// "Silenced: Black, Moisturizing Fluid" for the silenced stock keys, sorted by name; keys that
// name no stock item are left out; "No items silenced." when none is left.
std::string silencedItemsText(const std::set<std::string>& dismissed);
// The reset clears every silenced key, even one that names no stock item.
bool resetSilencedEnabled(const std::set<std::string>& dismissed);

// The help text of the Ink Low alerts group, naming the current alert level.
std::string inkAlertsHelpText(std::int64_t alertLevel);

// The Studio log block as it stands: the two buttons and the two lines under them.
struct StudioBlockState {
  bool syncing = false;
  bool importing = false;
  std::optional<std::string> importStatus;
  std::optional<std::string> syncStatus;
  // The sync that left `syncStatus` failed.
  bool syncFailed = false;
  std::optional<std::string> importError;
};

struct StudioBlock {
  std::string syncLabel;
  bool syncEnabled = true;
  std::string importLabel;
  bool importEnabled = true;
  // The archive's summary, else the sync's outcome; none: no line.
  std::optional<std::string> status;
  // Red for a sync that failed, whatever its text says; grey for a result.
  ColorRole statusRole = ColorRole::secondaryText;
  std::optional<std::string> error;
};
StudioBlock studioBlock(const StudioBlockState& state);

// What "Clear all" would remove. The defaults: nothing to clear.
struct ClearableContent {
  std::size_t events = 0;
  std::size_t completedJobs = 0;
  std::size_t cartridgeChanges = 0;
  std::size_t alarms = 0;
  std::size_t onHandEntries = 0;
  std::optional<Instant> initialSetupDate;
  InkPriceTable cartridgeCosts = defaultInkPrices();
  std::size_t counterSamples = 0;
  std::size_t refillResets = 0;
};
ClearableContent clearableContent(const model::TintwellViewModel& model);
// Enabled unless there is nothing to clear; prices count when they differ from the defaults in
// any key or value.
bool clearAllEnabled(const ClearableContent& content);

// A folder as the help text names it: below `home`, with the home folder written as "~".
std::string folderWithTilde(const std::filesystem::path& folder, const std::filesystem::path& home);

// The file the export writes before the save panel opens: "TintwellBackup-<UUID>.tintwellbackup".
std::string temporaryBackupFileName(std::string_view uuid);

}  // namespace tintwell::views::settings
