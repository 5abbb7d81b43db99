#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "accounting/ink_supply_alert.hpp"
#include "accounting/tank_remaining_estimate.hpp"
#include "base/instant.hpp"
#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/completed_job_finder.hpp"
#include "history/completed_job_record.hpp"
#include "history/ink_keys.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "history/maintenance_counter_sample.hpp"
#include "history/maintenance_snapshot.hpp"
#include "link/session_event.hpp"
#include "model/main_queue_gate.hpp"
#include "model/model_change_hub.hpp"
#include "model/model_environment.hpp"
#include "model/notification_service.hpp"
#include "printer/job_event.hpp"
#include "printer/printer_snapshot.hpp"
#include "printer/snapshot_display.hpp"
#include "store/settings_store.hpp"
#include "studio_import/omni_log_import_result.hpp"

namespace tintwell::model {

// The last serial and millilitres the model saw in one tank slot.
struct KnownSerial {
  std::string serial;
  std::optional<double> remain;
  bool operator==(const KnownSerial&) const = default;
};
using KnownSerialMap = std::map<std::string, KnownSerial, std::less<>>;

// Identifies a task the model started; equal ids are the same task.
using ModelTaskID = std::uint64_t;

// What one Studio log parse on the worker gave: the result, or the text of the error that
// ended it.
struct StudioParseOutcome {
  std::optional<OmniLogImportResult> result;
  std::string error;
  bool studioLogsNotFound = false;
};

// The line the last Studio log sync left, and whether that run failed: the colour of the
// line comes from the outcome, never from its words.
struct StudioSyncStatus {
  std::string text;
  bool failed = false;
  bool operator==(const StudioSyncStatus&) const = default;
};
// How one restore ended. `done` hears it once, on the main thread.
struct BackupRestoreOutcome {
  // Why nothing was restored (TintwellBackupError, DatabaseError); empty when it was.
  std::exception_ptr error;
  // A clear or a newer restore took its place before it was applied: nothing changed.
  bool superseded = false;
};
using BackupRestoreDone = std::function<void(BackupRestoreOutcome)>;

// The model's observable state, in its order. Each member compares on a whole-value write and
// notifies only on a difference (the serial map is never compared); `edit` notifies always.
struct ModelState {
  explicit ModelState(ModelChangeHub& hub);

  Observed<PrinterSnapshot> snapshot;
  Observed<std::vector<JobEvent>> events;
  Observed<CompletedJobList> completedJobs;
  Observed<std::vector<CartridgeChangeRecord>> cartridgeChanges;
  Observed<std::vector<AlarmRecord>> alarmHistory;
  Observed<InkPriceTable> cartridgeCosts;
  Observed<InkStockTable> cartridgeInventoryOnHand;
  Observed<MaintenanceSnapshot> maintenance;
  Observed<std::vector<MaintenanceCounterSample>> maintenanceCounterSamples;
  Observed<std::int64_t> inkSupplyAlertLevel;
  Observed<bool> hideNozzleChecksInJobs;
  Observed<TemperatureUnit> temperatureUnit;
  Observed<bool> suppressInkLowAlerts;
  Observed<std::set<std::string>> dismissedInkSupplyAlerts;
  Observed<std::vector<InkSupplyAlert>> presentedInkSupplyAlerts;
  Observed<std::optional<Instant>> initialSetupDate;
  Observed<bool> cartridgeGalleryExpanded;
  Observed<bool> includeInkUsageEstimates;
  Observed<bool> allowCartridgeRefillReset;
  Observed<store::CartridgeRefillResets> cartridgeRefillResets;
  Observed<std::string> host;
  Observed<bool> notificationsAllowed;
  Observed<std::optional<StudioSyncStatus>> studioSyncStatus;
  Observed<bool> isSyncingStudioLogs;
  // Written once, by start().
  Observed<std::shared_ptr<PrinterSessionPort>> session;
  Observed<std::optional<ModelTaskID>> listenTask;
  Observed<bool> started;
  Observed<bool> sawReachableSnapshot;
  Observed<std::optional<ModelTaskID>> studioSyncTask;
  Observed<KnownSerialMap, false> knownCartridgeSerials;
  Observed<bool> cartridgeSerialBaselineReady;
  Observed<bool> wasteSwapSawFull;
  Observed<bool> wasteSwapSawRemoved;
  Observed<bool> inkSupplyTrackingStarted;
  Observed<std::set<std::string>> acknowledgedInkSupplyAlerts;
  Observed<bool> hasPairingToken;
  Observed<bool> isImportingStudioArchives;
  Observed<std::optional<std::string>> studioArchiveImportStatus;
  Observed<std::optional<std::string>> studioArchiveImportError;
  Observed<std::optional<std::string>> historyNotSaved;
};

// The one application model: the live printer state, the history, the stock and its alerts,
// and a mirror of the settings. Main thread only; the views read its getters after a change
// notification and change it only through its operations.
class TintwellViewModel {
 public:
  // How long after start the first Studio log sync waits.
  static constexpr Microseconds studioSyncDelay = std::chrono::seconds(2);

