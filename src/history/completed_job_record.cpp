/*
 * Turns printer tasks and stored JSON into completed job records, and folds such records into a
 * list kept newest first. A record enters through fromTask or fromJSON, and an upsert then either
 * merges it into the stored record with its task id or adds it. Nozzle checks first take in stored
 * checks close to them in time, which leave the list. A single upsert re-sorts the list after its
 * change; a batch moves the list into JobIndex, works there and moves the records back, with the
 * same resulting order. The bounds and the index share one sort order, jobSortsBefore, and rely on
 * the sort date being derived the same way throughout.
 */
#include "history/completed_job_record.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>

#include "base/enum_texts.hpp"
#include "base/number_text.hpp"
#include "base/unicode_text.hpp"
#include "history/ink_slots.hpp"
#include "history/nozzle_check_joining.hpp"

namespace tintwell {
namespace {

// Indexed by the enumerator's value, so the order must match CodingKeys. The assertion below
// compares counts, not order: two swapped texts would still compile and store two fields under
// each other's keys.
constexpr std::array<std::string_view, 13> codingKeyTexts = {
    "taskID",         "name",           "status",       "processingMode", "createdAt",
    "finishTime",     "processingTime", "estimateTime", "pdFileNum",      "inkUsedUl",
    "cleanInkUsedUl", "moistUsedUl",    "inkIsEstimate"};
static_assert(codingKeyTexts.size() == enumCount(CompletedJobRecord::CodingKeys::inkIsEstimate));

std::string_view key(CompletedJobRecord::CodingKeys k) {
  return CompletedJobRecord::rawValue(k);
}

using Keys = CompletedJobRecord::CodingKeys;

// Gives nothing both for a missing member and for one without an integer value, so callers can go
// on to a fallback member in either case.
std::optional<std::int64_t> intMember(const JSONValue& object, std::string_view name) {
  const JSONValue* value = object.member(name);
  return value ? value->intValue() : std::nullopt;
}

}  // namespace

std::string_view CompletedJobRecord::rawValue(CodingKeys k) {
  return codingKeyTexts[static_cast<std::size_t>(k)];
}

std::optional<CompletedJobRecord::CodingKeys> CompletedJobRecord::codingKey(std::string_view text) {
  return enumFromText<CodingKeys>(codingKeyTexts, text);
}

// Gives nothing unless the task is an object with a non-empty string id and a terminal status.
// Other members are optional: one that is missing or of the wrong kind leaves its field as it was
// created. Ignored task ids are not filtered here; the upserts skip them.
std::optional<CompletedJobRecord> CompletedJobRecord::fromTask(const JSONValue& task) {
  if (task.objectValue() == nullptr) return std::nullopt;
  const JSONValue* id = task.member("id");
  if (id == nullptr || id->stringValue() == nullptr || id->stringValue()->empty()) {
    return std::nullopt;
  }
  const JSONValue* statusValue = task.member("status");
  // A missing or non-string status becomes an empty text, which is not terminal, so the task is
  // refused just below.
  const std::string status =
      statusValue && statusValue->stringValue() ? *statusValue->stringValue() : std::string();
  if (!isTerminalJobStatus(status)) return std::nullopt;

  CompletedJobRecord record;
  record.taskID = *id->stringValue();
  record.status = canonicalJobStatus(status);
  if (const JSONValue* name = task.member("name"); name && name->stringValue()) {
    record.name = trimmed(*name->stringValue());
  }
  if (const JSONValue* mode = task.member("processingMode"); mode && mode->stringValue()) {
    record.processingMode = *mode->stringValue();
  }
  record.createdAt = dateFromEpochMilliseconds(task.member("createdAt"));
  record.finishTime = dateFromEpochMilliseconds(task.member("finishTime"));
  // The update time stands in when the finish time is missing or not positive. It then also
  // decides the sort date, since jobSortDate looks at finishTime first.
  if (!record.finishTime) record.finishTime = dateFromEpochMilliseconds(task.member("updatedAt"));
  record.processingTime = intMember(task, "processingTime");
  if (!record.processingTime) {
    // Integer division cuts the fraction: a timeUse of 61500 is stored as 61.
    if (const auto timeUse = intMember(task, "timeUse")) record.processingTime = *timeUse / 1000;
  }
  record.estimateTime = intMember(task, "estimateTime");
  record.pdFileNum = intMember(task, "pdFileNum");
  if (!record.pdFileNum) record.pdFileNum = intMember(task, "totalPrintPass");
  if (auto ink = parseInkArray(task.member("inkUsedUl"))) {
    record.inkUsedUl = normalizedInkAmounts(*ink);
  }
  if (auto clean = parseInkArray(task.member("cleanInkUsedUl"))) {
    record.cleanInkUsedUl = normalizedInkAmounts(*clean);
  }
  // Unlike the two ink arrays, the moisturizer amounts stay optional, so "not reported" can be
  // told from "all zero"; merge depends on that difference.
  if (auto moist = parseInkArray(task.member("moistUsedUl"))) {
    record.moistUsedUl = normalizedInkSlots(std::move(*moist));
  }
  return record;
}

// Requires taskID, name and status, and takes the status as stored: there is no terminal check and
// no respelling as in fromTask. Amounts are normalized again, so stored arrays of another length
// still fit the slots.
CompletedJobRecord CompletedJobRecord::fromJSON(const JSONValue& json, DateCoding coding) {
  const JSONObjectReader reader(json, "completed job");
  CompletedJobRecord record;
  record.taskID = reader.requiredString(key(Keys::taskID));
  record.name = reader.requiredString(key(Keys::name));
  record.status = reader.requiredString(key(Keys::status));
  record.processingMode = reader.optionalString(key(Keys::processingMode));
  record.createdAt = reader.optionalDate(key(Keys::createdAt), coding);
  record.finishTime = reader.optionalDate(key(Keys::finishTime), coding);
  record.processingTime = reader.optionalInt(key(Keys::processingTime));
  record.estimateTime = reader.optionalInt(key(Keys::estimateTime));
  record.pdFileNum = reader.optionalInt(key(Keys::pdFileNum));
  if (auto ink = reader.optionalDoubleArray(key(Keys::inkUsedUl))) {
    record.inkUsedUl = normalizedInkAmounts(*ink);
  }
  if (auto clean = reader.optionalDoubleArray(key(Keys::cleanInkUsedUl))) {
    record.cleanInkUsedUl = normalizedInkAmounts(*clean);
  }
  if (auto moist = reader.optionalDoubleArray(key(Keys::moistUsedUl))) {
    record.moistUsedUl = normalizedInkSlots(std::move(*moist));
  }
  // Without the flag the ink counts as measured, so mergeInkData will not let an estimate replace
  // it once there is some.
  record.inkIsEstimate = reader.optionalBool(key(Keys::inkIsEstimate)).value_or(false);
  return record;
}

JSONValue CompletedJobRecord::toJSON(DateCoding coding) const {
  JSONObjectWriter writer;
  writer.setString(std::string(key(Keys::taskID)), taskID);
  writer.setString(std::string(key(Keys::name)), name);
  writer.setString(std::string(key(Keys::status)), status);
  writer.setOptionalString(std::string(key(Keys::processingMode)), processingMode);
  writer.setOptionalDate(std::string(key(Keys::createdAt)), createdAt, coding);
  writer.setOptionalDate(std::string(key(Keys::finishTime)), finishTime, coding);
  writer.setOptionalInt(std::string(key(Keys::processingTime)), processingTime);
  writer.setOptionalInt(std::string(key(Keys::estimateTime)), estimateTime);
  writer.setOptionalInt(std::string(key(Keys::pdFileNum)), pdFileNum);
  // Normalized on writing too, because the fields are open to direct changes and JSON has no
  // number for NaN or infinity.
  writer.setDoubleArray(std::string(key(Keys::inkUsedUl)), normalizedInkAmounts(inkUsedUl));
  writer.setDoubleArray(std::string(key(Keys::cleanInkUsedUl)),
                        normalizedInkAmounts(cleanInkUsedUl));
  // The key is left out when there are no amounts, so a record without them reads back without
  // them.
  if (moistUsedUl) {
    writer.setDoubleArray(std::string(key(Keys::moistUsedUl)), normalizedInkSlots(*moistUsedUl));
  }
  writer.setBool(std::string(key(Keys::inkIsEstimate)), inkIsEstimate);
  return std::move(writer).value();
}

// Counts print and cleaning ink but not moisturizer. Zero, negative and NaN amounts all fail the
// test, so an array of zeros is the same as no data.
bool CompletedJobRecord::hasInkData() const {
  const auto positive = [](double value) { return value > 0; };
  return std::any_of(inkUsedUl.begin(), inkUsedUl.end(), positive) ||
         std::any_of(cleanInkUsedUl.begin(), cleanInkUsedUl.end(), positive);
}

// The first figure is print plus cleaning, the second print alone; mergeInkData compares the
// first.
InkTotals CompletedJobRecord::inkTotals() const {
  double print = 0;
  double clean = 0;
  for (const double value : inkUsedUl) print += value;
  for (const double value : cleanInkUsedUl) clean += value;
  return {print + clean, print};
}

// A single known date gives an interval of zero length, and no date gives none. The end never lies
// before the start: created at 100 s and finished at 90 s gives 100 to 100, although jobSortDate
// still says 90.
std::optional<JobInterval> CompletedJobRecord::jobInterval() const {
  const std::optional<Instant> start = createdAt ? createdAt : finishTime;
  if (!start) return std::nullopt;
  return JobInterval{*start, std::max(*start, finishTime.value_or(*start))};
}

// A record with another id changes nothing. Status follows the incoming record, mode, creation
// time and pass count are filled once and then kept, and finish time and durations only grow.
// Older data arriving late therefore cannot shorten a job.
void CompletedJobRecord::merge(const CompletedJobRecord& incoming) {
  if (taskID != incoming.taskID) return;
  // A name equal to the task id counts as a placeholder: it may fill an empty name but does not
  // replace one already there.
  if (!incoming.name.empty() && (name.empty() || incoming.name != taskID)) name = incoming.name;
  if (!incoming.status.empty()) status = incoming.status;
  if (!processingMode || processingMode->empty()) processingMode = incoming.processingMode;
  if (!createdAt) createdAt = incoming.createdAt;
  if (incoming.finishTime && (!finishTime || *incoming.finishTime > *finishTime)) {
    finishTime = incoming.finishTime;
  }
  if (incoming.processingTime && (!processingTime || *incoming.processingTime >= *processingTime)) {
    processingTime = incoming.processingTime;
  }
  if (incoming.estimateTime && (!estimateTime || *incoming.estimateTime >= *estimateTime)) {
    estimateTime = incoming.estimateTime;
  }
  if (!pdFileNum) pdFileNum = incoming.pdFileNum;
  mergeInkData(incoming, *this);
  // Incoming amounts replace stored ones as a whole, and only when at least one is positive, so a
  // report of zeros does not wipe known amounts.
  if (!moistUsedUl) {
    moistUsedUl = incoming.moistUsedUl;
  } else if (incoming.moistUsedUl &&
             std::any_of(incoming.moistUsedUl->begin(), incoming.moistUsedUl->end(),
                         [](double value) { return value > 0; })) {
    moistUsedUl = incoming.moistUsedUl;
  }
}

// Entries must be ASCII and lower case: isIgnoredTaskID looks up a lower-cased id and relies on
// ASCII for its length shortcut.
const std::set<std::string, std::less<>>& ignoredTaskIDs() {
  static const std::set<std::string, std::less<>> ids = {"tasknoqueue"};
  return ids;
}

bool isIgnoredTaskID(std::string_view taskID) {
  const std::string_view trimmed = trimmedView(taskID);
  // Every ignored id is ASCII, and lower-casing keeps an ASCII text's length: an id of another
  // length, as nearly all are, needs no lower-case copy (this runs for every job at start).
  const bool lengthOfNone =
      std::none_of(ignoredTaskIDs().begin(), ignoredTaskIDs().end(),
                   [&](const auto& id) { return id.size() == trimmed.size(); });
  // A text with non-ASCII characters takes the full lookup, because lower-casing can change its
  // length in bytes: the Kelvin sign takes three bytes, its lower-case k one.
  if (lengthOfNone && isASCII(trimmed)) return false;
  return ignoredTaskIDs().contains(lowercased(trimmed));
}

std::optional<Instant> dateFromEpochMilliseconds(const JSONValue* value) {
  if (value == nullptr) return std::nullopt;
  const auto number = value->numberValue();
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers. A
  // value of 0 thus means "no date", not 1970.
  if (!number || !(*number > 0)) return std::nullopt;
  return instantFromUnixMilliseconds(*number);
}

// No mode gives no label, while an unknown mode gives "Other". The returned view points at a
// string literal, so it stays valid after the call.
std::optional<std::string_view> processingModeLabel(const std::optional<std::string>& mode) {
  if (!mode || mode->empty()) return std::nullopt;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> labels = {{
      {"ROTATE_ATTACHMENT", "Rotary"},
      {"UV_PRINT", "UV Flatbed"},
      {"ROLL_MATERIAL", "Roll Film"},
      {"GRATING_MODE", "Lenticular Card"},
      {"NOZZLE_CHECK", "Calibration"},
  }};
  const std::string upper = uppercased(*mode);
  for (const auto& [code, label] : labels) {
    if (code == upper) return label;
  }
  return "Other";
}

bool isTerminalJobStatus(std::string_view status) {
  const std::string upper = uppercased(status);
  return upper == "FINISHED" || upper == "FAILED" || upper == "CANCELED" || upper == "CANCELLED";
}

// Only the one-L spelling is changed; any other status just comes back in upper case, including
// one that isTerminalJobStatus would refuse.
std::string canonicalJobStatus(std::string_view status) {
  std::string upper = uppercased(status);
  if (upper == "CANCELED") return "CANCELLED";
  return upper;
}

std::vector<double> normalizedInkSlots(std::vector<double> values) {
  for (double& value : values) {
    if (!std::isfinite(value)) value = 0;
  }
  return padTo12(std::move(values));
}

// Fits any length to the fixed slots: values 1, 2, 3 fill the first three and the rest stay 0,
// while values beyond the last slot are dropped. The final call picks the overload for InkAmounts,
// which zeroes non-finite values.
InkAmounts normalizedInkAmounts(const std::vector<double>& values) {
  InkAmounts amounts{};
  std::copy_n(values.begin(), std::min(values.size(), amounts.size()), amounts.begin());
  return normalizedInkAmounts(amounts);
}

InkAmounts normalizedInkAmounts(InkAmounts values) {
  for (double& value : values) {
    if (!std::isfinite(value)) value = 0;
  }
  return values;
}

// Measured ink outranks estimated ink whatever the amounts; between two of a kind the larger total
// wins. A stored estimate of 500 gives way to a measured 300, and a measured 300 then stays when
// an estimate of 900 arrives.
void mergeInkData(const CompletedJobRecord& source, CompletedJobRecord& target) {
  // A source without ink changes nothing, so an update that carries only a status keeps the stored
  // amounts.
  if (!source.hasInkData()) return;
  const bool targetHasInk = target.hasInkData();
  if (source.inkIsEstimate) {
    if (!targetHasInk ||
        (target.inkIsEstimate && source.inkTotals().total > target.inkTotals().total)) {
      // An estimate sets the print amounts and leaves the target's cleaning amounts as they are;
      // measured data below replaces both.
      target.inkUsedUl = source.inkUsedUl;
      target.inkIsEstimate = true;
    }
    return;
  }
  if (!targetHasInk || target.inkIsEstimate ||
      source.inkTotals().total > target.inkTotals().total) {
    target.inkUsedUl = source.inkUsedUl;
    target.cleanInkUsedUl = source.cleanInkUsedUl;
    target.inkIsEstimate = false;
  }
}

bool isNozzleCheckMode(const std::optional<std::string>& mode) {
  return mode && isUppercased(*mode, "NOZZLE_CHECK");
}

// Stores the span as distances from the sort date, because the lists are searched by that date.
// Created at 100 s and finished at 160 s gives date 160, end 0 after it and start 60 before it.
// Finished at 90 s instead gives date 90, end 10 after it and a start distance of -10. An undated
// record has no span and cannot join.
std::optional<NozzleCheckSpan> NozzleCheckSpan::of(const CompletedJobRecord& record) {
  const auto interval = record.jobInterval();
  if (!interval || !isNozzleCheckMode(record.processingMode)) return std::nullopt;
  const Instant date = jobSortDate(record);
  return NozzleCheckSpan{date, interval->end - date, date - interval->start};
}

void NozzleCheckBounds::add(const NozzleCheckSpan& span) {
  endAfterDate_.insert(span.endAfterDate);
  dateAfterStart_.insert(span.dateAfterStart);
}

// The span must have been added before with the same values, since an end iterator must not be
// erased. Erasing through find removes one entry; erasing by value would also take equal lengths
// that belong to other stored checks.
void NozzleCheckBounds::remove(const NozzleCheckSpan& span) {
  endAfterDate_.erase(endAfterDate_.find(span.endAfterDate));
  dateAfterStart_.erase(dateAfterStart_.find(span.dateAfterStart));
}

void NozzleCheckBounds::clear() {
  endAfterDate_.clear();
  dateAfterStart_.clear();
}

// A check dated more than 5 s plus the longest (date - start) after the interval's end starts
// too late to join.
Instant NozzleCheckBounds::latestDate(Instant end) const {
  if (empty()) return end;
  // The distance is negative for a check that finished before its creation time. The floor of zero
  // can only widen the search, never hide a check.
  const Microseconds dateAfterStart = std::max(*dateAfterStart_.rbegin(), Microseconds(0));
  // With the interval ending at 100 s and a longest distance of 60 s, the search begins at 165 s.
  // The sums saturate so that dates near the ends of the range do not wrap around.
  return saturatingAdd(saturatingAdd(end, nozzleCheckGap), dateAfterStart);
}

// A check ending more than 5 s before the interval's start is too early; every check dated no
// later ends no later than its date plus the longest (end - date).
bool NozzleCheckBounds::endsTooEarly(Instant date, Instant start) const {
  if (empty()) return true;
  // With a start at 100 s and a longest end distance of 10 s, a date of 84 is too early (94 is
  // before 95) and 85 is not. Later entries in a newest-first walk are dated no later, so the
  // caller may stop at the first true.
  return saturatingAdd(date, *endAfterDate_.rbegin()) < saturatingAdd(start, -nozzleCheckGap);
}

namespace {

template <class List>
void coalesceInto(CompletedJobRecord& incoming, List& list) {
  // Joined records are only marked during the walk and erased afterwards, so positions stay valid
  // while it runs.
  std::vector<bool> removed(list.size(), false);
  joinNozzleChecks(incoming, [&](Instant, Instant, auto&& absorb) {
    for (std::size_t i = 0; i < list.size(); ++i) removed[i] = absorb(list[i]);
  });
  if (std::find(removed.begin(), removed.end(), true) == removed.end()) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (removed[i]) continue;
    // Closes the gaps in one pass, keeping the order. If records 1 and 3 of five joined, 0, 2 and
    // 4 end up at 0, 1 and 2 and the tail is erased. The test avoids moving a record onto itself.
    if (kept != i) list[kept] = std::move(list[i]);
    ++kept;
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

// Returns true when the record was added, false when it was merged or ignored. A caller that
// counts merges must therefore leave out ignored ids first.
template <class List>
bool upsertOne(const CompletedJobRecord& record, List& list) {
  if (isIgnoredTaskID(record.taskID)) return false;
  // Joining checks rewrites the record, so it works on a copy. It comes before the id search: the
  // joined record may carry the id of a check it absorbed, which must be gone by then.
  CompletedJobRecord copy = record;
  if (isNozzleCheckMode(copy.processingMode)) coalesceInto(copy, list);
  const auto stored = std::find_if(list.begin(), list.end(), [&](const CompletedJobRecord& r) {
    return r.taskID == copy.taskID;
  });
  if (stored != list.end()) {
    stored->merge(copy);
    // A merge can change the sort date, so the list is sorted again. The sort must be stable, as
    // JobIndex reproduces exactly its treatment of equal records.
    std::stable_sort(list.begin(), list.end(), jobSortsBefore);
    return false;
  }
  list.push_back(std::move(copy));
  std::stable_sort(list.begin(), list.end(), jobSortsBefore);
  return true;
}

}  // namespace

void coalesceNozzleChecks(CompletedJobRecord& incoming, CompletedJobList& list) {
  coalesceInto(incoming, list);
}

bool upsertCompletedJob(const CompletedJobRecord& record, CompletedJobList& list) {
  return upsertOne(record, list);
}

CompletedJobList removingIgnoredJobs(CompletedJobList list) {
  std::erase_if(list, [](const CompletedJobRecord& r) { return isIgnoredTaskID(r.taskID); });
  return list;
}

// A record without dates gets distantPast and so sorts after the dated ones.
Instant jobSortDate(const CompletedJobRecord& record) {
  if (record.finishTime) return *record.finishTime;
  if (record.createdAt) return *record.createdAt;
  return distantPast;
}

bool jobSortsBefore(const CompletedJobRecord& a, const CompletedJobRecord& b) {
  const Instant da = jobSortDate(a);
  const Instant db = jobSortDate(b);
  if (da != db) return da > db;
  // Ids that are canonically equal tie even when their bytes differ, so the order among such
  // records rests on the stability of the sort.
  return compareCanonically(a.taskID, b.taskID) == std::strong_ordering::greater;
}

void sortCompletedJobs(CompletedJobList& list) {
  std::stable_sort(list.begin(), list.end(), jobSortsBefore);
}

void sortCompletedJobs(std::vector<CompletedJobRecord>& list) {
  std::stable_sort(list.begin(), list.end(), jobSortsBefore);
}

// Works in whole seconds, so two starts within the same second share an id and the second record
// would merge into the first. A start at 90 s gives "nozzle-check-90".
std::string nozzleCheckRecordID(Instant start) {
  return "nozzle-check-" + formatInteger(wholeUnixSeconds(start));
}

// The batch upsert keeps the list as an ordered index instead of re-sorting it after every
// record. The order is (sort date descending, canonical task id descending, then the order
// the stable sort would keep); `seq` carries that last part. When a merge moves a record into
// a run of records with equal keys, a stable sort would put it before the whole run if it
// stood before it, else after: a fresh lowest or highest seq does exactly that.
namespace {

// The id, date and span are derived from the record and serve as sort keys, so they must be
// refreshed after the record changes and must not change while a set holds the node.
struct Node {
  CompletedJobRecord record;
  std::string canonicalID;
  Instant date;
  std::int64_t seq = 0;
  std::optional<NozzleCheckSpan> nozzle;  // a record that may join an incoming check
};

struct ListOrder {
  using is_transparent = void;
  bool operator()(const Node* a, const Node* b) const {
    if (a->date != b->date) return a->date > b->date;
    if (const auto order = a->canonicalID.compare(b->canonicalID); order != 0) return order > 0;
    // Sequence numbers are unique, which makes this a strict order over all nodes. Two nodes equal
    // in all three keys would count as one, and the set would drop the second.
    return a->seq < b->seq;
  }
  // Against a bare date: the nodes dated later come first.
  bool operator()(const Node* a, Instant date) const { return a->date > date; }
  bool operator()(Instant date, const Node* b) const { return date > b->date; }
};

// Owns the records while a batch runs; the sets hold pointers into nodes_. An upsert searches
// these sets instead of sorting the whole list.
class JobIndex {
 public:
  // Moves the records out, so the list holds emptied records until giveBack. Numbering them in
  // list order keeps equal records in the order they had.
  template <class List>
  explicit JobIndex(List& list) {
    for (auto& record : list) {
      Node& node = nodes_.emplace_back();
      node.record = std::move(record);
      node.seq = maxSeq_++;
      attach(node);
    }
    // The next low number is -1, below the 0 to n-1 just handed out.
    minSeq_ = 0;
  }

