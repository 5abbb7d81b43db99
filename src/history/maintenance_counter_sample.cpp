/*
 * Turns maintenance observations into dated counter samples, merges them into a bounded history
 * and converts them to and from JSON. The merge takes incoming samples oldest first and tries
 * three outcomes in turn: collapse into the list's last sample, replace a stored one close in
 * time, or append. An index of list positions by date serves the second step and has to follow
 * each change to the list. Sorting and trimming come last, because positions must not shift while
 * the index is in use.
 */
#include "history/maintenance_counter_sample.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "base/enum_texts.hpp"
#include "base/json_coding.hpp"
#include "base/number_text.hpp"
#include "history/time_window.hpp"

namespace tintwell {

namespace {

bool dateBefore(const MaintenanceCounterSample& a, const MaintenanceCounterSample& b) {
  return a.date < b.date;
}

// The first list position whose date lies within 5 s of a given date, found in log n:
// a min-tree over every date the merge can see (stored and incoming), each leaf holding the
// positions currently at its date.
class ClosePositionIndex {
 public:
  // Incoming dates are collected up front too, so the leaves stay fixed and later inserts only
  // change what a leaf holds.
  ClosePositionIndex(const std::vector<MaintenanceCounterSample>& list,
                     const std::vector<MaintenanceCounterSample>& incoming) {
    dates_.reserve(list.size() + incoming.size());
    for (const auto& s : list) dates_.push_back(s.date);
    for (const auto& s : incoming) dates_.push_back(s.date);
    std::sort(dates_.begin(), dates_.end());
    dates_.erase(std::unique(dates_.begin(), dates_.end()), dates_.end());
    leaves_ = dates_.size();
    // Node 1 is the root and the leaves fill the second half, so the leaf of rank r sits at
    // leaves_ + r.
    tree_.assign(2 * leaves_, kNone);
    positions_.resize(leaves_);
    for (std::size_t i = 0; i < list.size(); ++i) insert(i, list[i].date);
  }

  void insert(std::size_t position, Instant date) {
    std::size_t leaf = rank(date);
    positions_[leaf].insert(position);
    update(leaf);
  }

  void erase(std::size_t position, Instant date) {
    std::size_t leaf = rank(date);
    positions_[leaf].erase(position);
    update(leaf);
  }

  // Returns the lowest list position in the window, not the nearest date. The close dates form one
  // contiguous run of ranks, from lo up to but not including hi. With dates at 100, 103, 107 and
  // 110 s and a query at 105 s, the run is ranks 1 and 2: a distance of exactly 5 s is already
  // outside.
  std::optional<std::size_t> firstCloseTo(Instant date) const {
    auto farBelow = [&](Instant x) {
      return x < date && !closerThan(x, date, kCounterSampleReplaceWindow);
    };
    auto notFarAbove = [&](Instant x) {
      return x <= date || closerThan(x, date, kCounterSampleReplaceWindow);
    };
    std::size_t lo = std::partition_point(dates_.begin(), dates_.end(), farBelow) - dates_.begin();
    std::size_t hi =
        std::partition_point(dates_.begin(), dates_.end(), notFarAbove) - dates_.begin();
    std::size_t best = kNone;
    // Climbs from both ends of the run, taking a node whenever its parent would reach outside it.
    // In the example lo = 5 and hi = 7, so nodes 5 and 6 are taken and the loop ends.
    for (lo += leaves_, hi += leaves_; lo < hi; lo >>= 1, hi >>= 1) {
      if (lo & 1) best = std::min(best, tree_[lo++]);
      if (hi & 1) best = std::min(best, tree_[--hi]);
    }
    if (best == kNone) return std::nullopt;
    return best;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  // Gives the right leaf only for a date the constructor has seen; insert and erase depend on
  // that.
  std::size_t rank(Instant date) const {
    return std::lower_bound(dates_.begin(), dates_.end(), date) - dates_.begin();
  }

  void update(std::size_t leaf) {
    std::size_t i = leaf + leaves_;
    // Several positions can share a date; the set keeps them ordered, so its first element is the
    // lowest and the next one takes over after an erase.
    tree_[i] = positions_[leaf].empty() ? kNone : *positions_[leaf].begin();
    for (i >>= 1; i >= 1; i >>= 1) tree_[i] = std::min(tree_[2 * i], tree_[2 * i + 1]);
  }

  std::vector<Instant> dates_;
  std::size_t leaves_ = 0;
  std::vector<std::size_t> tree_;
  std::vector<std::set<std::size_t>> positions_;
};

}  // namespace

MaintenanceCounterSample MaintenanceCounterSample::fromObservation(
    const MaintenanceObservation& observation, std::optional<double> inkRemainMl) {
  MaintenanceCounterSample s;
  s.date = observation.observedAt;
  s.head1StandardCleanCount = observation.values.head1StandardCleanCount.value_or(0);
  s.head1FlashCleanCount = observation.values.head1FlashCleanCount.value_or(0);
  s.head1DeepCleanCount = observation.values.head1DeepCleanCount.value_or(0);
  s.head2StandardCleanCount = observation.values.head2StandardCleanCount.value_or(0);
  s.head2FlashCleanCount = observation.values.head2FlashCleanCount.value_or(0);
  s.head2DeepCleanCount = observation.values.head2DeepCleanCount.value_or(0);
  if (inkRemainMl && std::isfinite(*inkRemainMl)) s.inkRemainMl = inkRemainMl;
  return s;
}

std::optional<std::int64_t> MaintenanceCounterSample::standardSum() const {
  return checkedAdd(head1StandardCleanCount, head2StandardCleanCount);
}
std::optional<std::int64_t> MaintenanceCounterSample::deepSum() const {
  return checkedAdd(head1DeepCleanCount, head2DeepCleanCount);
}
std::optional<std::int64_t> MaintenanceCounterSample::flashSum() const {
  return checkedAdd(head1FlashCleanCount, head2FlashCleanCount);
}

std::int64_t mergeCounterSamples(const std::vector<MaintenanceCounterSample>& incoming,
                                 std::vector<MaintenanceCounterSample>& list) {
  // Nothing incoming leaves the list as it is, neither sorted nor trimmed.
  if (incoming.empty()) return 0;
  std::vector<MaintenanceCounterSample> ordered = incoming;
  // Samples of equal date keep their incoming order, so when they differ in their sums the later
  // one replaces the earlier.
  std::stable_sort(ordered.begin(), ordered.end(), dateBefore);

  ClosePositionIndex index(list, ordered);
  std::int64_t appended = 0;
  for (auto& s : ordered) {
    // Tried before replacement, so an unchanged reading even 2 s later keeps the stored date. That
    // date does not move: after a sample at 10:00, an unchanged reading at 10:20 collapses and one
    // at 10:30 no longer does.
    if (!list.empty() && collapseIntoNewest(list.back(), s)) continue;
    if (auto close = index.firstCloseTo(s.date)) {
      // The old date must leave the index before the sample is overwritten, since it is what finds
      // the leaf.
      index.erase(*close, list[*close].date);
      // The whole sample is replaced, ink figure included, even when the new reading has none.
      list[*close] = std::move(s);
      index.insert(*close, list[*close].date);
      continue;
    }
    // Indexed before the push, while list.size() is still the position the sample will get.
    index.insert(list.size(), s.date);
    list.push_back(std::move(s));
    ++appended;
  }

  // Replacements may shift a date slightly and older readings are appended at the end, so order is
  // restored here; the trim below relies on it to drop the oldest.
  std::stable_sort(list.begin(), list.end(), dateBefore);
  if (list.size() > kMaxCounterSamples) {
    list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kMaxCounterSamples));
  }
  // Counted before the trim: 3 samples appended to a full list of 4000 return 3, though the size
  // stays 4000.
  return appended;
}

