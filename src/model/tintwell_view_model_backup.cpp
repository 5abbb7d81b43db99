// Clearing the history, writing a backup of what the model shows, and restoring one.

#include <algorithm>
#include <utility>

#include "base/unicode_text.hpp"
#include "link/o1_session.hpp"
#include "link/o1_socket_error.hpp"
#include "model/tintwell_view_model.hpp"
#include "store/tintwell_backup.hpp"

namespace tintwell::model {
namespace {

// The picked file, read and checked as far as that needs neither the model nor the store: it
// runs on the parse worker.
store::TintwellBackup readBackupFile(const std::filesystem::path& file) {
  store::TintwellBackup backup =
      store::TintwellBackup::decode(store::TintwellBackup::readFile(file));
  // The address as the link would take it; the store keeps it trimmed, as every address.
  if (const std::string host = trimmed(backup.host); !host.empty()) {
    try {
      (void)O1Session::makeURL(host, UUID{});
    } catch (const O1SocketError&) {
      throw store::TintwellBackupError::decodeFailed("\"host\" is not a printer address");
    }
  }
  return backup;
}

}  // namespace

void TintwellViewModel::clearHistory() {
  ModelChangeHub::Batch batch(hub_);
  // Whatever a sync or a restore finds from here on belongs to the history being cleared.
  cancelStudioWork();
  supersedeBackupRestore();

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

void TintwellViewModel::restoreBackup(std::filesystem::path file, BackupRestoreDone done) {
  ModelChangeHub::Batch batch(hub_);
  // Called off even when the file turns out unusable: the user meant to replace the history.
  cancelStudioWork();
  supersedeBackupRestore();

  const ModelTaskID run = nextTaskID_++;
  auto calledOff = std::make_shared<std::atomic<bool>>(false);
  backupRestore_ = BackupRestoreRun{run, std::move(done), calledOff};
  MainQueue& queue = environment_.mainQueue;
  std::weak_ptr<TintwellViewModel*> weak = self_;
  // A file of hundreds of megabytes takes seconds to read and decode; the windows go on
  // meanwhile. The job holds copies only: the model is looked up again on the main thread.
  environment_.parseWorker.run([&queue, weak, run, calledOff, file = std::move(file)] {
    if (calledOff->load()) return;
    std::exception_ptr error;
    std::shared_ptr<const store::TintwellBackup> backup;
    try {
      backup = std::make_shared<const store::TintwellBackup>(readBackupFile(file));
    } catch (...) {
      error = std::current_exception();
    }
    queue.post([weak, run, error, backup = std::move(backup)] {
      if (auto self = weak.lock()) (*self)->finishBackupRestore(run, error, backup);
    });
  });
}

void TintwellViewModel::supersedeBackupRestore() {
  if (!backupRestore_) return;
  BackupRestoreRun ended = std::move(*backupRestore_);
  backupRestore_.reset();
  ended.calledOff->store(true);
  if (ended.done) ended.done(BackupRestoreOutcome{nullptr, true});
}

void TintwellViewModel::finishBackupRestore(ModelTaskID run, std::exception_ptr readError,
                                            std::shared_ptr<const store::TintwellBackup> backup) {
  // Replaced or cleared while it was read: dropped unseen.
  if (!backupRestore_ || backupRestore_->id != run) return;
  BackupRestoreDone done = std::move(backupRestore_->done);
  backupRestore_.reset();
  BackupRestoreOutcome outcome;
  try {
    ModelChangeHub::Batch batch(hub_);
    if (readError) std::rethrow_exception(readError);
    // Stored in one transaction before the model takes any of it.
    settings_.applyBackup(*backup);

    loadStoredRecordsAndSettings();
    // Alerts are worked out again from the next snapshot.
    state_.acknowledgedInkSupplyAlerts.set({});
    state_.presentedInkSupplyAlerts.set({});
    state_.host.set(settings_.loadHost());

    state_.studioSyncStatus.set(std::nullopt);
    // The restored address may be another printer: nothing seen so far is its baseline.
    resetLinkBaselines();

    handOverRestoredAddress();
  } catch (...) {
    outcome.error = std::current_exception();
  }
  if (done) done(std::move(outcome));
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
