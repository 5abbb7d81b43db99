// The session's events on the main thread: snapshots, raised alarms, job names, job events.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode_text.hpp"
#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

namespace {

// Tells a newly raised alarm from a standing one.
std::string alarmKey(const PrinterAlarm& alarm) {
  return alarm.code + "|" + alarm.message;
}

}  // namespace

// --- The listen task ------------------------------------------------------------------------

void TintwellViewModel::drainSessionEvents() {
  if (!authorizationKnown_) return;
  const auto& session = state_.session.get();
  if (!session) return;
  if (restartsUnderWay_ > 0) {
    // Which of these belong to the link before the restart is known only once the session
    // has said where the new link begins; until then they wait here, in order.
    while (auto event = session->nextEvent()) heldEvents_.push_back(std::move(*event));
    return;
  }
  for (;;) {
    std::optional<SessionEvent> event;
    if (!heldEvents_.empty()) {
      event = std::move(heldEvents_.front());
      heldEvents_.pop_front();
    } else {
      event = session->nextEvent();
    }
    if (!event) return;
    // What the link before the last restart said changes nothing; look at the next at once.
    if (isOutdated(*event)) continue;
    {
      ModelChangeHub::Batch batch(hub_);
      handleSessionEvent(*event);
    }
    break;
  }
  // One event per turn of the main queue, so that the views and the user's actions run
  // between them; the next turn is queued behind whatever is waiting already.
  std::weak_ptr<TintwellViewModel*> weak = self_;
  environment_.mainQueue.post([weak] {
    if (auto self = weak.lock()) (*self)->drainSessionEvents();
  });
}

bool TintwellViewModel::isOutdated(const SessionEvent& event) const {
  switch (event.kind()) {
    case SessionEvent::Kind::pairingToken:
    case SessionEvent::Kind::certificatePin:
      // The session keeps its credentials across restarts that do not forget them.
      return event.generation < credentialGeneration_;
    case SessionEvent::Kind::snapshot:
    case SessionEvent::Kind::jobEvent:
    case SessionEvent::Kind::completedJobs:
      break;
  }
  return event.generation < restartGeneration_;
}

PrinterSessionPort::Started TintwellViewModel::beginRestart(bool dropsCredentials) {
  ++restartsUnderWay_;
  MainQueue& queue = environment_.mainQueue;
  std::weak_ptr<TintwellViewModel*> weak = self_;
  // Runs on whichever thread the session reports from; the queue outlives the session.
  return [&queue, weak, dropsCredentials](ConnectionGeneration generation) {
    queue.post([weak, generation, dropsCredentials] {
      if (auto self = weak.lock()) (*self)->restartBegan(generation, dropsCredentials);
    });
  };
}

void TintwellViewModel::restartBegan(ConnectionGeneration generation, bool dropsCredentials) {
  restartGeneration_ = std::max(restartGeneration_, generation);
  if (dropsCredentials) credentialGeneration_ = std::max(credentialGeneration_, generation);
  if (restartsUnderWay_ > 0) --restartsUnderWay_;
  if (restartsUnderWay_ == 0) drainSessionEvents();
}

// --- One event ------------------------------------------------------------------------------

void TintwellViewModel::handleSessionEvent(const SessionEvent& event) {
  switch (event.kind()) {
    case SessionEvent::Kind::snapshot:
      handleSnapshot(*event.snapshot());
      break;
    case SessionEvent::Kind::jobEvent: {
      JobEvent named = *event.jobEvent();
      named.applyJobName(snapshot().jobNames);
      appendJobEvent(std::move(named));
      break;
    }
    case SessionEvent::Kind::completedJobs:
      mergeCompletedJobs(*event.completedJobs());
      break;
    case SessionEvent::Kind::pairingToken: {
      // An empty token is no token: storing it would forget the pairing.
      const std::string token = trimmed(*event.pairingToken());
      if (!token.empty()) ignoringStorageFailure([&] { savePairingToken(token); });
      break;
    }
    case SessionEvent::Kind::certificatePin: {
      const std::string pin = trimmed(*event.certificatePin());
      if (!pin.empty()) ignoringStorageFailure([&] { settings_.saveCertificatePin(pin); });
      break;
    }
  }
}

void TintwellViewModel::handleSnapshot(const PrinterSnapshot& next) {
  ModelChangeHub::Batch batch(hub_);
  std::set<std::string> standing;
  for (const auto& alarm : snapshot().alarms) standing.insert(alarmKey(alarm));
  const std::optional<bool> wasPresent = snapshot().wasteTankPresent;
  const bool sawReachableBefore = state_.sawReachableSnapshot.get();
  if (next.reachable) state_.sawReachableSnapshot.set(true);

  detectCartridgeSwaps(next);
  std::set<std::string> raised;
  for (const auto& alarm : next.alarms) {
    const std::string key = alarmKey(alarm);
    if (!standing.contains(key) && raised.insert(key).second) trackWasteSwapAlarm(alarm.code);
  }
  detectWasteTankChange(wasPresent, next.wasteTankPresent);
  applyMaintenanceObservation(next.maintenanceObservation, totalCartridgeRemainMl(next));

  state_.snapshot.set(next);
  refreshInkSupplyAlerts();
  applyJobNames(snapshot().jobNames);
  // The first reachable snapshot since start or the last address change only sets the
  // baseline: what it shows active was raised before we looked.
  if (sawReachableBefore) recordRaisedAlarms(snapshot(), standing);
}

