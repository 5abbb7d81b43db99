// The model's state, its construction from the store, and the start of the session and the sync.

#include "model/tintwell_view_model.hpp"

#include <algorithm>
#include <utility>

#include "base/unicode_text.hpp"
#include "store/database_error.hpp"

namespace tintwell::model {

// A stored setting starts at the value its missing row gives; the prices alone start empty,
// as the store's load that follows always sets them.
ModelState::ModelState(ModelChangeHub& hub)
    : snapshot(hub, ModelProperty::snapshot),
      events(hub, ModelProperty::events),
      completedJobs(hub, ModelProperty::completedJobs),
      cartridgeChanges(hub, ModelProperty::cartridgeChanges),
      alarmHistory(hub, ModelProperty::alarmHistory),
      cartridgeCosts(hub, ModelProperty::cartridgeCosts),
      cartridgeInventoryOnHand(hub, ModelProperty::cartridgeInventoryOnHand,
                               store::settingsKey::cartridgeInventoryOnHand.defaultValue()),
      maintenance(hub, ModelProperty::maintenance,
                  store::settingsKey::maintenanceSnapshot.defaultValue()),
      maintenanceCounterSamples(hub, ModelProperty::maintenanceCounterSamples,
                                store::settingsKey::maintenanceCounterSamples.defaultValue()),
      inkSupplyAlertLevel(hub, ModelProperty::inkSupplyAlertLevel,
                          store::settingsKey::inkSupplyAlertLevel.defaultValue()),
      hideNozzleChecksInJobs(hub, ModelProperty::hideNozzleChecksInJobs,
                             store::settingsKey::hideNozzleChecksInJobs.defaultValue()),
      temperatureUnit(hub, ModelProperty::temperatureUnit,
                      store::settingsKey::temperatureUnit.defaultValue()),
      suppressInkLowAlerts(hub, ModelProperty::suppressInkLowAlerts,
                           store::settingsKey::suppressInkLowAlerts.defaultValue()),
      dismissedInkSupplyAlerts(hub, ModelProperty::dismissedInkSupplyAlerts,
                               store::settingsKey::dismissedInkSupplyAlerts.defaultValue()),
      presentedInkSupplyAlerts(hub, ModelProperty::presentedInkSupplyAlerts),
      initialSetupDate(hub, ModelProperty::initialSetupDate,
                       store::settingsKey::initialSetupDate.defaultValue()),
      cartridgeGalleryExpanded(hub, ModelProperty::cartridgeGalleryExpanded,
                               store::settingsKey::cartridgeGalleryExpanded.defaultValue()),
      includeInkUsageEstimates(hub, ModelProperty::includeInkUsageEstimates,
                               store::settingsKey::includeInkUsageEstimates.defaultValue()),
      allowCartridgeRefillReset(hub, ModelProperty::allowCartridgeRefillReset,
                                store::settingsKey::allowCartridgeRefillReset.defaultValue()),
      cartridgeRefillResets(hub, ModelProperty::cartridgeRefillResets,
                            store::settingsKey::cartridgeRefillResets.defaultValue()),
      host(hub, ModelProperty::host, store::settingsKey::host.defaultValue()),
      notificationsAllowed(hub, ModelProperty::notificationsAllowed, false),
      studioSyncStatus(hub, ModelProperty::studioSyncStatus),
      isSyncingStudioLogs(hub, ModelProperty::isSyncingStudioLogs, false),
      session(hub, ModelProperty::session),
      listenTask(hub, ModelProperty::listenTask),
      started(hub, ModelProperty::started, false),
      sawReachableSnapshot(hub, ModelProperty::sawReachableSnapshot, false),
      studioSyncTask(hub, ModelProperty::studioSyncTask),
      knownCartridgeSerials(hub, ModelProperty::knownCartridgeSerials),
      cartridgeSerialBaselineReady(hub, ModelProperty::cartridgeSerialBaselineReady, false),
      wasteSwapSawFull(hub, ModelProperty::wasteSwapSawFull, false),
      wasteSwapSawRemoved(hub, ModelProperty::wasteSwapSawRemoved, false),
      inkSupplyTrackingStarted(hub, ModelProperty::inkSupplyTrackingStarted,
                               store::settingsKey::inkSupplyTrackingStarted.defaultValue()),
      acknowledgedInkSupplyAlerts(hub, ModelProperty::acknowledgedInkSupplyAlerts),
      hasPairingToken(hub, ModelProperty::hasPairingToken, false),
      isImportingStudioArchives(hub, ModelProperty::isImportingStudioArchives, false),
      studioArchiveImportStatus(hub, ModelProperty::studioArchiveImportStatus),
      studioArchiveImportError(hub, ModelProperty::studioArchiveImportError),
      historyNotSaved(hub, ModelProperty::historyNotSaved) {}

bool TintwellViewModel::ignoringStorageFailure(const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const store::DatabaseError&) {
    // The next change writes the value again; meanwhile historyNotSaved says so.
    return false;
  }
}

