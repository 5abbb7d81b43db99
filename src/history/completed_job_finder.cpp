#include "history/completed_job_finder.hpp"

#include <algorithm>
#include <functional>

namespace tintwell {
namespace {

std::uint64_t idHash(std::string_view taskID) {
  return std::hash<std::string_view>{}(taskID);
}

// The records dated `date`, which the list keeps together (newest first).
std::pair<std::size_t, std::size_t> datedRun(const CompletedJobList& list, Instant date) {
  const auto first = std::partition_point(
      list.begin(), list.end(), [&](const auto& record) { return jobSortDate(record) > date; });
  const auto last = std::partition_point(
      first, list.end(), [&](const auto& record) { return jobSortDate(record) >= date; });
  return {static_cast<std::size_t>(first - list.begin()),
          static_cast<std::size_t>(last - list.begin())};
}

// Moves the record at `at`, which may be out of place, to where the order of the other
// records puts it: before those it sorts equal with when `beforeEquals`, else after them. The
// records between its old and new place shift by one, so the cost is the distance moved.
void moveIntoPlace(CompletedJobList& list, std::size_t at, bool beforeEquals) {
  const auto place = list.begin() + static_cast<std::ptrdiff_t>(at);
  const auto bound = [&](auto from, auto to) {
    return beforeEquals ? std::lower_bound(from, to, *place, jobSortsBefore)
                        : std::upper_bound(from, to, *place, jobSortsBefore);
  };
  if (const auto to = bound(list.begin(), place); to != place) {
    std::rotate(to, place, place + 1);
    return;
  }
  std::rotate(place, place + 1, bound(place + 1, list.end()));
}

}  // namespace

void CompletedJobFinder::rebuild(const CompletedJobList& list) {
  inOrder_ = std::is_sorted(list.begin(), list.end(), jobSortsBefore);
  loadedDates_.clear();
  loadedDates_.reserve(list.size());
  learntDates_.clear();
  nozzleDates_.clear();
  nozzleBounds_.clear();
  for (const auto& record : list) {
    loadedDates_.push_back({idHash(record.taskID), jobSortDate(record)});
    learnNozzleCheck(record);
  }
  std::sort(loadedDates_.begin(), loadedDates_.end());
}

void CompletedJobFinder::learn(const CompletedJobRecord& record) {
  learntDates_.emplace(idHash(record.taskID), jobSortDate(record));
  learnNozzleCheck(record);
}

void CompletedJobFinder::learnNozzleCheck(const CompletedJobRecord& record) {
  if (const auto span = NozzleCheckSpan::of(record)) {
    nozzleDates_.insert(span->date);
    nozzleBounds_.add(*span);
  }
}

void CompletedJobFinder::forget(const CompletedJobRecord& record) {
  // A date learnt since the rebuild goes; one from the rebuild stays, which only costs a look
  // at the records of that date.
  const Instant date = jobSortDate(record);
  const auto [from, to] = learntDates_.equal_range(idHash(record.taskID));
  for (auto it = from; it != to; ++it) {
    if (it->second == date) {
      learntDates_.erase(it);
      break;
    }
  }
  if (const auto span = NozzleCheckSpan::of(record)) {
    nozzleDates_.erase(nozzleDates_.find(span->date));
    nozzleBounds_.remove(*span);
  }
}

std::vector<std::size_t> CompletedJobFinder::positions(std::string_view taskID,
                                                       const CompletedJobList& list) const {
  std::vector<std::size_t> found;
  if (!inOrder_) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].taskID == taskID) found.push_back(i);
    }
    return found;
  }
  std::vector<Instant> dates;
  const std::uint64_t key = idHash(taskID);
  const auto loaded =
      std::equal_range(loadedDates_.begin(), loadedDates_.end(), std::pair{key, Instant{}},
                       [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto it = loaded.first; it != loaded.second; ++it) dates.push_back(it->second);
  const auto [from, to] = learntDates_.equal_range(key);
  for (auto it = from; it != to; ++it) dates.push_back(it->second);
  std::sort(dates.begin(), dates.end());
  dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
  for (const Instant date : dates) {
    const auto [first, last] = datedRun(list, date);
    for (std::size_t i = first; i < last; ++i) {
      if (list[i].taskID == taskID) found.push_back(i);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

void CompletedJobFinder::keepBefore(const std::string& taskID, const CompletedJobList& list,
                                    FoldedJobs& folded) const {
  if (folded.before.contains(taskID)) return;
  auto& held = folded.before[taskID];
  for (const std::size_t at : positions(taskID, list)) held.push_back(list[at]);
}

// The walk of coalesceNozzleChecks over the stored checks in list order, visiting only the
// dates the bounds leave; the records of one date lie together in the list. The first check
// that joined is forgotten but stays in the list, as a place for the joined record to take;
// its position comes back.
std::optional<std::size_t> CompletedJobFinder::absorbNozzleChecks(CompletedJobRecord& incoming,
                                                                  CompletedJobList& list,
                                                                  FoldedJobs& folded) {
  if (nozzleDates_.empty()) return std::nullopt;
  std::vector<std::size_t> absorbed;
  joinNozzleChecks(incoming, [&](Instant& start, Instant& end, auto&& absorb) {
    for (auto it = nozzleDates_.lower_bound(nozzleBounds_.latestDate(end));
         it != nozzleDates_.end(); it = nozzleDates_.upper_bound(*it)) {
      // `start` moves earlier as checks join.
      if (nozzleBounds_.endsTooEarly(*it, start)) break;
      const auto [first, last] = datedRun(list, *it);
      for (std::size_t i = first; i < last; ++i) {
        if (absorb(list[i])) absorbed.push_back(i);
      }
    }
  });
  if (absorbed.empty()) return std::nullopt;
  for (const std::size_t at : absorbed) {
    keepBefore(list[at].taskID, list, folded);
    folded.removed.push_back(list[at].taskID);
  }
  // Found in list order: erased from the back, the positions still ahead stay good.
  for (auto at = absorbed.rbegin(); at != absorbed.rend(); ++at) {
    forget(list[*at]);
    if (*at != absorbed.front()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
  }
  return absorbed.front();
}

std::optional<CompletedJobUpsertStats> CompletedJobFinder::upsertFew(
    const std::vector<CompletedJobRecord>& records, CompletedJobList& list, FoldedJobs& folded) {
  if (!inOrder_) return std::nullopt;
  CompletedJobUpsertStats stats;
  for (const auto& incoming : records) {
    if (isIgnoredTaskID(incoming.taskID)) continue;
    CompletedJobRecord record = incoming;
    std::optional<std::size_t> freed;
    if (isNozzleCheckMode(record.processingMode)) freed = absorbNozzleChecks(record, list, folded);
    keepBefore(record.taskID, list, folded);
    folded.touched.push_back(record.taskID);
    auto stored = positions(record.taskID, list);
    // The absorbed check still in the list may carry the joined record's id.
    if (freed) std::erase(stored, *freed);
    if (stored.empty()) {
      learn(record);
      // Appended and sorted stably: after every record it sorts equal with.
      if (freed) {
        list[*freed] = std::move(record);
        moveIntoPlace(list, *freed, false);
      } else {
        const auto at = std::upper_bound(list.begin(), list.end(), record, jobSortsBefore);
        list.insert(at, std::move(record));
      }
      ++stats.added;
      continue;
    }
    if (freed) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(*freed));
      for (std::size_t& at : stored) at -= at > *freed ? 1 : 0;
    }
    ++stats.updated;
    // The first record with the id takes the merge, as a search from the front finds it.
    auto& target = list[stored.front()];
    const Instant before = jobSortDate(target);
    CompletedJobRecord merged = target;
    merged.merge(record);
    forget(target);
    learn(merged);
    const Instant after = jobSortDate(merged);
    target = std::move(merged);
    // A stable sort puts a record that moved among equals before them when it stood before
    // them (it was dated later), else after them.
    if (after != before) moveIntoPlace(list, stored.front(), before > after);
  }
  return stats;
}

}  // namespace tintwell