  // Loads the stored state; cannot fail. The store, the notification service and everything
  // in the environment must outlive the model.
  TintwellViewModel(store::SettingsStore& settings, NotificationService& notifications,
                    ModelEnvironment environment);
  ~TintwellViewModel();
  TintwellViewModel(const TintwellViewModel&) = delete;
  TintwellViewModel& operator=(const TintwellViewModel&) = delete;

  ModelChangeHub& changes() { return hub_; }
  const ModelState& state() const { return state_; }

  const PrinterSnapshot& snapshot() const { return state_.snapshot.get(); }
  const std::vector<JobEvent>& events() const { return state_.events.get(); }
  const CompletedJobList& completedJobs() const { return state_.completedJobs.get(); }
  // Whether completedJobs() is in display order (jobSortsBefore), as the merges and the load
  // leave it; known without a pass over the list while only folds have changed it.
  bool completedJobsInOrder() { return jobFinder().inOrder(); }
  const std::vector<CartridgeChangeRecord>& cartridgeChanges() const {
    return state_.cartridgeChanges.get();
  }
  const std::vector<AlarmRecord>& alarmHistory() const { return state_.alarmHistory.get(); }
  const InkPriceTable& cartridgeCosts() const { return state_.cartridgeCosts.get(); }
  const InkStockTable& cartridgeInventoryOnHand() const {
    return state_.cartridgeInventoryOnHand.get();
  }
  const MaintenanceSnapshot& maintenance() const { return state_.maintenance.get(); }
  const std::vector<MaintenanceCounterSample>& maintenanceCounterSamples() const {
    return state_.maintenanceCounterSamples.get();
  }
  std::int64_t inkSupplyAlertLevel() const { return state_.inkSupplyAlertLevel.get(); }
  bool hideNozzleChecksInJobs() const { return state_.hideNozzleChecksInJobs.get(); }
  TemperatureUnit temperatureUnit() const { return state_.temperatureUnit.get(); }
  bool suppressInkLowAlerts() const { return state_.suppressInkLowAlerts.get(); }
  const std::set<std::string>& dismissedInkSupplyAlerts() const {
    return state_.dismissedInkSupplyAlerts.get();
  }
  const std::vector<InkSupplyAlert>& presentedInkSupplyAlerts() const {
    return state_.presentedInkSupplyAlerts.get();
  }
  std::optional<Instant> initialSetupDate() const { return state_.initialSetupDate.get(); }
  bool cartridgeGalleryExpanded() const { return state_.cartridgeGalleryExpanded.get(); }
  bool includeInkUsageEstimates() const { return state_.includeInkUsageEstimates.get(); }
  bool allowCartridgeRefillReset() const { return state_.allowCartridgeRefillReset.get(); }
  const store::CartridgeRefillResets& cartridgeRefillResets() const {
    return state_.cartridgeRefillResets.get();
  }
  const std::string& host() const { return state_.host.get(); }
  bool notificationsAllowed() const { return state_.notificationsAllowed.get(); }
  // The text of the last sync's outcome.
  std::optional<std::string> studioSyncStatus() const {
    const auto& status = state_.studioSyncStatus.get();
    return status ? std::optional<std::string>(status->text) : std::nullopt;
  }
  // The last sync failed; false with no status.
  bool studioSyncFailed() const {
    const auto& status = state_.studioSyncStatus.get();
    return status && status->failed;
  }
  // Where the Studio sync reads its logs.
  std::filesystem::path studioLogsDirectory() const { return settings_.studioLogsDirectory(); }
  bool isSyncingStudioLogs() const { return state_.isSyncingStudioLogs.get(); }
  bool isImportingStudioArchives() const { return state_.isImportingStudioArchives.get(); }
  // The summary of the last archive import that succeeded.
  const std::optional<std::string>& studioArchiveImportStatus() const {
    return state_.studioArchiveImportStatus.get();
  }
  // Why the last archive import failed.
  const std::optional<std::string>& studioArchiveImportError() const {
    return state_.studioArchiveImportError.get();
  }
  // "History is not being saved: <reason>" while this run's history is not kept in the
  // history folder, or a store write failed and has not gone through since; else none.
  const std::optional<std::string>& historyNotSaved() const { return state_.historyNotSaved.get(); }

