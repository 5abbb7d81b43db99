// The history lists: merges of jobs, alarms and changes, maintenance samples, saving them.

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "history/time_window.hpp"
#include "model/activity_events.hpp"
#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

namespace {

// The task id is a job's identity here, as the id is for alarms and cartridge changes. These
// overloads return views into the record, so the record must outlive the result.
std::string_view recordID(const CompletedJobRecord& r) {
  return r.taskID;
}
std::string_view recordID(const AlarmRecord& r) {
  return r.id;
}
std::string_view recordID(const CartridgeChangeRecord& r) {
  return r.id;
}

// The upsert counts every record it matched as updated; only those it really changed are.
// Counted as the stored records that now differ or were folded into another.
template <class List, class Count>
Count reallyUpdated(const List& before, const List& after, Count matched) {
  using Record = typename List::value_type;
  std::map<std::string_view, const Record*> now;
  for (const auto& record : after) now.emplace(recordID(record), &record);
  Count changed = 0;
  for (const auto& record : before) {
    const auto is = now.find(recordID(record));
    if (is == now.end() || !(*is->second == record)) ++changed;
  }
  return std::min(matched, changed);
}

}  // namespace

CompletedJobUpsertStats TintwellViewModel::mergeCompletedJobs(
    const std::vector<CompletedJobRecord>& jobs) {
  if (jobs.empty()) return {};
  ModelChangeHub::Batch batch(hub_);
  // A few jobs (one that just finished, say) into a long history: the finder folds them in
  // where they belong, and only the records with their ids are kept for the comparison. The
  // printer's task list, polled again and again, reports its recent jobs every time: a batch
  // of jobs mostly stored already takes the same way, as it moves next to nothing.
  constexpr std::size_t fewJobs = 8;
  constexpr std::size_t taskListJobs = 256;
  const auto fewAreNew = [&](CompletedJobFinder& finder) {
    std::size_t fresh = 0;
    for (const auto& record : jobs) {
      if (finder.positions(record.taskID, completedJobs()).empty() && ++fresh > fewJobs) {
        return false;
      }
    }
    return true;
  };
  if (jobs.size() <= fewJobs || (jobs.size() <= taskListJobs && fewAreNew(jobFinder()))) {
    auto& finder = jobFinder();
    FoldedJobs folded;
    std::optional<CompletedJobUpsertStats> stats;
    state_.completedJobs.edit(
        [&](CompletedJobList& list) { stats = finder.upsertFew(jobs, list, folded); });
    if (stats) {
      jobFinderMarks_ = hub_.marks(ModelProperty::completedJobs);
      // As the full merge counts: the stored records that now differ or were folded away.
      decltype(stats->updated) changed = 0;
      for (const auto& [id, held] : folded.before) {
        const auto now = finder.positions(id, completedJobs());
        for (const auto& record : held) {
          if (now.empty() || !(completedJobs()[now.front()] == record)) ++changed;
        }
      }
      if (stats->added > 0 || changed > 0) {
        std::vector<std::string> named = std::move(folded.touched);
        named.insert(named.end(), folded.removed.begin(), folded.removed.end());
        saveCompletedJobs(&named);
      }
      stats->updated = std::min(stats->updated, changed);
      return *stats;
    }
  }
  const auto before = completedJobs();
  auto stats = state_.completedJobs.edit(
      [&](CompletedJobList& list) { return upsertCompletedJobs(jobs, list); });
  if (completedJobs() != before) saveCompletedJobs();
  stats.updated = reallyUpdated(before, completedJobs(), stats.updated);
  return stats;
}

