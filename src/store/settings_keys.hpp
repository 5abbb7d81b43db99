#pragma once

#include <string_view>

namespace tintwell::store {

// The rows of the settings table.
namespace settingsKey {
inline constexpr std::string_view host = "host";
inline constexpr std::string_view cartridgeGalleryExpanded = "cartridgeGalleryExpanded";
inline constexpr std::string_view includeInkUsageEstimates = "includeInkUsageEstimates";
inline constexpr std::string_view allowCartridgeRefillReset = "allowCartridgeRefillReset";
inline constexpr std::string_view suppressInkLowAlerts = "suppressInkLowAlerts";
inline constexpr std::string_view hideNozzleChecksInJobs = "hideNozzleChecksInJobs";
inline constexpr std::string_view inkSupplyTrackingStarted = "inkSupplyTrackingStarted";
inline constexpr std::string_view temperatureUnit = "temperatureUnit";
inline constexpr std::string_view inkSupplyAlertLevel = "inkSupplyAlertLevel";
inline constexpr std::string_view studioLogParserVersion = "studioLogParserVersion";
inline constexpr std::string_view dismissedInkSupplyAlerts = "dismissedInkSupplyAlerts";
inline constexpr std::string_view knownCartridgeSerials = "knownCartridgeSerials";
inline constexpr std::string_view cartridgeRefillResets = "cartridgeRefillResets";
inline constexpr std::string_view initialSetupDate = "initialSetupDate";
inline constexpr std::string_view cartridgeCosts = "cartridgeCosts";
inline constexpr std::string_view cartridgeInventoryOnHand = "cartridgeInventoryOnHand";
inline constexpr std::string_view maintenanceSnapshot = "maintenanceSnapshot";
inline constexpr std::string_view maintenanceCounterSamples = "maintenanceCounterSamples";
inline constexpr std::string_view studioLogFileMTimes = "studioLogFileMTimes";
inline constexpr std::string_view sandboxPrefsMigrated = "sandboxPrefsMigrated";
// Written by earlier builds only; moved into the secret store when found.
inline constexpr std::string_view pairingToken = "pairingToken";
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
