/*
 * Works out the texts and the button states of the settings groups from plain values, so the rules
 * can be checked without a window. Nothing here changes the model: clearableContent takes a
 * snapshot of it, and clearAllEnabled decides from that snapshot alone. studioBlock does the same
 * for the log block, from a StudioBlockState that the caller fills.
 */
#include "views/settings/settings_groups_descriptions.hpp"

#include <algorithm>
#include <vector>

#include "history/ink_keys.hpp"
#include "model/tintwell_view_model.hpp"
#include "store/tintwell_backup.hpp"

namespace tintwell::views::settings {

std::string silencedItemsText(const std::set<std::string>& dismissed) {
  std::vector<std::string> names;
  for (const auto& raw : dismissed) {
    if (const auto key = cartridgeInventoryKeyFromRawValue(raw)) {
      names.emplace_back(displayName(*key));
    }
  }
  // Tests the names and not the keys: a set holding only unknown keys gives this text too, while
  // resetSilencedEnabled still allows the reset.
  if (names.empty()) return "No items silenced.";
  // The set is ordered by raw key, which need not be the order of the displayed names.
  std::sort(names.begin(), names.end());
  std::string text = "Silenced: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return text;
}

bool resetSilencedEnabled(const std::set<std::string>& dismissed) {
  return !dismissed.empty();
}

std::string inkAlertsHelpText(std::int64_t alertLevel) {
  return "When an installed ink or moisturizing tank has fewer sealed cartridges in Ink Supply "
         "than the alert level (set on the Ink Supply tab, currently " +
         std::to_string(alertLevel) +
         "), a pop-up asks you to order ink. It shows when you open the app and again if "
         "another item runs low. Choose \u201cDon't alert me again\u201d in the pop-up to "
         "silence one item.";
}

StudioBlock studioBlock(const StudioBlockState& state) {
  StudioBlock block;
  block.syncLabel = state.syncing ? "Syncing Studio\u2026" : "Sync Studio logs";
  // Either task disables both buttons, so a sync and an import cannot be started from here while
  // the other runs; only the running one changes its label.
  block.syncEnabled = !state.syncing && !state.importing;
  block.importLabel = state.importing ? "Importing\u2026" : "Import archive\u2026";
  block.importEnabled = !state.importing && !state.syncing;
  // An archive's summary is always a result: its failures have a line of their own.
  block.status = state.importStatus ? state.importStatus : state.syncStatus;
  // The failure counts only while the sync's own text is the one shown. With an import summary
  // present and syncFailed true, the line stays grey.
  const bool failedSync = !state.importStatus && state.syncStatus && state.syncFailed;
  block.statusRole = failedSync ? ColorRole::critical : ColorRole::secondaryText;
  block.error = state.importError;
  return block;
}

// A new kind of clearable data needs a field in the struct, a line here and a test in
// clearAllEnabled; without the test, "Clear all" stays disabled when nothing else is left.
ClearableContent clearableContent(const model::TintwellViewModel& model) {
  ClearableContent content;
  content.events = model.events().size();
  content.completedJobs = model.completedJobs().size();
  content.cartridgeChanges = model.cartridgeChanges().size();
  content.alarms = model.alarmHistory().size();
  content.onHandEntries = model.cartridgeInventoryOnHand().size();
  content.initialSetupDate = model.initialSetupDate();
  content.cartridgeCosts = model.cartridgeCosts();
  content.counterSamples = model.maintenanceCounterSamples().size();
  content.refillResets = model.cartridgeRefillResets().size();
  return content;
}

bool clearAllEnabled(const ClearableContent& content) {
  const bool nothingToClear = content.events == 0 && content.completedJobs == 0 &&
                              content.cartridgeChanges == 0 && content.alarms == 0 &&
                              content.onHandEntries == 0 && !content.initialSetupDate &&
                              content.cartridgeCosts == defaultInkPrices() &&
                              content.counterSamples == 0 && content.refillResets == 0;
  return !nothingToClear;
}

std::string folderWithTilde(const std::filesystem::path& folder,
                            const std::filesystem::path& home) {
  // Normalizing works on the text alone: "." and ".." are resolved, but symbolic links are not
  // followed and the disk is not read.
  const std::string f = folder.lexically_normal().string();
  std::string h = home.lexically_normal().string();
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  // With "/" as home, every absolute path would count as lying below it, so the folder is returned
  // in full.
  if (h.empty() || h == "/") return f;
  if (f == h) return "~";
  // The slash test keeps out neighbours that merely start alike. With home "/home/me",
  // "/home/me/logs" becomes "~/logs", while "/home/media" has a "d" at that position and stays
  // whole.
  if (f.size() > h.size() && f.starts_with(h) && f[h.size()] == '/') {
    return "~" + f.substr(h.size());
  }
  return f;
}

// Uses the same extension constant as the save panel's filter and default suffix, so the names
// agree.
std::string temporaryBackupFileName(std::string_view uuid) {
  return "TintwellBackup-" + std::string(uuid) + "." +
         std::string(store::TintwellBackup::fileExtension);
}

}  // namespace tintwell::views::settings