AlarmUpsertStats TintwellViewModel::mergeAlarms(const std::vector<AlarmRecord>& alarms) {
  if (alarms.empty()) return {};
  ModelChangeHub::Batch batch(hub_);
  const auto& current = alarmHistory();
  if (alarms.size() == 1 && std::is_sorted(current.begin(), current.end(), alarmSortsBefore)) {
    // One alarm raised live, into a history in order: the upsert either adds it or fills in
    // the one record it matches, and leaves every other record where it was. Only that record
    // needs to be kept for the comparison, not the whole history.
    const auto match = matchingAlarm(alarms.front(), current);
    // Copied before the edit, because current refers to the live history and would show the record
    // already filled in.
    std::optional<AlarmRecord> matched;
    if (match) matched = current[*match];
    auto stats = state_.alarmHistory.edit(
        [&](std::vector<AlarmRecord>& list) { return upsertAlarms(alarms, list); });
    // No match means the alarm was added, which is a change in itself. With a match, the index
    // found before the edit still points at the same record, since nothing moved.
    const bool changed = !matched || !(alarmHistory()[*match] == *matched);
    if (changed) {
      ignoringStorageFailure([&] { settings_.database().replaceAlarms(alarmHistory()); });
    }
    // An added alarm or an identical repeat gives zero updates; a matched record that really
    // changed gives at most one.
    stats.updated = matched && changed ? std::min<decltype(stats.updated)>(stats.updated, 1) : 0;
    return stats;
  }
  // Several alarms at once, or a history out of order, may move or fold other records, so the
  // whole list is kept for comparison.
  const auto before = alarmHistory();
  auto stats = state_.alarmHistory.edit(
      [&](std::vector<AlarmRecord>& list) { return upsertAlarms(alarms, list); });
  if (alarmHistory() != before) {
    ignoringStorageFailure([&] { settings_.database().replaceAlarms(alarmHistory()); });
  }
  stats.updated = reallyUpdated(before, alarmHistory(), stats.updated);
  return stats;
}

namespace {

// The stock a change used up, when the record says which.
std::optional<CartridgeInventoryKey> stockKey(const CartridgeChangeRecord& record) {
  // Maintenance parts map directly to their stock. Ink is looked up by display name first and by
  // colour key second; when neither is known the result is empty and no stock is taken.
  switch (record.kind) {
    case CartridgeChangeKind::moist:
      return CartridgeInventoryKey::moist;
    case CartridgeChangeKind::waste:
      return CartridgeInventoryKey::waste;
    case CartridgeChangeKind::ink:
      break;
  }
  if (auto key = cartridgeInventoryKeyFromLabel(record.displayName)) return key;
  return cartridgeInventoryKeyFromTypeCode(record.colorKey);
}

}  // namespace

CartridgeChangeUpsertStats TintwellViewModel::mergeCartridgeChanges(
    const std::vector<CartridgeChangeRecord>& changes) {
  if (changes.empty()) return {};
  ModelChangeHub::Batch batch(hub_);
  // Collected before the merge, since afterwards the new ids would already be in the history and
  // no stock would be counted down.
  std::set<std::string> seen;
  for (const auto& record : cartridgeChanges()) seen.insert(record.id);
  const auto before = cartridgeChanges();
  auto stats = state_.cartridgeChanges.edit([&](std::vector<CartridgeChangeRecord>& list) {
    return upsertCartridgeChanges(changes, list);
  });
  if (cartridgeChanges() != before) {
    ignoringStorageFailure([&] { settings_.saveCartridgeChanges(cartridgeChanges()); });
  }
  stats.updated = reallyUpdated(before, cartridgeChanges(), stats.updated);
  // One unit of stock per change new to the history, however often the batch repeats it.
  for (const auto& record : changes) {
    // If the history holds b and the batch is a, a, b, only the first a takes a unit. Importing
    // the same changes again therefore leaves the stock alone.
    if (!seen.insert(record.id).second) continue;
    if (auto key = stockKey(record)) adjustInventory(*key, -1);
  }
  return stats;
}

void TintwellViewModel::applyMaintenanceObservation(
    const std::optional<MaintenanceObservation>& observation, std::optional<double> inkRemainMl) {
  if (!observation) return;
  ModelChangeHub::Batch batch(hub_);
  state_.maintenance.edit([&](MaintenanceSnapshot& m) { m.merge(*observation); });
  ignoringStorageFailure([&] { settings_.saveMaintenance(maintenance()); });
  // The sample is taken from this observation alone, not from the merged maintenance state, which
  // may still carry older values.
  recordCounterSample(*observation, inkRemainMl);
}