std::optional<std::string> historyNotSavedLine(
    store::DatabasePlacement placement, const std::string& historyFile,
    const std::vector<store::TintwellDatabase::FailedWrite>& failedWrites) {
  const std::string lead = "History is not being saved: ";
  // A write that fails is the more pressing: not even this run's history is kept.
  if (!failedWrites.empty()) {
    return lead + "writing to the history database failed (" + failedWrites.front().error + ")";
  }
  switch (placement) {
    case store::DatabasePlacement::historyFolder:
      return std::nullopt;
    case store::DatabasePlacement::temporaryFolder:
      return lead + historyFile +
             " could not be opened for writing; this run's history is kept in a temporary "
             "folder";
    case store::DatabasePlacement::inMemory:
      return lead + historyFile +
             " could not be opened for writing; this run's history is kept in memory";
  }
  return std::nullopt;
}

void TintwellViewModel::refreshHistoryNotSaved() {
  ModelChangeHub::Batch batch(hub_);
  const std::string historyFile =
      (settings_.historyDirectory() / std::string(store::TintwellDatabase::fileName)).string();
  state_.historyNotSaved.set(historyNotSavedLine(settings_.databasePlacement(), historyFile,
                                                 settings_.database().failedWrites()));
}

TintwellViewModel::TintwellViewModel(store::SettingsStore& settings,
                                     NotificationService& notifications,
                                     ModelEnvironment environment)
    : settings_(settings),
      notifications_(notifications),
      environment_(environment),
      state_(hub_),
      self_(std::make_shared<TintwellViewModel*>(this)),
      parseResults_(std::make_shared<MainQueueGate>(environment_.mainQueue)) {
  ModelChangeHub::Batch batch(hub_);
  // Every write's outcome, the store's own included; they all run on the main thread. A model
  // built later on the same store takes the listener over.
  settings_.database().setFailedWritesListener([weak = std::weak_ptr(self_)] {
    if (auto self = weak.lock()) (*self)->refreshHistoryNotSaved();
  });
  loadStoredState();
  refreshHistoryNotSaved();
  // The pairing token is read at start, with the session that needs it.
  PrinterSnapshot snapshot;
  if (!host().empty()) {
    snapshot.link = LinkPhase::connecting;
    snapshot.statusMessage = "Connecting to " + host() + "\u2026";
  } else {
    snapshot.link = LinkPhase::needsAddress;
    snapshot.statusMessage = "Enter the printer address to set up Tintwell.";
  }
  state_.snapshot.edit([&](PrinterSnapshot& s) {
    s.link = snapshot.link;
    s.reachable = false;
    s.statusMessage = std::move(snapshot.statusMessage);
  });
}

TintwellViewModel::~TintwellViewModel() {
  // Tasks still queued on the main thread find the model gone and do nothing. The session
  // goes with the state below: it stops its link and joins its threads, and what they post
  // meanwhile is one of those tasks.
  self_.reset();
  studioSyncStart_.cancel();
  // A parse in flight is asked to stop; whatever it finds later stays on its own thread.
  parseResults_->close();
  parseStop_.request_stop();
}

void TintwellViewModel::loadStoredState() {
  state_.host.set(settings_.loadHost());
  loadStoredRecordsAndSettings();
  // Built aside and set whole, so observers never see a half-filled map.
  KnownSerialMap known;
  for (const auto& [key, stored] : settings_.loadKnownCartridgeSerials()) {
    known.emplace(key, KnownSerial{stored.serial, stored.remainMl});
  }
  state_.knownCartridgeSerials.set(std::move(known));
}

