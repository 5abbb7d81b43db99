#pragma once

// Joining the passes of one nozzle check into one record. Every upsert (the plain one, the
// indexed batch and the few-record fold) walks stored checks through `joinNozzleChecks`, so
// that all of them join the same records.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "base/instant.hpp"
#include "history/completed_job_record.hpp"

namespace tintwell {

// Stored checks this close to an incoming check's interval are passes of the same check.
inline constexpr Microseconds nozzleCheckGap = std::chrono::seconds(5);

bool isNozzleCheckMode(const std::optional<std::string>& mode);

// Where a stored record that may join lies around its sort date: only dated records in
// nozzle-check mode may.
struct NozzleCheckSpan {
  Instant date;
  Microseconds endAfterDate{0};    // interval end - sort date (>= 0)
  Microseconds dateAfterStart{0};  // sort date - interval start (< 0 when it ends before it began)

  static std::optional<NozzleCheckSpan> of(const CompletedJobRecord& record);
  bool operator==(const NozzleCheckSpan&) const = default;
};

// The widest spans among the stored checks, which bound the sort dates of the checks that may
// join an interval, so that a walk in list order (newest first) can skip the rest. Stored
// dates may lie at both ends of the range, so the bounds saturate; a saturated bound only
// skips less.
class NozzleCheckBounds {
 public:
  void add(const NozzleCheckSpan& span);
  // `span` must have been added.
  void remove(const NozzleCheckSpan& span);
  void clear();
  bool empty() const { return endAfterDate_.empty(); }

  // No check dated later than this can join an interval that ends at `end`.
  Instant latestDate(Instant end) const;
  // Whether no check dated `date` or earlier can join an interval that starts at `start`.
  bool endsTooEarly(Instant date, Instant start) const;

 private:
  std::multiset<Microseconds> endAfterDate_;
  std::multiset<Microseconds> dateAfterStart_;
};

// The walk of the joining. `candidates(start, end, absorb)` calls `absorb` on stored records
// in list order (it may skip records that cannot join, as the bounds tell; `start` and `end`
// widen as checks join); `absorb` says whether the record joins the incoming one, which the
// caller then removes from the list. When any joined, the incoming record spans them all
// under the id of its new start.
template <typename Candidates>
void joinNozzleChecks(CompletedJobRecord& incoming, Candidates&& candidates) {
  const auto interval = incoming.jobInterval();
  if (!interval) return;
  Instant start = interval->start;
  Instant end = interval->end;
  bool joined = false;
  candidates(start, end, [&](const CompletedJobRecord& stored) {
    if (!isNozzleCheckMode(stored.processingMode) || stored.taskID == incoming.taskID) return false;
    const auto span = stored.jobInterval();
    if (!span) return false;
    if (!(span->start <= saturatingAdd(end, nozzleCheckGap) &&
          span->end >= saturatingAdd(start, -nozzleCheckGap))) {
      return false;
    }
    start = std::min(start, span->start);
    end = std::max(end, span->end);
    joined = true;
    return true;
  });
  if (!joined) return;
  incoming.createdAt = start;
  incoming.finishTime = end;
  incoming.processingTime = std::max<std::int64_t>(0, roundedSeconds(end - start));
  incoming.taskID = nozzleCheckRecordID(start);
}

}  // namespace tintwell