void TintwellViewModel::recordCounterSample(const MaintenanceObservation& observation,
                                            std::optional<double> inkRemainMl) {
  ModelChangeHub::Batch batch(hub_);
  const auto reading = MaintenanceCounterSample::fromObservation(observation, inkRemainMl);
  const auto& current = maintenanceCounterSamples();
  const auto store = [&] {
    // A failed write is remembered here, so that the next reading stores the list again even if it
    // adds nothing.
    samplesStored_ = ignoringStorageFailure(
        [&] { settings_.saveMaintenanceCounterSamples(maintenanceCounterSamples()); });
  };
  // Most snapshots repeat the last reading, which at most refreshes the newest sample's ink
  // figure. In a list already in order that is the whole of the merge, so the list is not
  // searched and sorted again for it. Storing the list means encoding every sample, so an
  // unchanged list is stored again only when its last write failed.
  MaintenanceCounterSample newest = current.empty() ? reading : current.back();
  // Equal dates still count as ordered. An empty or overlong list does not qualify and goes to the
  // full merge at the end.
  const bool inOrder = !current.empty() && current.size() <= kMaxCounterSamples &&
                       std::is_sorted(current.begin(), current.end(),
                                      [](const auto& a, const auto& b) { return a.date < b.date; });
  // Works on the copy in newest, so the live list is edited only if the collapse altered
  // something.
  if (inOrder && collapseIntoNewest(newest, reading)) {
    if (newest == current.back()) {
      if (!samplesStored_) store();
      return;
    }
    state_.maintenanceCounterSamples.edit(
        [&](std::vector<MaintenanceCounterSample>& list) { list.back() = newest; });
    store();
    return;
  }
  if (inOrder && current.back().date <= reading.date &&
      !closerThan(current.back().date, reading.date, kCounterSampleReplaceWindow)) {
    // A reading later than every sample and too far from the newest to replace it: the merge
    // appends it and drops the oldest beyond the limit, which needs no copy and no sort.
    state_.maintenanceCounterSamples.edit([&](std::vector<MaintenanceCounterSample>& list) {
      list.push_back(reading);
      if (list.size() > kMaxCounterSamples) {
        // Keeps the last kMaxCounterSamples entries; one append to a full list drops just the
        // oldest sample.
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kMaxCounterSamples));
      }
    });
    store();
    return;
  }
  auto samples = current;
  mergeCounterSamples({reading}, samples);
  // The set comes first in the condition so that it runs whatever samplesStored_ says; swapped, a
  // failed earlier write would skip the update of the model.
  if (state_.maintenanceCounterSamples.set(std::move(samples)) || !samplesStored_) store();
}

// Cartridges without a figure, or at zero or below, are left out. Readings of 12.5, 0 and none
// give 12.5, while 0 and 0 give no total rather than zero.
std::optional<double> totalCartridgeRemainMl(const PrinterSnapshot& snapshot) {
  std::optional<double> total;
  for (const auto& cartridge : snapshot.cartridges) {
    if (cartridge.remainMl && *cartridge.remainMl > 0)
      total = total.value_or(0) + *cartridge.remainMl;
  }
  return total;
}

void TintwellViewModel::saveHistory() {
  // The merges wrote the job list already when their write went through: then only a check
  // that the counts agree is left to do.
  try {
    if (jobsStored_) {
      settings_.database().replaceCompletedJobs(completedJobs(), {});
    } else {
      settings_.database().replaceCompletedJobs(completedJobs());
    }
    jobsStored_ = true;
  } catch (...) {
    jobsStored_ = false;
    throw;
  }
  settings_.saveCartridgeChanges(cartridgeChanges());
  settings_.database().replaceAlarms(alarmHistory());
}