void TintwellViewModel::recordRaisedAlarms(const PrinterSnapshot& next,
                                           const std::set<std::string>& standing) {
  std::set<std::string> recorded;
  for (const auto& alarm : next.alarms) {
    const std::string key = alarmKey(alarm);
    // The same alarm listed twice in one report is raised once.
    if (standing.contains(key) || !recorded.insert(key).second) continue;
    const Instant now = environment_.clock.now();
    const AlarmRecord record = AlarmRecord::make(now, alarm.code, alarm.level, alarm.message,
                                                 alarmMessage(alarm.code).value_or(""));
    mergeAlarms({record});
    notifications_.post(alarmDisplayTitle(record.code, record.message, record.title),
                        alarmSummaryLine(record.code, record.level, record.message, record.title));
  }
}

// --- Job names and job events ---------------------------------------------------------------

void TintwellViewModel::applyJobNames(const JobNames& names) {
  if (names.empty()) return;
  ModelChangeHub::Batch batch(hub_);

  // Worked out on copies: the list is marked changed, and the activity tab rebuilt, only when
  // an event really changed, not at every snapshot that carries names.
  const auto& listed = events();
  std::vector<std::pair<std::size_t, JobEvent>> renamed;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (listed[i].kind != EventKind::job) continue;
    JobEvent event = listed[i];
    // A task id filled in from the detail is stored as well.
    if (event.applyJobName(names) || event.taskID != listed[i].taskID) {
      renamed.emplace_back(i, std::move(event));
    }
  }
  if (!renamed.empty()) {
    state_.events.edit([&](std::vector<JobEvent>& list) {
      for (auto& [at, event] : renamed) list[at] = std::move(event);
    });
    ignoringStorageFailure([&] { settings_.saveEvents(events()); });
  }

  // The name table is short and the history long: look the named tasks up, not every job.
  auto& finder = jobFinder();
  const auto& jobs = completedJobs();
  std::vector<std::pair<std::size_t, const std::string*>> renames;
  std::vector<std::string> renamedTasks;
  for (const auto& [taskID, name] : names) {
    if (name.empty()) continue;
    for (const std::size_t at : finder.positions(taskID, jobs)) {
      if (jobs[at].name == name) continue;
      renames.emplace_back(at, &name);
      renamedTasks.push_back(taskID);
    }
  }
  if (renames.empty()) return;
  state_.completedJobs.edit([&](CompletedJobList& list) {
    for (const auto& [at, name] : renames) list[at].name = *name;
  });
  // A new name moves no job: the finder stays good.
  jobFinderMarks_ = hub_.marks(ModelProperty::completedJobs);
  saveCompletedJobs(&renamedTasks);
}

CompletedJobFinder& TintwellViewModel::jobFinder() {
  const std::uint64_t marks = hub_.marks(ModelProperty::completedJobs);
  // A write of an equal list marks nothing and leaves every job where it was.
  if (!jobFinderBuilt_ || marks != jobFinderMarks_) {
    jobFinder_.rebuild(completedJobs());
    jobFinderMarks_ = marks;
    jobFinderBuilt_ = true;
  }
  return jobFinder_;
}

void TintwellViewModel::saveCompletedJobs(const std::vector<std::string>* touched) {
  const auto& jobs = completedJobs();
  if (touched == nullptr || !jobsStored_) {
    jobsStored_ = ignoringStorageFailure([&] { settings_.database().replaceCompletedJobs(jobs); });
    return;
  }
  auto& finder = jobFinder();
  std::set<std::string_view> named(touched->begin(), touched->end());
  store::ListChanges<CompletedJobRecord> changes;
  for (const std::string_view id : named) {
    const auto found = finder.positions(id, jobs);
    // A named id the list no longer holds was folded into another record.
    if (found.empty()) changes.removed.emplace_back(id);
    for (const std::size_t at : found) changes.written.push_back(&jobs[at]);
  }
  jobsStored_ =
      ignoringStorageFailure([&] { settings_.database().replaceCompletedJobs(jobs, changes); });
}

void TintwellViewModel::appendJobEvent(JobEvent event) {
  if (event.taskID && isIgnoredTaskID(*event.taskID)) return;
  ModelChangeHub::Batch batch(hub_);
  if (event.kind == EventKind::job) {
    state_.events.edit([&](std::vector<JobEvent>& list) {
      list.insert(list.begin(), event);
      if (list.size() > static_cast<std::size_t>(store::SettingsStore::eventLimit)) {
        list.erase(list.begin() + store::SettingsStore::eventLimit, list.end());
      }
    });
    ignoringStorageFailure([&] { settings_.saveEvents(events()); });
  }
  notifications_.post(event.title, event.detail);
}

}  // namespace tintwell::model