  // Creates the session, starts listening to it and schedules the first Studio sync; a
  // second call does nothing.
  void start();

  // The setup sheet is needed: no address, the printer waits for its button, or it stopped
  // answering while no pairing token is stored.
  bool needsSetup() const;
  // What `needsSetup` reads: a view showing it redraws on a change of any of these.
  static ModelPropertySet needsSetupDependencies() {
    return {ModelProperty::host, ModelProperty::snapshot, ModelProperty::hasPairingToken};
  }
  // From the flag the model keeps, never from the keyring.
  bool hasPairingToken() const { return state_.hasPairingToken.get(); }

  // --- Printer commands: each changes the model at once and passes the printer part on to
  // the session afterwards, so the caller never waits for the network -----------------------
  void connectTo(std::string_view address);
  void saveAddressAndConnect(std::string_view address);
  void forgetPrinter();
  void refresh();
  void requestNotificationPermission();

  // --- What the session's events use -------------------------------------------------------
  // Puts the printer's job names into the listed job events and the completed jobs; stores
  // each list only when a name in it changed.
  void applyJobNames(const JobNames& names);
  // Lists a job event (newest first, at most the store's `eventLimit`) and announces it; an alert
  // is announced only, a nozzle check's placeholder task neither.
  void appendJobEvent(JobEvent event);

  // --- Refill resets and remaining estimates -----------------------------------------------
  void setIncludeInkUsageEstimates(bool include);
  void setAllowCartridgeRefillReset(bool allow);
  void resetInkRemaining(InkCostKey key, Instant at);
  void resetMoistRemaining(int index, std::optional<double> startingMl, Instant at);
  std::map<InkCostKey, TankRemainingEstimate> remainingByKey() const;
  std::map<int, TankRemainingEstimate> moistRemainingByIndex() const;

  // --- Settings the views change -----------------------------------------------------------
  void setTemperatureUnit(TemperatureUnit unit);
  void setHideNozzleChecksInJobs(bool hide);
  // Stores the start of that local day, or no date.
  void setInitialSetupDate(std::optional<Instant> date);
  void setCartridgeCosts(InkPriceTable costs);
  void setCartridgeGalleryExpanded(bool expanded);
  void resetDismissedInkSupplyAlerts();
  void clearStudioSyncStatus();

  // --- Clear history, backup and restore ---------------------------------------------------
  // Empties the history and resets the settings that belong to it, store first: throws
  // DatabaseError when the store could not be reset, and then nothing has changed but that a
  // Studio sync and a restore in flight were called off.
  void clearHistory();
  // Throws DatabaseError or TintwellBackupError. An export whose writes failed leaves no file.
  void exportBackup(const std::filesystem::path& file);
  // Calls off Studio work and any restore in flight (its `done` hears so at once), reads and
  // decodes the file on the parse worker, then applies it here in one transaction and tells
  // `done`. A failed restore leaves store and model unchanged.
  void restoreBackup(std::filesystem::path file, BackupRestoreDone done);
  bool isRestoringBackup() const { return backupRestore_.has_value(); }
  // Where files of the application's own that are not the history go for a moment (the
  // export before it is saved): a folder private to the user, never the system's temporary
  // folder.
  std::filesystem::path privateFilesDirectory() const { return settings_.privateFilesDirectory(); }

  // --- Studio log sync ---------------------------------------------------------------------
  // Replaces any running sync with a new one that starts after `after`. Only the changed
  // main.log files of the Studio log folder are read (all of them with `force`), on the parse
  // worker; the result is merged here. A run that was replaced or called off changes nothing.
  void startStudioSync(bool force, bool userInitiated, Microseconds after);

  // Imports the Studio archives or log files the user picked, as one import: read and parsed
  // on the parse worker, merged here, summed up in `studioArchiveImportStatus` or failed in
  // `studioArchiveImportError`. A newer import replaces one still parsing. No files: nothing.
  void importStudioArchives(std::vector<std::filesystem::path> files);
  // Empties both archive lines.
  void clearStudioArchiveImportStatus();

  // --- Ink stock and supply alerts ---------------------------------------------------------
  void setInventoryOnHand(InkStockTable counts);
  void adjustInventory(CartridgeInventoryKey key, std::int64_t delta);
  std::int64_t inventoryCount(CartridgeInventoryKey key) const;
  void setInkSupplyAlertLevel(std::int64_t level);
  void setSuppressInkLowAlerts(bool suppress);
  void refreshInkSupplyAlerts();
  void acknowledgeInkSupplyAlerts();
  void dontAlertAgain(const std::string& alertID);

