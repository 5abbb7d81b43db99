#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/compact_optional.hpp"
#include "base/instant.hpp"
#include "base/json_coding.hpp"
#include "base/json_value.hpp"
#include "history/ink_catalogue.hpp"

namespace tintwell {

// The ink a job used, microlitres: print plus cleaning, and print alone.
struct InkTotals {
  double total = 0;
  double print = 0;
  bool operator==(const InkTotals&) const = default;
};

// Ink per printer slot, microlitres: held in the record itself, as every job has all 12.
using InkAmounts = std::array<double, inkSlotCount>;

struct JobInterval {
  Instant start;
  Instant end;
  bool operator==(const JobInterval&) const = default;
};

// One print job that ended (finished, failed or cancelled), or one nozzle check. Two records
// with the same task id are the same job and merge field by field.
struct CompletedJobRecord {
  std::string taskID;
  std::string name;    // trimmed; may be empty
  std::string status;  // upper case: "FINISHED", "FAILED", "CANCELLED" or another
  std::optional<std::string> processingMode;
  CompactOptional<Instant> createdAt;
  CompactOptional<Instant> finishTime;
  CompactOptional<std::int64_t> processingTime;  // seconds
  CompactOptional<std::int64_t> estimateTime;
  CompactOptional<std::int64_t> pdFileNum;
  InkAmounts inkUsedUl{};                          // per ink slot
  InkAmounts cleanInkUsedUl{};                     // per ink slot
  std::optional<std::vector<double>> moistUsedUl;  // element i: tank i + 1
  bool inkIsEstimate = false;

  // The JSON keys, which are the field names.
  enum class CodingKeys {
    taskID,
    name,
    status,
    processingMode,
    createdAt,
    finishTime,
    processingTime,
    estimateTime,
    pdFileNum,
    inkUsedUl,
    cleanInkUsedUl,
    moistUsedUl,
    inkIsEstimate
  };
  static std::string_view rawValue(CodingKeys key);
  static std::optional<CodingKeys> codingKey(std::string_view text);

  // The record of a printer task object that ended; nothing for anything else. Hostile
  // values (wrong types, huge or non-finite numbers) leave their fields absent.
  static std::optional<CompletedJobRecord> fromTask(const JSONValue& task);

  // The JSON form. Decoding fails with JSONDecodingError on a missing "taskID", "name" or
  // "status" or a value of the wrong kind; ink arrays come back normalised.
  static CompletedJobRecord fromJSON(const JSONValue& json, DateCoding coding);
  JSONValue toJSON(DateCoding coding) const;

  const std::string& id() const { return taskID; }
  bool hasInkData() const;
  InkTotals inkTotals() const;
  std::optional<JobInterval> jobInterval() const;

  // Folds a later or fuller report of the same task in; nothing happens when the ids differ.
  void merge(const CompletedJobRecord& incoming);

  bool operator==(const CompletedJobRecord&) const = default;
};

// The job history, newest first. A deque: a job added or removed near the newest end moves
// only the records between it and that end, not the whole history.
using CompletedJobList = std::deque<CompletedJobRecord>;

struct CompletedJobUpsertStats {
  int added = 0;
  int updated = 0;
  bool operator==(const CompletedJobUpsertStats&) const = default;
};

// The task ids whose records are dropped: the printer reports nozzle checks as "taskNoQueue",
// and the nozzle-check tracker makes their records instead.
const std::set<std::string, std::less<>>& ignoredTaskIDs();
// Compared trimmed and lower-cased.
bool isIgnoredTaskID(std::string_view taskID);

// A number above 0: that many milliseconds since 1970. Anything else (missing, 0, negative,
// not a number, beyond the supported range) gives nothing.
std::optional<Instant> dateFromEpochMilliseconds(const JSONValue* value);

// "Rotary", "UV Flatbed", "Roll Film", "Lenticular Card", "Calibration", "Other"; nothing
// for a missing or empty mode.
std::optional<std::string_view> processingModeLabel(const std::optional<std::string>& mode);

bool isTerminalJobStatus(std::string_view status);
std::string canonicalJobStatus(std::string_view status);

// Non-finite values become 0; then exactly 12 values (cut, or padded with zeros). The
// amounts form does the same into a record's inline array.
std::vector<double> normalizedInkSlots(std::vector<double> values);
InkAmounts normalizedInkAmounts(const std::vector<double>& values);
InkAmounts normalizedInkAmounts(InkAmounts values);

// The ink part of a merge: measured figures displace estimates, never the other way round;
// between two of a kind the larger total wins.
void mergeInkData(const CompletedJobRecord& source, CompletedJobRecord& target);

// Joins the passes of one nozzle check: stored nozzle checks within 5 s of the incoming
// record's interval are removed, and the incoming record spans them all under a new id.
void coalesceNozzleChecks(CompletedJobRecord& incoming, CompletedJobList& list);

// Adds one record to the list or merges it into the stored one with its task id, and keeps
// the list in order. True when the record was added.
bool upsertCompletedJob(const CompletedJobRecord& record, CompletedJobList& list);

// The same for many records, one after the other, in about n log n.
CompletedJobUpsertStats upsertCompletedJobs(const std::vector<CompletedJobRecord>& records,
                                            CompletedJobList& list);
// The same into a batch still being put together (an import's jobs).
CompletedJobUpsertStats upsertCompletedJobs(const std::vector<CompletedJobRecord>& records,
                                            std::vector<CompletedJobRecord>& list);

CompletedJobList removingIgnoredJobs(CompletedJobList list);

// The date a job is ordered by: its finish time, else its creation time, else the distant
// past.
Instant jobSortDate(const CompletedJobRecord& record);

// Newest first by finish time (else creation time; undated records last), then by task id
// descending; a stable order.
bool jobSortsBefore(const CompletedJobRecord& a, const CompletedJobRecord& b);
void sortCompletedJobs(CompletedJobList& list);
void sortCompletedJobs(std::vector<CompletedJobRecord>& list);

// The id of a nozzle check that started at `start`.
std::string nozzleCheckRecordID(Instant start);

}  // namespace tintwell