OmniLogImportResult TintwellViewModel::applyImportResult(OmniLogImportResult result) {
  ModelChangeHub::Batch batch(hub_);
  const auto jobsBefore = completedJobs();
  const auto changesBefore = cartridgeChanges();
  const auto alarmsBefore = alarmHistory();

  const auto jobStats = mergeCompletedJobs(result.jobs);
  const int added = state_.events.edit([&](std::vector<JobEvent>& list) {
    return mergeEvents(result.activityEvents, list, store::SettingsStore::eventLimit);
  });
  if (added > 0) ignoringStorageFailure([&] { settings_.saveEvents(events()); });
  const auto changeStats = mergeCartridgeChanges(result.cartridgeChanges);
  const auto alarmStats = mergeAlarms(result.alarms);
  applyMaintenanceObservation(result.maintenance, std::nullopt);

  auto samples = maintenanceCounterSamples();
  mergeCounterSamples(result.maintenanceCounterSamples, samples);
  if (state_.maintenanceCounterSamples.set(std::move(samples))) {
    samplesStored_ = ignoringStorageFailure(
        [&] { settings_.saveMaintenanceCounterSamples(maintenanceCounterSamples()); });
  }

  if (completedJobs() != jobsBefore || cartridgeChanges() != changesBefore ||
      alarmHistory() != alarmsBefore) {
    saveHistory();
  }
  result.upsert = jobStats;
  result.cartridgeUpsert = changeStats;
  result.alarmUpsert = alarmStats;
  return result;
}

namespace {

std::string plural(std::int64_t n) {
  return n == 1 ? "" : "s";
}

std::string jobPiece(std::int64_t added, std::int64_t updated) {
  const auto n = std::to_string(added);
  const auto u = std::to_string(updated);
  if (added > 0 && updated > 0) return n + " new, " + u + " updated";
  if (added > 0) return n + " new";
  if (updated > 0) return u + " updated, 0 new";
  return "nothing new";
}

// Zero is tested first, so an import of no jobs says none rather than all.
std::string inkPiece(std::int64_t withInk, std::int64_t jobs) {
  if (withInk == 0) return "none with ink usage";
  if (withInk == jobs) return "all with ink usage";
  return std::to_string(withInk) + " with ink usage";
}

// For alarms, 2 and 1 give "2 new alarms, 1 updated", 1 and 0 give "1 alarm", and 0 and 0 give "0
// alarms".
std::string countPiece(std::int64_t added, std::int64_t updated, const std::string& noun) {
  const auto a = std::to_string(added);
  const auto u = std::to_string(updated);
  if (added > 0 && updated > 0) return a + " new " + noun + plural(added) + ", " + u + " updated";
  if (added > 0) return a + " " + noun + plural(added);
  if (updated > 0) return u + " " + noun + plural(updated) + " updated";
  return "0 " + noun + "s";
}

}  // namespace

// Expects a result that has been through applyImportResult, which fills in the three upsert
// counts. The number of jobs processed comes from the imported list itself, so it can exceed new
// plus updated when some jobs were already known unchanged.
std::string importSummaryText(const OmniLogImportResult& result, std::string_view source,
                              const std::optional<std::string>& databasePath) {
  const auto jobs = static_cast<std::int64_t>(result.jobs.size());
  std::string line =
      "Processed " + std::to_string(jobs) + " job" + plural(jobs) + " (" +
      jobPiece(result.upsert.added, result.upsert.updated) + "; " +
      inkPiece(result.jobsWithInkCount(), jobs) + "), " +
      countPiece(result.cartridgeUpsert.added, result.cartridgeUpsert.updated, "cartridge change") +
      ", and " + countPiece(result.alarmUpsert.added, result.alarmUpsert.updated, "alarm") +
      " from " + std::to_string(result.logFilesRead) + " log file" + plural(result.logFilesRead) +
      " (" + std::string(source) + ").";
  if (databasePath && !databasePath->empty()) line += " Saved to " + *databasePath + ".";
  return line;
}

}  // namespace tintwell::model