  // Moves the records back into `list`, in order.
  template <class List>
  void giveBack(List& list) && {
    list.clear();
    for (Node* node : order_) list.push_back(std::move(node->record));
  }

  // Does not check for ignored ids; upsertMany does that. Returns true for an added record and
  // false for a merged one.
  bool upsert(CompletedJobRecord copy) {
    if (isNozzleCheckMode(copy.processingMode)) coalesceInto(copy);
    const auto same = byID_.find(copy.taskID);
    if (same != byID_.end() && !same->second.empty()) {
      // The group is in list order, so its first node is the one a search from the front of the
      // list would find when several records share the id.
      Node& node = **same->second.begin();
      const Instant oldDate = node.date;
      // Must come before the merge: the sets find a node by its keys, and changing those in place
      // would leave it lost in them. It may also erase the id's group, so the iterator is not used
      // again.
      detach(node);
      node.record.merge(copy);
      refresh(node);
      // A job created at 100 s with no finish moves back to 90 when a finish at 90 s arrives, and
      // takes a fresh lowest number. With an unchanged date it keeps its number and so its place
      // among equals.
      if (node.date != oldDate) {
        // Before its new run of equals when it stood before it (it was dated later).
        node.seq = oldDate > node.date ? --minSeq_ : maxSeq_++;
      }
      attach(node, false);
      return false;
    }
    Node& node = nodes_.emplace_back();
    node.record = std::move(copy);
    node.seq = maxSeq_++;
    attach(node);
    return true;
  }

