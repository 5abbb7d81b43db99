// Clearing the history, writing a backup of what the model shows, and restoring one.

#include <algorithm>

#include "model/tintwell_view_model.hpp"
#include "store/tintwell_backup.hpp"

namespace tintwell::model {

void TintwellViewModel::clearHistory() {
  ModelChangeHub::Batch batch(hub_);
  // Whatever a sync finds from here on belongs to the history being cleared.
  cancelStudioWork();

  // The store first, in one transaction: when it fails, the model keeps showing what the
  // store still holds.
  settings_.resetAll();

  // What resetAll left, from the same defaults.
  state_.events.set({});
  state_.completedJobs.set({});
  jobsStored_ = true;
  state_.cartridgeChanges.set({});
  state_.alarmHistory.set({});
  state_.cartridgeInventoryOnHand.set(store::settingsKey::cartridgeInventoryOnHand.defaultValue());
  state_.inkSupplyTrackingStarted.set(store::settingsKey::inkSupplyTrackingStarted.defaultValue());
  state_.dismissedInkSupplyAlerts.set(store::settingsKey::dismissedInkSupplyAlerts.defaultValue());
  state_.acknowledgedInkSupplyAlerts.set({});
  state_.presentedInkSupplyAlerts.set({});
  state_.maintenance.set(store::settingsKey::maintenanceSnapshot.defaultValue());
  state_.maintenanceCounterSamples.set(
      store::settingsKey::maintenanceCounterSamples.defaultValue());
  state_.cartridgeCosts.set(store::settingsKey::cartridgeCosts.defaultValue());
  state_.initialSetupDate.set(store::settingsKey::initialSetupDate.defaultValue());
  state_.includeInkUsageEstimates.set(store::settingsKey::includeInkUsageEstimates.defaultValue());
  state_.allowCartridgeRefillReset.set(
      store::settingsKey::allowCartridgeRefillReset.defaultValue());
  state_.cartridgeRefillResets.set(store::settingsKey::cartridgeRefillResets.defaultValue());
  state_.studioSyncStatus.set(std::nullopt);
  resetCartridgeSerialBaseline();
  state_.wasteSwapSawFull.set(false);
  state_.wasteSwapSawRemoved.set(false);
}

void TintwellViewModel::exportBackup(const std::filesystem::path& file) {
  // The file is built from the store, so the store must first hold exactly what the model
  // shows; any write that fails ends the export before a file exists.
  saveHistory();
  settings_.saveEvents(events());
  settings_.saveHost(host());
  settings_.saveCartridgeCosts(cartridgeCosts());
  settings_.saveCartridgeInventoryOnHand(cartridgeInventoryOnHand());
  settings_.saveMaintenance(maintenance());
  settings_.saveMaintenanceCounterSamples(maintenanceCounterSamples());
  settings_.saveInkSupplyAlertLevel(std::max<std::int64_t>(inkSupplyAlertLevel(), 0));
  settings_.saveHideNozzleChecksInJobs(hideNozzleChecksInJobs());
  settings_.saveTemperatureUnit(temperatureUnit());
  settings_.saveSuppressInkLowAlerts(suppressInkLowAlerts());
  settings_.saveInkSupplyTrackingStarted(state_.inkSupplyTrackingStarted.get());
  settings_.saveDismissedInkSupplyAlerts(dismissedInkSupplyAlerts());
  settings_.saveInitialSetupDate(initialSetupDate());
  settings_.saveCartridgeGalleryExpanded(cartridgeGalleryExpanded());
  settings_.saveIncludeInkUsageEstimates(includeInkUsageEstimates());
  settings_.saveAllowCartridgeRefillReset(allowCartridgeRefillReset());
  settings_.saveCartridgeRefillResets(cartridgeRefillResets());
  settings_.exportBackup(file, environment_.clock.now());
}

void TintwellViewModel::restoreBackup(const std::filesystem::path& file) {
  ModelChangeHub::Batch batch(hub_);
  // Called off even when the file turns out unusable: the user meant to replace the history.
  cancelStudioWork();

  // Read, checked and stored in one transaction before the model takes any of it.
  settings_.applyBackup(store::TintwellBackup::decode(store::TintwellBackup::readFile(file)));

  loadStoredRecordsAndSettings();
  // Alerts are worked out again from the next snapshot.
  state_.acknowledgedInkSupplyAlerts.set({});
  state_.presentedInkSupplyAlerts.set({});
  state_.host.set(settings_.loadHost());

  state_.studioSyncStatus.set(std::nullopt);
  // The restored address may be another printer: nothing seen so far is its baseline.
  resetLinkBaselines();

  handOverRestoredAddress();
}

void TintwellViewModel::handOverRestoredAddress() {
  // A token from the backup has replaced the stored one and dropped its pin; without one,
  // the stored token and pin stay, and the pin keeps them from reaching another printer.
  const store::PairingCredentials credentials = settings_.loadPairingCredentials();
  noteStoredPairingToken(credentials.pairingToken);

  if (state_.started.get()) {
    // Like the printer commands: what the old link still reports is dropped once the
    // session has taken the restored address and credentials.
    if (const auto& session = state_.session.get()) {
      session->configure(host(), credentials.pairingToken, credentials.certificatePin,
                         beginRestart(true));
    }
    return;
  }
  // Not started yet: the session made at start takes the restored address; until then the
  // link line says what construction would have said for it.
  state_.snapshot.edit([&](PrinterSnapshot& s) {
    s.reachable = false;
    if (host().empty()) {
      s.link = LinkPhase::needsAddress;
      s.statusMessage = "Enter the printer address to set up Tintwell.";
    } else {
      s.link = LinkPhase::connecting;
      s.statusMessage = "Connecting to " + host() + "\u2026";
    }
  });
}

}  // namespace tintwell::model
