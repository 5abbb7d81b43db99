#pragma once

// Finding stored jobs by task id in a long list kept in its order, and folding a few records
// into it with exactly the result of upsertCompletedJobs, at a cost that grows with the
// records and with log n, not with the list (apart from the list's own insertions).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "history/completed_job_record.hpp"
#include "history/nozzle_check_joining.hpp"

namespace tintwell {

// What a fold did to the list, for telling what changed and what to save.
struct FoldedJobs {
  // The task ids of the records added or merged into, in the order folded.
  std::vector<std::string> touched;
  // The task ids of the stored nozzle checks that joined an incoming one and left the list.
  std::vector<std::string> removed;
  // Under each of those ids, the records the list held with it before the fold touched it.
  std::map<std::string, std::vector<CompletedJobRecord>, std::less<>> before;
};

class CompletedJobFinder {
 public:
  // Learns the list as it is; O(n). The list must not change afterwards except through
  // `upsertFew`, until the next rebuild.
  void rebuild(const CompletedJobList& list);

  // Whether the list was in display order (jobSortsBefore) at the rebuild; a fold keeps it so.
  bool inOrder() const { return inOrder_; }

  // The positions of the records with this task id, in list order.
  std::vector<std::size_t> positions(std::string_view taskID, const CompletedJobList& list) const;

  // Folds `records` into the list one after the other, as upsertCompletedJobs does (nozzle
  // checks join the stored checks next to them), gives its counts, and adds what it did to
  // `folded`. Gives nothing and leaves the list alone when the list is not in order.
  std::optional<CompletedJobUpsertStats> upsertFew(const std::vector<CompletedJobRecord>& records,
                                                   CompletedJobList& list, FoldedJobs& folded);

 private:
  void learn(const CompletedJobRecord& record);
  void learnNozzleCheck(const CompletedJobRecord& record);
  void forget(const CompletedJobRecord& record);
  void keepBefore(const std::string& taskID, const CompletedJobList& list,
                  FoldedJobs& folded) const;
  std::optional<std::size_t> absorbNozzleChecks(CompletedJobRecord& incoming,
                                                CompletedJobList& list, FoldedJobs& folded);

  bool inOrder_ = false;
  // The sort date of every record, under the hash of its task id: those of the rebuild in one
  // sorted array (16 bytes a record where a map would take a node each), and those learnt
  // since beside it. A date may outlast its record's move or removal, which only makes a
  // search look at a few records that do not match.
  std::vector<std::pair<std::uint64_t, Instant>> loadedDates_;
  std::unordered_multimap<std::uint64_t, Instant> learntDates_;
  // The sort dates of the records that may join an incoming nozzle check, newest first, and
  // the bounds of their spans.
  std::multiset<Instant, std::greater<>> nozzleDates_;
  NozzleCheckBounds nozzleBounds_;
};

}  // namespace tintwell