  // --- History merges and persistence ------------------------------------------------------
  CompletedJobUpsertStats mergeCompletedJobs(const std::vector<CompletedJobRecord>& jobs);
  CartridgeChangeUpsertStats mergeCartridgeChanges(
      const std::vector<CartridgeChangeRecord>& changes);
  AlarmUpsertStats mergeAlarms(const std::vector<AlarmRecord>& alarms);
  void applyMaintenanceObservation(const std::optional<MaintenanceObservation>& observation,
                                   std::optional<double> inkRemainMl);
  void recordCounterSample(const MaintenanceObservation& observation,
                           std::optional<double> inkRemainMl);
  // Throws the first DatabaseError.
  void saveHistory();
  // Throws DatabaseError when the history could not be saved; the merges stay in memory.
  OmniLogImportResult applyImportResult(OmniLogImportResult result);

  // --- Cartridge and waste-tank change detection (called while a snapshot is handled) -----
  void detectCartridgeSwaps(const PrinterSnapshot& snapshot);
  void trackWasteSwapAlarm(std::string_view code);
  void detectWasteTankChange(std::optional<bool> wasPresent, std::optional<bool> isPresent);
  void saveKnownCartridgeSerials();
  void resetCartridgeSerialBaseline();

 private:
  void loadStoredState();
  // Every stored record and setting the model mirrors, but the address and the known serials.
  void loadStoredRecordsAndSettings();
  void removeIgnoredTasks();
  // Puts one tank's refill reset in the place of any earlier one and stores the map.
  void recordRefillReset(const std::string& tankKey, double startingMl, Instant at);
  // After a restore: the session, or before start the link phase, follows the restored address.
  void handOverRestoredAddress();
  // Ends the restore in flight, if any, as superseded.
  void supersedeBackupRestore();
  // Applies what the worker read for `run`, unless another restore or a clear came since.
  void finishBackupRestore(ModelTaskID run, std::exception_ptr readError,
                           std::shared_ptr<const store::TintwellBackup> backup);

  // The listen task: takes the session's events one at a time, on the main thread, once the
  // notification authorisation is known.
  void drainSessionEvents();
  // Everything one session event changes. Each runs inside its own batch.
  void handleSessionEvent(const SessionEvent& event);
  // Whether the event belongs to a link from before the last restarting command.
  bool isOutdated(const SessionEvent& event) const;
  void handleSnapshot(const PrinterSnapshot& next);
  void recordRaisedAlarms(const PrinterSnapshot& next, const std::set<std::string>& standing);

  // For a restarting command given to the session: counts it as under way and hands back
  // what brings its generation to the main queue. Until every such generation is in, the
  // listen task holds the events it takes. `dropsCredentials` for a forgetting restart or a
  // new configuration, which also outdate the pairing token and pin events before them.
  PrinterSessionPort::Started beginRestart(bool dropsCredentials);
  void restartBegan(ConnectionGeneration generation, bool dropsCredentials);
  // What every address change clears: the alarm and serial baselines and the waste sequence.
  void resetLinkBaselines();
  // Writes the link phase into the snapshot in place, `reachable` with it.
  void setLinkInPlace(LinkPhase phase, std::string message);
  // Finds completed jobs by task id; learns the list again after any change it did not make.
  CompletedJobFinder& jobFinder();
  // Writes the job list. `touched` names the task ids of every job that may differ since the
  // last write that went through (added, changed or gone), when the caller knows them: then
  // only those are compared.
  void saveCompletedJobs(const std::vector<std::string>* touched = nullptr);

  // The first Studio log sync after start.
  void startScheduledStudioSync();
  // Calls off any Studio sync or archive import in flight: whatever it finds later is dropped.
  void cancelStudioWork();

  // Parses `files` on the worker; `done` runs on the main thread, unless the model is gone.
  void parseStudioLogs(std::vector<std::filesystem::path> files,
                       std::function<void(TintwellViewModel&, StudioParseOutcome)> done);
  // The body of one sync run, once its delay has passed.
  void runStudioSync(ModelTaskID run, bool userInitiated, bool forceAll);
  // Finds the changed logs and hands them to the worker, or ends the run when there are none
  // or the folder is missing.
  void scanStudioLogs(ModelTaskID run, bool forceAll);
  void applyStudioSyncParse(ModelTaskID run, StudioParseOutcome outcome,
                            LogModificationTimes current);
  // Ends the current run: with no failure as a success.
  void endStudioSync(ModelTaskID run, const std::optional<StudioParseOutcome>& failure);
  bool isCurrentStudioSync(ModelTaskID run) const;
  void applyStudioArchiveParse(ModelTaskID import, StudioParseOutcome outcome);