void TintwellViewModel::loadStoredRecordsAndSettings() {
  state_.events.set(settings_.loadEvents());
  state_.completedJobs.set(settings_.database().loadCompletedJobs());
  // What the load read is what the store holds.
  jobsStored_ = true;
  removeIgnoredTasks();
  // Learnt now, so that the first job to finish finds its place at once.
  jobFinder();
  state_.cartridgeChanges.set(settings_.loadCartridgeChanges());
  state_.alarmHistory.set(settings_.database().loadAlarms());
  state_.cartridgeCosts.set(settings_.loadCartridgeCosts());
  state_.cartridgeInventoryOnHand.set(settings_.loadCartridgeInventoryOnHand());
  state_.maintenance.set(settings_.loadMaintenance());
  state_.maintenanceCounterSamples.set(settings_.loadMaintenanceCounterSamples());
  state_.inkSupplyAlertLevel.set(settings_.loadInkSupplyAlertLevel());
  state_.hideNozzleChecksInJobs.set(settings_.loadHideNozzleChecksInJobs());
  state_.temperatureUnit.set(settings_.loadTemperatureUnit());
  state_.suppressInkLowAlerts.set(settings_.loadSuppressInkLowAlerts());
  state_.dismissedInkSupplyAlerts.set(settings_.loadDismissedInkSupplyAlerts());
  state_.inkSupplyTrackingStarted.set(settings_.loadInkSupplyTrackingStarted() ||
                                      !cartridgeInventoryOnHand().empty());
  state_.initialSetupDate.set(settings_.loadInitialSetupDate());
  state_.cartridgeGalleryExpanded.set(settings_.loadCartridgeGalleryExpanded());
  state_.includeInkUsageEstimates.set(settings_.loadIncludeInkUsageEstimates());
  state_.allowCartridgeRefillReset.set(settings_.loadAllowCartridgeRefillReset());
  state_.cartridgeRefillResets.set(settings_.loadCartridgeRefillResets());
}

void TintwellViewModel::removeIgnoredTasks() {
  ModelChangeHub::Batch batch(hub_);
  // Almost always there is nothing to remove; the long list is copied only when there is.
  if (std::any_of(completedJobs().begin(), completedJobs().end(),
                  [](const CompletedJobRecord& r) { return isIgnoredTaskID(r.taskID); })) {
    state_.completedJobs.set(removingIgnoredJobs(completedJobs()));
    saveCompletedJobs();
  }
  std::vector<JobEvent> kept;
  for (const auto& event : events()) {
    if (!event.taskID || !isIgnoredTaskID(*event.taskID)) kept.push_back(event);
  }
  if (kept.size() < events().size()) {
    state_.events.set(std::move(kept));
    ignoringStorageFailure([&] { settings_.saveEvents(events()); });
  }
}

// An address of nothing but blanks counts as none. A printer that stops answering asks for setup
// only while no token is held; with one, it is treated as merely out of reach.
bool TintwellViewModel::needsSetup() const {
  if (trimmedView(host()).empty()) return true;
  switch (snapshot().link) {
    case LinkPhase::pairing:
      return true;
    case LinkPhase::notResponding:
      return !hasPairingToken();
    default:
      return false;
  }
}

// A token of only whitespace counts as no token.
void TintwellViewModel::noteStoredPairingToken(const std::string& token) {
  state_.hasPairingToken.set(!trimmedView(token).empty());
}

void TintwellViewModel::savePairingToken(const std::string& token) {
  ModelChangeHub::Batch batch(hub_);
  settings_.savePairingToken(token);
  // Kept for the run even when the keyring refused it, so the flag follows the token.
  noteStoredPairingToken(token);
}

void TintwellViewModel::start() {
  if (state_.started.get()) return;
  ModelChangeHub::Batch batch(hub_);
  state_.started.set(true);

  const store::PairingCredentials credentials = settings_.loadPairingCredentials();
  noteStoredPairingToken(credentials.pairingToken);
  std::shared_ptr<PrinterSessionPort> session = environment_.sessions.makeSession(
      host(), credentials.pairingToken, credentials.certificatePin);
  state_.session.set(session);

  // The listen task. Events wait in the session's queue until the authorisation is known,
  // so that none of them is announced while notifications would still be dropped.
  state_.listenTask.set(nextTaskID_++);
  MainQueue& queue = environment_.mainQueue;
  std::weak_ptr<TintwellViewModel*> weak = self_;
  session->setWakeUp([&queue, weak] {
    queue.post([weak] {
      if (auto self = weak.lock()) (*self)->drainSessionEvents();
    });
  });
  queue.post([weak] {
    auto self = weak.lock();
    if (!self) return;
    TintwellViewModel& model = **self;
    model.notifications_.refreshAuthorization([weak] {
      auto again = weak.lock();
      if (!again) return;
      TintwellViewModel& m = **again;
      {
        ModelChangeHub::Batch answered(m.hub_);
        m.state_.notificationsAllowed.set(m.notifications_.isAuthorized());
      }
      m.authorizationKnown_ = true;
      m.drainSessionEvents();
    });
  });

  // The session-start task.
  queue.post([weak] {
    if (auto self = weak.lock()) {
      if (auto s = (*self)->state_.session.get()) s->start();
    }
  });

  startScheduledStudioSync();
}

void TintwellViewModel::startScheduledStudioSync() {
  // Unforced, so only changed logs are read, and delayed by `studioSyncDelay`, two seconds.
  startStudioSync(/*force=*/false, /*userInitiated=*/false, studioSyncDelay);
}

}  // namespace tintwell::model
