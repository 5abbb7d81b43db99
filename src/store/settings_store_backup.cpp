// Building a backup from the store, writing it, and applying one.

#include <iterator>
#include <set>
#include <system_error>

#include "base/number_text.hpp"
#include "base/system_log.hpp"
#include "base/unicode_text.hpp"
#include "store/private_files.hpp"
#include "store/settings_keys.hpp"
#include "store/settings_store.hpp"
#include "store/settings_values.hpp"
#include "store/tintwell_backup.hpp"

namespace tintwell::store {

// Turns the store's settings and history into a backup value, writes that value to a file, and
// puts one back. The way out goes through the store's loaders, so a missing or unreadable row
// enters the backup as its default. The way back works in three stages: every row text and merged
// list is prepared first, one transaction then replaces the stored data, and the user-default
// copies and older leftovers follow once it has succeeded. An error in the first two stages
// therefore leaves the database and those copies as they were.
TintwellBackup SettingsStore::makeBackup(Instant exportedAt) {
  TintwellBackup backup;
  backup.exportedAt = exportedAt;
  backup.host = loadHost();
  backup.cartridgeGalleryExpanded = loadCartridgeGalleryExpanded();
  backup.includeInkUsageEstimates = loadIncludeInkUsageEstimates();
  backup.allowCartridgeRefillReset = loadAllowCartridgeRefillReset();
  // Only the resets are listed, without their map keys, because each one carries its `tankKey` and
  // `applyBackup` rebuilds the map from that. With no resets the field stays absent instead of
  // holding an empty list.
  if (const auto resets = loadCartridgeRefillResets(); !resets.empty()) {
    auto& list = backup.cartridgeRefillResets.emplace();
    for (const auto& [tank, reset] : resets) list.push_back(reset);
  }
  backup.initialSetupDate = loadInitialSetupDate();
  backup.cartridgeCosts = loadCartridgeCosts();
  backup.cartridgeInventoryOnHand = loadCartridgeInventoryOnHand();
  backup.inkSupplyAlertLevel = loadInkSupplyAlertLevel();
  backup.hideNozzleChecksInJobs = loadHideNozzleChecksInJobs();
  backup.temperatureUnit = std::string(rawValue(loadTemperatureUnit()));
  backup.suppressInkLowAlerts = loadSuppressInkLowAlerts();
  backup.inkSupplyTrackingStarted = loadInkSupplyTrackingStarted();
  if (const auto dismissed = loadDismissedInkSupplyAlerts(); !dismissed.empty()) {
    backup.dismissedInkSupplyAlerts.emplace(dismissed.begin(), dismissed.end());
  }
  backup.studioLogFileMTimes = loadStudioLogFileMTimes();
  if (auto maintenance = loadMaintenance(); !maintenance.isEmpty())
    backup.maintenance = std::move(maintenance);
  if (auto samples = loadMaintenanceCounterSamples(); !samples.empty()) {
    backup.maintenanceCounterSamples = std::move(samples);
  }
  backup.events = loadEvents();
  // `jobs` is a local copy of the list, so its records can be moved out instead of copied.
  CompletedJobList jobs = database_->loadCompletedJobs();
  backup.completedJobs.assign(std::make_move_iterator(jobs.begin()),
                              std::make_move_iterator(jobs.end()));
  // This load also removes placeholder records from the table when it finds some, so making a
  // backup can write to the database.
  backup.cartridgeChanges = loadCartridgeChanges();
  backup.alarmHistory = database_->loadAlarms();
  return backup;
}

void SettingsStore::exportBackup(const std::filesystem::path& file, Instant exportedAt) {
  // Encoding stays outside the `try`, so its own error reaches the caller unchanged and the file
  // has not been touched by then. Only a system error from the write becomes `writeFailed`.
  const std::string bytes = makeBackup(exportedAt).encodedData();
  try {
    writePrivateFileAtomically(file, bytes);
  } catch (const std::system_error& error) {
    throw TintwellBackupError::writeFailed(error.code().message());
  }
}

namespace {

// The value's stored text; a value the decoder let through always has one.
std::string storedText(std::string_view key, const JSONValue& value) {
  auto text = settingsValue::storableJSONText(value);
  if (!text) {
    throw TintwellBackupError::decodeFailed("\"" + std::string(key) +
                                            "\" holds a value that cannot be stored");
  }
  return std::move(*text);
}

// Keeps the order and the first record of each id: events with ids A, B, A give the first A and
// then B.
std::vector<JobEvent> firstOfEachID(const std::vector<JobEvent>& events) {
  std::set<UUID> seen;
  std::vector<JobEvent> kept;
  for (const JobEvent& event : events) {
    if (seen.insert(event.id).second) kept.push_back(event);
  }
  return kept;
}

}  // namespace

void SettingsStore::applyBackup(const TintwellBackup& backup) {
  // Checked before any field is used, since the fields of another format version may not mean the
  // same.
  if (backup.formatVersion != TintwellBackup::currentFormatVersion) {
    throw TintwellBackupError::unsupportedFormatVersion(backup.formatVersion);
  }
  using Row = std::optional<std::string>;

  // Every stored form is worked out before the transaction, so nothing in it can fail but
  // the database.
  const std::string host = trimmed(backup.host);
  CartridgeRefillResets resets;
  for (const CartridgeRefillReset& reset :
       backup.cartridgeRefillResets.value_or(std::vector<CartridgeRefillReset>())) {
    // When a tank key is repeated the last reset wins, unlike events, where the first one does.
    resets.insert_or_assign(reset.tankKey, reset);
  }
  const Row resetsRow = resets.empty() ? Row()
                                       : storedText(settingsKey::cartridgeRefillResets,
                                                    settingsValue::refillResetsJSON(resets));
  const Row setupDateRow =
      backup.initialSetupDate ? Row(settingsValue::dateText(*backup.initialSetupDate)) : Row();
  // An empty price table is replaced by the default prices, so this row always has text.
  const InkPriceTable& costs =
      backup.cartridgeCosts.empty() ? defaultInkPrices() : backup.cartridgeCosts;
  const std::string costsRow =
      storedText(settingsKey::cartridgeCosts, settingsValue::pricesJSON(costs));
  const InkStockTable onHand = mergeMoistureInventory(backup.cartridgeInventoryOnHand);
  // The two moisturizing tanks together may pass what an export could write back.
  for (const auto& [key, count] : onHand) {
    // Checks the merged counts, not the backup's own, because two counts that each fit can have a
    // sum that does not.
    if (!TintwellBackup::holdsStockCount(count)) {
      throw TintwellBackupError::decodeFailed("\"cartridgeInventoryOnHand." + key +
                                              "\" is too large");
    }
  }
  const Row onHandRow = onHand.empty() ? Row()
                                       : storedText(settingsKey::cartridgeInventoryOnHand,
                                                    settingsValue::stockJSON(onHand));
  // A negative level becomes 0, so -5 is stored as 0 while 20 stays 20. There is no upper bound
  // here.
  const std::int64_t alertLevel = backup.inkSupplyAlertLevel < 0 ? 0 : backup.inkSupplyAlertLevel;
  // Only the exact text "fahrenheit" selects that unit; anything else, "Fahrenheit" included,
  // gives celsius.
  const TemperatureUnit unit = backup.temperatureUnit == "fahrenheit" ? TemperatureUnit::fahrenheit
                                                                      : TemperatureUnit::celsius;
  // Stock entries left after the merge switch tracking on, even when the backup says false or
  // lacks the flag.
  const bool trackingStarted = backup.inkSupplyTrackingStarted.value_or(false) || !onHand.empty();
  std::set<std::string> dismissed;
  if (backup.dismissedInkSupplyAlerts) {
    dismissed.insert(backup.dismissedInkSupplyAlerts->begin(),
                     backup.dismissedInkSupplyAlerts->end());
  }
  const Row dismissedRow = dismissed.empty()
                               ? Row()
                               : storedText(settingsKey::dismissedInkSupplyAlerts,
                                            settingsValue::dismissedAlertsJSON(dismissed));
  // Written even when the backup lists no log files, unlike the optional rows, which then get no
  // text.
  const std::string timesRow =
      storedText(settingsKey::studioLogFileMTimes,
                 settingsValue::modificationTimesJSON(backup.studioLogFileMTimes));
  const MaintenanceSnapshot maintenance = backup.maintenance.value_or(MaintenanceSnapshot());
  const Row maintenanceRow = maintenance.isEmpty()
                                 ? Row()
                                 : storedText(settingsKey::maintenanceSnapshot,
                                              maintenance.toJSON(DateCoding::secondsSince2001));
  const auto& samples = backup.maintenanceCounterSamples;
  // The test for an absent list comes first, because `samples->empty()` may only be asked of a
  // list that is there.
  const Row samplesRow = !samples || samples->empty()
                             ? Row()
                             : storedText(settingsKey::maintenanceCounterSamples,
                                          settingsValue::samplesJSON(*samples));

  // One record per id, as the merges of live data keep them.
  const std::vector<JobEvent> events = firstOfEachID(backup.events);
  CompletedJobList jobs;
  upsertCompletedJobs(backup.completedJobs, jobs);
  std::vector<CartridgeChangeRecord> changes;
  // Placeholders go before the merge, so none of them can be merged with a real record.
  upsertCartridgeChanges(removingPlaceholderCartridgeChanges(backup.cartridgeChanges), changes);
  std::vector<AlarmRecord> alarms;
  upsertAlarms(backup.alarmHistory, alarms);

  database_->write([&](TintwellDatabase::Transaction& transaction) {
    transaction.setSetting(settingsKey::host, host.empty() ? Row() : Row(host));
    transaction.setSetting(settingsKey::cartridgeGalleryExpanded,
                           settingsValue::boolText(backup.cartridgeGalleryExpanded));
    // A switch the backup lacks is written as false, so a restore also turns off one that is on
    // now.
    transaction.setSetting(
        settingsKey::includeInkUsageEstimates,
        settingsValue::boolText(backup.includeInkUsageEstimates.value_or(false)));
    transaction.setSetting(
        settingsKey::allowCartridgeRefillReset,
        settingsValue::boolText(backup.allowCartridgeRefillReset.value_or(false)));
    transaction.setSetting(settingsKey::cartridgeRefillResets, resetsRow);
    transaction.setSetting(settingsKey::initialSetupDate, setupDateRow);
    transaction.setSetting(settingsKey::cartridgeCosts, costsRow);
    transaction.setSetting(settingsKey::cartridgeInventoryOnHand, onHandRow);
    transaction.setSetting(settingsKey::inkSupplyAlertLevel, formatInteger(alertLevel));
    transaction.setSetting(settingsKey::hideNozzleChecksInJobs,
                           settingsValue::boolText(backup.hideNozzleChecksInJobs.value_or(false)));
    transaction.setSetting(settingsKey::temperatureUnit, std::string(rawValue(unit)));
    transaction.setSetting(settingsKey::suppressInkLowAlerts,
                           settingsValue::boolText(backup.suppressInkLowAlerts.value_or(false)));
    transaction.setSetting(settingsKey::inkSupplyTrackingStarted,
                           settingsValue::boolText(trackingStarted));
    transaction.setSetting(settingsKey::dismissedInkSupplyAlerts, dismissedRow);
    transaction.setSetting(settingsKey::studioLogFileMTimes, timesRow);
    transaction.setSetting(settingsKey::maintenanceSnapshot, maintenanceRow);
    transaction.setSetting(settingsKey::maintenanceCounterSamples, samplesRow);
    // Repeated ids are already gone when the limit of 50 applies, so they take no places from
    // other events.
    transaction.replaceEvents(events, eventLimit);
    transaction.replaceCompletedJobs(jobs);
    transaction.replaceCartridgeChanges(changes);
    transaction.replaceAlarms(alarms);
    // With this marker set, `migrateSandboxPreferencesIfNeeded` returns at once. Without it, a
    // later start could fill an address or setup date the backup left empty from the older
    // preferences file.
    transaction.setSetting(settingsKey::sandboxPrefsMigrated, "1");
  });

  // Only what the database now holds is mirrored, and only once it holds it.
  if (host.empty()) {
    // `migrateLegacyStorageIfNeeded` copies this user default into a missing row, so an old
    // address left here would come back at a later start. The setup date below is removed for the
    // same reason.
    defaults_.removeValue(defaultsKey::printerHost);
  } else {
    defaults_.setValue(defaultsKey::printerHost, host);
  }
  defaults_.setValue(defaultsKey::cartridgeGalleryExpanded, backup.cartridgeGalleryExpanded);
  if (backup.initialSetupDate) {
    defaults_.setValue(defaultsKey::initialSetupDate,
                       secondsFromInstant(*backup.initialSetupDate, DateCoding::secondsSince2001));
  } else {
    defaults_.removeValue(defaultsKey::initialSetupDate);
  }
  defaults_.setValue(defaultsKey::cartridgeCosts, DefaultsData{costsRow});
  defaults_.setValue(defaultsKey::studioLogFileMTimes, DefaultsData{timesRow});
  // `loadEvents` falls back to this list while the table has no events, so it would reappear after
  // restoring a backup without any.
  defaults_.removeValue(defaultsKey::jobEvents);
  // Older history files are imported into empty tables, so they too could refill a list restored
  // as empty. They are removed only after the transaction, so a failed restore keeps them.
  removeLegacyHistoryFiles();
  // A token from a file is paired with no certificate yet: the next login adopts one.
  if (backup.pairingToken) {
    // The database is already committed here, so a refusal by the secret store is logged and not
    // thrown: the restore itself has succeeded.
    if (!savePairingCredentials(PairingCredentials{*backup.pairingToken, std::string()})) {
      writeLog(LogLevel::error, "settings", "The restored pairing token is kept for this run only",
               "");
    }
  }
}

}  // namespace tintwell::store
