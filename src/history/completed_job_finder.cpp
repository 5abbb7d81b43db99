#include "history/completed_job_finder.hpp"

#include <algorithm>
#include <functional>

#include "base/unicode_text.hpp"

namespace tintwell {
namespace {

std::uint64_t idHash(std::string_view taskID) {
  return std::hash<std::string_view>{}(taskID);
}

bool isNozzleCheck(const CompletedJobRecord& record) {
  return record.processingMode && uppercased(*record.processingMode) == "NOZZLE_CHECK";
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

}  // namespace

void CompletedJobFinder::rebuild(const CompletedJobList& list) {
  inOrder_ = std::is_sorted(list.begin(), list.end(), jobSortsBefore);
  dates_.clear();
  dates_.reserve(list.size());
  for (const auto& record : list) dates_.emplace(idHash(record.taskID), jobSortDate(record));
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
  const auto [from, to] = dates_.equal_range(idHash(taskID));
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

void CompletedJobFinder::forgetDate(std::uint64_t key, Instant date) {
  const auto [from, to] = dates_.equal_range(key);
  for (auto it = from; it != to; ++it) {
    if (it->second == date) {
      dates_.erase(it);
      return;
    }
  }
}

std::optional<CompletedJobUpsertStats> CompletedJobFinder::upsertFew(
    const std::vector<CompletedJobRecord>& records, CompletedJobList& list,
    std::vector<std::string>& touched) {
  if (!inOrder_) return std::nullopt;
  for (const auto& record : records) {
    if (!isIgnoredTaskID(record.taskID) && isNozzleCheck(record)) return std::nullopt;
  }
  CompletedJobUpsertStats stats;
  for (const auto& record : records) {
    if (isIgnoredTaskID(record.taskID)) continue;
    const std::uint64_t key = idHash(record.taskID);
    touched.push_back(record.taskID);
    const auto stored = positions(record.taskID, list);
    if (stored.empty()) {
      // Appended and sorted stably: after every record it sorts equal with.
      const auto at = std::upper_bound(list.begin(), list.end(), record, jobSortsBefore);
      list.insert(at, record);
      dates_.emplace(key, jobSortDate(record));
      ++stats.added;
      continue;
    }
    ++stats.updated;
    // The first record with the id takes the merge, as a search from the front finds it.
    const auto at = static_cast<std::ptrdiff_t>(stored.front());
    const Instant before = jobSortDate(list[static_cast<std::size_t>(at)]);
    CompletedJobRecord merged = list[static_cast<std::size_t>(at)];
    merged.merge(record);
    const Instant after = jobSortDate(merged);
    if (after == before) {
      list[static_cast<std::size_t>(at)] = std::move(merged);
      continue;
    }
    // A stable sort puts a record that moved among equals before them when it stood before
    // them (it was dated later), else after them.
    list.erase(list.begin() + at);
    const auto to = before > after
                        ? std::lower_bound(list.begin(), list.end(), merged, jobSortsBefore)
                        : std::upper_bound(list.begin(), list.end(), merged, jobSortsBefore);
    list.insert(to, std::move(merged));
    forgetDate(key, before);
    dates_.emplace(key, after);
  }
  return stats;
}

}  // namespace tintwell