  friend struct TintwellViewModelTestAccess;

  // Stores the token and keeps the flag that `hasPairingToken` answers from.
  void savePairingToken(const std::string& token);
  void noteStoredPairingToken(const std::string& token);

  // Runs a store write whose failure the model does not report itself (historyNotSaved does,
  // and the database logs it); the value in memory stays and is written again at the next
  // change. True when the write went through.
  static bool ignoringStorageFailure(const std::function<void()>& write);
  // Follows the store's placement and its record of failed writes.
  void refreshHistoryNotSaved();

  store::SettingsStore& settings_;
  NotificationService& notifications_;
  ModelEnvironment environment_;
  ModelChangeHub hub_;
  ModelState state_;

  // Listening: the session's events may be taken once the authorisation answer is in.
  bool authorizationKnown_ = false;
  // The current Studio sync run: its delay, and what it was started with.
  ScheduledTask studioSyncStart_;
  struct StudioSyncRun {
    ModelTaskID id = 0;
    bool userInitiated = false;
    bool upgradeParser = false;
  };
  std::optional<StudioSyncRun> studioSyncRun_;
  // The archive import in flight.
  std::optional<ModelTaskID> studioArchiveImport_;
  // The restore being read on the worker; the flag lets a job still waiting skip the read.
  struct BackupRestoreRun {
    ModelTaskID id = 0;
    BackupRestoreDone done;
    std::shared_ptr<std::atomic<bool>> calledOff;
  };
  std::optional<BackupRestoreRun> backupRestore_;
  ModelTaskID nextTaskID_ = 1;
  // Restarting commands: the newest generation each kind of them began, the commands whose
  // generation has not reached the main queue yet, and the events held until it has.
  ConnectionGeneration restartGeneration_ = 0;
  ConnectionGeneration credentialGeneration_ = 0;
  int restartsUnderWay_ = 0;
  std::deque<SessionEvent> heldEvents_;
  // The job finder and the change count of the job list it follows.
  CompletedJobFinder jobFinder_;
  std::uint64_t jobFinderMarks_ = 0;
  bool jobFinderBuilt_ = false;
  // Whether the last write of the job list went through, so that the store holds the list as
  // it is in memory apart from what changed since.
  bool jobsStored_ = true;
  // The remaining-ml estimates, kept until one of their inputs changes.
  struct InkEstimates {
    PropertyMarks inputs;
    std::map<InkCostKey, TankRemainingEstimate> byKey;
  };
  struct FluidEstimates {
    PropertyMarks inputs;
    std::vector<FluidTank> tanks;
    std::map<int, TankRemainingEstimate> byIndex;
  };
  mutable std::optional<InkEstimates> inkEstimates_;
  mutable std::optional<FluidEstimates> fluidEstimates_;
  // Whether the store holds the counter samples as they are in memory.
  bool samplesStored_ = true;
  // Lets tasks posted to the main queue find out that the model is gone.
  std::shared_ptr<TintwellViewModel*> self_;
  // Asked to stop when Studio work is called off or the model goes; parses started since
  // then take a fresh one.
  std::stop_source parseStop_;
  // The parse jobs' way back to the main queue, closed when the model goes.
  std::shared_ptr<MainQueueGate> parseResults_;
};

// The one line that sums up an import; `source` is "Studio folder" or "archive".
std::string importSummaryText(const OmniLogImportResult& result, std::string_view source,
                              const std::optional<std::string>& databasePath);

// The line of `historyNotSaved` for a database in that place (`historyFile` names the file in
// the history folder) with those writes standing failed; none when the history is kept.
std::optional<std::string> historyNotSavedLine(
    store::DatabasePlacement placement, const std::string& historyFile,
    const std::vector<store::TintwellDatabase::FailedWrite>& failedWrites);

// The keys whose count (0 when absent) is below the level.
std::set<std::string> keysBelowAlertLevel(const std::set<std::string>& keys,
                                          const InkStockTable& counts, std::int64_t level);

// The millilitres left in the cartridges that report more than none; absent when none does.
std::optional<double> totalCartridgeRemainMl(const PrinterSnapshot& snapshot);

}  // namespace tintwell::model