 private:
  void refresh(Node& node) {
    node.canonicalID = canonicalForm(node.record.taskID);
    node.date = jobSortDate(node.record);
    node.nozzle = NozzleCheckSpan::of(node.record);
  }

  // Pass false for fresh when the keys were just refreshed, as after a merge.
  void attach(Node& node, bool fresh = true) {
    if (fresh) refresh(node);
    order_.insert(&node);
    byID_[node.record.taskID].insert(&node);
    if (node.nozzle) {
      nozzles_.insert(&node);
      bounds_.add(*node.nozzle);
    }
  }

  // Needs the keys the node was attached with. The node itself stays in nodes_, but giveBack walks
  // order_ and so no longer returns its record.
  void detach(Node& node) {
    order_.erase(&node);
    const auto same = byID_.find(node.record.taskID);
    same->second.erase(&node);
    // Empty groups are dropped so that the map holds no ids without a stored record.
    if (same->second.empty()) byID_.erase(same);
    if (node.nozzle) {
      nozzles_.erase(&node);
      bounds_.remove(*node.nozzle);
    }
  }

  // The walk of coalesceNozzleChecks over the nozzle checks in list order, skipping those the
  // bounds rule out.
  void coalesceInto(CompletedJobRecord& incoming) {
    if (nozzles_.empty()) return;
    std::vector<Node*> absorbed;
    joinNozzleChecks(incoming, [&](Instant& start, Instant& end, auto&& absorb) {
      // Begins at the first check dated no later than the bound, passing over newer ones without
      // looking at them.
      for (auto it = nozzles_.lower_bound(bounds_.latestDate(end)); it != nozzles_.end(); ++it) {
        Node* node = *it;
        // `start` moves earlier as checks join.
        if (bounds_.endsTooEarly(node->date, start)) break;
        // Joined nodes are collected and detached after the walk; detaching here would invalidate
        // the iterator and change the bounds in use.
        if (absorb(node->record)) absorbed.push_back(node);
      }
    });
    for (Node* node : absorbed) detach(*node);
  }

