#pragma once

// Finding stored jobs by task id in a long list kept in its order, and folding a few records
// into it with exactly the result of upsertCompletedJobs, at a cost that grows with the
// records and with log n, not with the list (apart from the list's own insertions).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/completed_job_record.hpp"

namespace tintwell {

class CompletedJobFinder {
 public:
  // Learns the list as it is; O(n). The list must not change afterwards except through
  // `upsertFew`, until the next rebuild.
  void rebuild(const CompletedJobList& list);

  // The positions of the records with this task id, in list order.
  std::vector<std::size_t> positions(std::string_view taskID, const CompletedJobList& list) const;

  // Folds `records` into the list one after the other, as upsertCompletedJobs does, and gives
  // its counts; the task ids of every record added or merged go into `touched`. Gives nothing
  // and leaves the list alone when the list is not in order or a record is a nozzle check
  // (which may join stored checks: the full merge handles those).
  std::optional<CompletedJobUpsertStats> upsertFew(const std::vector<CompletedJobRecord>& records,
                                                   CompletedJobList& list,
                                                   std::vector<std::string>& touched);

 private:
  void forgetDate(std::uint64_t key, Instant date);

  bool inOrder_ = false;
  // The sort date of every record, under the hash of its task id.
  std::unordered_multimap<std::uint64_t, Instant> dates_;
};

}  // namespace tintwell