namespace {

using Key = MaintenanceCounterSample::CodingKeys;

constexpr std::array<std::pair<Key, std::string_view>, 8> codingKeyTexts = {{
    {Key::date, "date"},
    {Key::head1StandardCleanCount, "head1StandardCleanCount"},
    {Key::head1FlashCleanCount, "head1FlashCleanCount"},
    {Key::head1DeepCleanCount, "head1DeepCleanCount"},
    {Key::head2StandardCleanCount, "head2StandardCleanCount"},
    {Key::head2FlashCleanCount, "head2FlashCleanCount"},
    {Key::head2DeepCleanCount, "head2DeepCleanCount"},
    {Key::inkRemainMl, "inkRemainMl"},
}};
static_assert(codingKeyTexts.size() == enumCount(Key::inkRemainMl));
// stringValue indexes the table by the enum's value, so each entry must stand at its key's
// position; a reordered enum or table fails to compile.
static_assert([] {
  for (std::size_t i = 0; i < codingKeyTexts.size(); ++i) {
    if (static_cast<std::size_t>(codingKeyTexts[i].first) != i) return false;
  }
  return true;
}());

// The six counters with their keys, in key order.
template <typename Sample>
auto counterFields(Sample& s) {
  // The pointer type follows the sample's constness, so toJSON reads and fromJSON writes through
  // the same list. The pointers are valid only as long as the sample.
  return std::array<std::pair<Key, decltype(&s.head1StandardCleanCount)>, 6>{{
      {Key::head1StandardCleanCount, &s.head1StandardCleanCount},
      {Key::head1FlashCleanCount, &s.head1FlashCleanCount},
      {Key::head1DeepCleanCount, &s.head1DeepCleanCount},
      {Key::head2StandardCleanCount, &s.head2StandardCleanCount},
      {Key::head2FlashCleanCount, &s.head2FlashCleanCount},
      {Key::head2DeepCleanCount, &s.head2DeepCleanCount},
  }};
}

}  // namespace

std::string_view MaintenanceCounterSample::stringValue(CodingKeys key) {
  return codingKeyTexts[static_cast<std::size_t>(key)].second;
}

std::optional<MaintenanceCounterSample::CodingKeys> MaintenanceCounterSample::codingKey(
    std::string_view text) {
  for (const auto& [key, name] : codingKeyTexts) {
    if (name == text) return key;
  }
  return std::nullopt;
}

JSONValue MaintenanceCounterSample::toJSON(DateCoding coding) const {
  JSONValue::Object o = {{std::string(stringValue(Key::date)), dateJSON(date, coding)}};
  for (const auto& [key, field] : counterFields(*this)) {
    o.emplace(stringValue(key), JSONValue::number(static_cast<double>(*field)));
  }
  // An unknown ink total is left out instead of written as 0, so it reads back as absent.
  if (inkRemainMl) o.emplace(stringValue(Key::inkRemainMl), JSONValue::number(*inkRemainMl));
  return JSONValue::object(std::move(o));
}

MaintenanceCounterSample MaintenanceCounterSample::fromJSON(const JSONValue& value,
                                                            DateCoding coding) {
  JSONObjectReader in(value, "maintenance counter sample");
  MaintenanceCounterSample s;
  s.date = in.requiredDate(stringValue(Key::date), coding);
  for (const auto& [key, field] : counterFields(s)) {
    *field = in.integer(stringValue(key), in.required(stringValue(key)));
  }
  s.inkRemainMl = in.optionalDouble(stringValue(Key::inkRemainMl));
  return s;
}

}  // namespace tintwell