  // A deque, because adding at its end leaves the addresses of existing nodes unchanged; the sets
  // below depend on those pointers.
  std::deque<Node> nodes_;
  std::set<Node*, ListOrder> order_;
  std::map<std::string, std::set<Node*, ListOrder>, std::less<>> byID_;
  std::set<Node*, ListOrder> nozzles_;
  NozzleCheckBounds bounds_;
  // New records count up from maxSeq_ and records moved back in time count down from minSeq_, so
  // the two ranges never meet.
  std::int64_t minSeq_ = 0;
  std::int64_t maxSeq_ = 0;
};

// Gives the result of upserting the records one after the other, but sorts the list at most once.
template <class List>
CompletedJobUpsertStats upsertMany(const std::vector<CompletedJobRecord>& records, List& list) {
  CompletedJobUpsertStats stats;
  std::size_t next = 0;
  auto skipIgnored = [&] {
    while (next < records.size() && isIgnoredTaskID(records[next].taskID)) ++next;
  };
  skipIgnored();
  // With nothing but ignored records the list is left untouched, even if it was out of order.
  if (next == records.size()) return stats;
  // A list not in order yet takes its first record the plain way (its nozzle walk sees the
  // caller's order); the list is sorted after that.
  if (!std::is_sorted(list.begin(), list.end(), jobSortsBefore)) {
    // The record is known not to be ignored, so a false result here means a merge. Both outcomes
    // leave the list sorted, as the index expects.
    ++(upsertOne(records[next++], list) ? stats.added : stats.updated);
    skipIgnored();
    // A single usable record is done at this point, without building an index.
    if (next == records.size()) return stats;
  }
  JobIndex index(list);
  for (; next < records.size(); ++next) {
    if (isIgnoredTaskID(records[next].taskID)) continue;
    ++(index.upsert(records[next]) ? stats.added : stats.updated);
  }
  // Puts the records back; between the building of the index and this call the list must not be
  // read.
  std::move(index).giveBack(list);
  return stats;
}

}  // namespace

CompletedJobUpsertStats upsertCompletedJobs(const std::vector<CompletedJobRecord>& records,
                                            CompletedJobList& list) {
  return upsertMany(records, list);
}

CompletedJobUpsertStats upsertCompletedJobs(const std::vector<CompletedJobRecord>& records,
                                            std::vector<CompletedJobRecord>& list) {
  return upsertMany(records, list);
}

}  // namespace tintwell
