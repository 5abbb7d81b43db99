#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/ink_keys.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "history/maintenance_counter_sample.hpp"
#include "history/maintenance_snapshot.hpp"
#include "printer/snapshot_display.hpp"
#include "studio_import/changed_studio_log_files.hpp"

namespace tintwell::store {

using KnownCartridgeSerials = std::map<std::string, KnownCartridgeSerial, std::less<>>;
using CartridgeRefillResets = std::map<std::string, CartridgeRefillReset, std::less<>>;

// One row of the settings table: its key, the type of its value and the value that a missing
// row, or one that cannot be read as the type, gives. The store's loads, "Clear all" and the
// model's initial values all take the default from here. Converts to its key.
template <class T>
struct Setting {
  using Value = T;

  std::string_view key;
  T (*makeDefault)();

  T defaultValue() const { return makeDefault(); }
  constexpr operator std::string_view() const { return key; }
};

// The rows of the settings table.
namespace settingsKey {
inline constexpr Setting<std::string> host{"host", [] { return std::string(); }};
inline constexpr Setting<bool> cartridgeGalleryExpanded{"cartridgeGalleryExpanded",
                                                        [] { return true; }};
inline constexpr Setting<bool> includeInkUsageEstimates{"includeInkUsageEstimates",
                                                        [] { return false; }};
inline constexpr Setting<bool> allowCartridgeRefillReset{"allowCartridgeRefillReset",
                                                         [] { return false; }};
inline constexpr Setting<bool> suppressInkLowAlerts{"suppressInkLowAlerts", [] { return false; }};
inline constexpr Setting<bool> hideNozzleChecksInJobs{"hideNozzleChecksInJobs",
                                                      [] { return false; }};
inline constexpr Setting<bool> inkSupplyTrackingStarted{"inkSupplyTrackingStarted",
                                                        [] { return false; }};
inline constexpr Setting<TemperatureUnit> temperatureUnit{"temperatureUnit",
                                                          [] { return TemperatureUnit::celsius; }};
inline constexpr Setting<std::int64_t> inkSupplyAlertLevel{"inkSupplyAlertLevel",
                                                           [] { return std::int64_t{3}; }};
inline constexpr Setting<std::int64_t> studioLogParserVersion{"studioLogParserVersion",
                                                              [] { return std::int64_t{0}; }};
inline constexpr Setting<std::set<std::string>> dismissedInkSupplyAlerts{
    "dismissedInkSupplyAlerts", [] { return std::set<std::string>(); }};
inline constexpr Setting<KnownCartridgeSerials> knownCartridgeSerials{
    "knownCartridgeSerials", [] { return KnownCartridgeSerials(); }};
inline constexpr Setting<CartridgeRefillResets> cartridgeRefillResets{
    "cartridgeRefillResets", [] { return CartridgeRefillResets(); }};
inline constexpr Setting<std::optional<Instant>> initialSetupDate{
    "initialSetupDate", [] { return std::optional<Instant>(); }};
inline constexpr Setting<InkPriceTable> cartridgeCosts{"cartridgeCosts", defaultInkPrices};
inline constexpr Setting<InkStockTable> cartridgeInventoryOnHand{"cartridgeInventoryOnHand",
                                                                 [] { return InkStockTable(); }};
inline constexpr Setting<MaintenanceSnapshot> maintenanceSnapshot{
    "maintenanceSnapshot", [] { return MaintenanceSnapshot(); }};
inline constexpr Setting<std::vector<MaintenanceCounterSample>> maintenanceCounterSamples{
    "maintenanceCounterSamples", [] { return std::vector<MaintenanceCounterSample>(); }};
inline constexpr Setting<LogModificationTimes> studioLogFileMTimes{
    "studioLogFileMTimes", [] { return LogModificationTimes(); }};
// "1" once the preferences file of a sandboxed earlier build was looked for.
inline constexpr Setting<bool> sandboxPrefsMigrated{"sandboxPrefsMigrated", [] { return false; }};
// The older history files that were read and could not be decoded, each with the identity it
// had then ({"completedJobs.json": "inode:size:mtime"}), so they are not read at every start.
inline constexpr Setting<std::string> refusedOlderHistoryFiles{"refusedOlderHistoryFiles",
                                                               [] { return std::string(); }};
// Written by earlier builds only; moved into the secret store when found.
inline constexpr Setting<std::string> pairingToken{"pairingToken", [] { return std::string(); }};
}  // namespace settingsKey

// The user defaults beside the database.
namespace defaultsKey {
inline constexpr std::string_view printerHost = "printerHost";
inline constexpr std::string_view cartridgeGalleryExpanded = "cartridgeGalleryExpanded";
inline constexpr std::string_view initialSetupDate = "initialSetupDate";
inline constexpr std::string_view cartridgeCosts = "cartridgeCosts";
inline constexpr std::string_view studioLogFileMTimes = "studioLogFileMTimes";
inline constexpr std::string_view historyDirectoryPath = "historyDirectoryPath";
// Older values, read once.
inline constexpr std::string_view jobEvents = "jobEvents";
inline constexpr std::string_view pairingToken = "pairingToken";
}  // namespace defaultsKey

}  // namespace tintwell::store
