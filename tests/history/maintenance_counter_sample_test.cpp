#include "history/maintenance_counter_sample.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "../support/instants.hpp"

namespace tintwell {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using test_support::utc;

const Instant t0 = utc(2024, 5, 1, 10);

// Only head 1 counters are set, so the sums follow the arguments. With the defaults, two calls
// that differ only in time count as the same reading.
MaintenanceCounterSample sample(microseconds at, std::int64_t standard = 10, std::int64_t deep = 2,
                                std::int64_t flash = 5, std::optional<double> ink = std::nullopt) {
  MaintenanceCounterSample s;
  s.date = t0 + at;
  s.head1StandardCleanCount = standard;
  s.head1DeepCleanCount = deep;
  s.head1FlashCleanCount = flash;
  s.inkRemainMl = ink;
  return s;
}

TEST(MergeCounterSamples, FirstSampleAndNoSamples) {
  std::vector<MaintenanceCounterSample> list;
  EXPECT_EQ(mergeCounterSamples({sample(seconds(0))}, list), 1);
  ASSERT_EQ(list.size(), 1u);
  // No incoming samples leave even an unordered list as it is.
  std::vector<MaintenanceCounterSample> unordered = {sample(seconds(10)), sample(seconds(0))};
  auto copy = unordered;
  EXPECT_EQ(mergeCounterSamples({}, unordered), 0);
  EXPECT_EQ(unordered, copy);
}

// A sample less than 30 minutes from the last entry, on either side, and with equal sums only
// hands over its ink figure. The limit is exclusive: one microsecond under 1800 s collapses, 1800
// s exactly is appended.
TEST(MergeCounterSamples, CollapseIntoTheNewest) {
  struct Case {
    const char* name;
    MaintenanceCounterSample incoming;
    std::int64_t appended;
    // Ink figure expected in the last entry after the merge. For the sample 30 minutes before, it
    // stays 50.0, because sorting puts the appended sample in front of the stored one.
    std::optional<double> newestInk;
  } cases[] = {
      {"10 min, same sums, ink", sample(minutes(10), 10, 2, 5, 80.5), 0, 80.5},
      {"10 min, same sums, no ink", sample(minutes(10)), 0, 50.0},
      {"29:59.999999, same sums", sample(seconds(1800) - microseconds(1), 10, 2, 5, 1.0), 0, 1.0},
      {"30 min exactly", sample(seconds(1800), 10, 2, 5, 1.0), 1, 1.0},
      {"30 min before", sample(-seconds(1800), 10, 2, 5, 1.0), 1, 50.0},
      {"10 min, one counter grew", sample(minutes(10), 11, 2, 5, 1.0), 1, 1.0},
      {"10 min, flash grew", sample(minutes(10), 10, 2, 6), 1, std::nullopt},
      {"earlier, same sums", sample(-minutes(10), 10, 2, 5, 7.0), 0, 7.0},
  };
  for (const auto& c : cases) {
    std::vector<MaintenanceCounterSample> list = {sample(seconds(0), 10, 2, 5, 50.0)};
    EXPECT_EQ(mergeCounterSamples({c.incoming}, list), c.appended) << c.name;
    ASSERT_EQ(list.size(), 1u + c.appended) << c.name;
    EXPECT_EQ(list.back().inkRemainMl, c.newestInk) << c.name;
    // The entry keeps its date, so a run of equal readings can't push the 30 minute window
    // forward.
    if (c.appended == 0) {
      EXPECT_EQ(list[0].date, t0) << c.name;
    }
    EXPECT_TRUE(
        std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.date < b.date; }));
  }
}

// Equality is judged on the sum of both heads. Adding 1 to head 1 and taking 1 from head 2 leaves
// the sum as it was, so the sample collapses and the stored split stays.
TEST(MergeCounterSamples, SumsAcrossHeads) {
  std::vector<MaintenanceCounterSample> list = {sample(seconds(0))};
  auto moved = sample(minutes(10));
  moved.head1StandardCleanCount += 1;
  moved.head2StandardCleanCount -= 1;
  EXPECT_EQ(mergeCounterSamples({moved}, list), 0);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].head1StandardCleanCount, 10);
}

// A sample that didn't collapse replaces an entry less than 5 s away, before or after it. At
// exactly 5 s it is appended instead.
TEST(MergeCounterSamples, ReplaceACloseSample) {
  struct Case {
    const char* name;
    microseconds offsetFromOlder;
    bool replaces;
  } cases[] = {
      {"3 s after", seconds(3), true},
      {"2 s before", -seconds(2), true},
      {"4.999999 s after", seconds(5) - microseconds(1), true},
      {"5 s after", seconds(5), false},
      {"5 s before", -seconds(5), false},
  };
  for (const auto& c : cases) {
    // The older sample is not the newest; the incoming sums differ from the newest's.
    std::vector<MaintenanceCounterSample> list = {sample(seconds(0), 1, 1, 1, 9.0),
                                                  sample(minutes(60), 5)};
    auto incoming = sample(c.offsetFromOlder, 3);
    EXPECT_EQ(mergeCounterSamples({incoming}, list), c.replaces ? 0 : 1) << c.name;
    if (c.replaces) {
      ASSERT_EQ(list.size(), 2u);
      EXPECT_EQ(list[0], incoming) << c.name;  // as a whole, the ink figure too
    } else {
      EXPECT_EQ(list.size(), 3u) << c.name;
    }
  }
}

// The last entry is the one at the end of the list at that moment, not the one with the latest
// date, since the list is ordered only after the whole batch. The minutes(0) sample is 200 minutes
// from it, so equal sums of 20 don't let it collapse.
TEST(MergeCounterSamples, OlderIncomingComparedWithTheLastFirst) {
  std::vector<MaintenanceCounterSample> list = {sample(minutes(100)), sample(minutes(200), 20)};
  // Older than the whole list, same sums as the last but far from it: appended, then ordered.
  std::vector<MaintenanceCounterSample> incoming = {sample(minutes(1), 20), sample(minutes(0), 20)};
  EXPECT_EQ(mergeCounterSamples(incoming, list), 1);
  // minutes(0) went first (ordered incoming), was appended and became the last; minutes(1)
  // then collapsed into it.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].date, t0);
  EXPECT_EQ(list[1].date, t0 + minutes(100));
}

TEST(MergeCounterSamples, BoundedTo4000) {
  std::vector<MaintenanceCounterSample> list;
  std::vector<MaintenanceCounterSample> incoming;
  // One minute is beyond the 5 s window, and a standard count that grows by one keeps neighbours
  // from collapsing, so each sample is appended.
  for (int i = 0; i < 4001; ++i) incoming.push_back(sample(minutes(i), i));
  EXPECT_EQ(mergeCounterSamples(incoming, list), 4001);  // the one removed still counts
  ASSERT_EQ(list.size(), 4000u);
  EXPECT_EQ(list.front().date, t0 + minutes(1));
  EXPECT_EQ(list.back().date, t0 + minutes(4000));
  EXPECT_EQ(mergeCounterSamples({sample(minutes(5000), 99999)}, list), 1);
  EXPECT_EQ(list.size(), 4000u);
  EXPECT_EQ(list.front().date, t0 + minutes(2));
}

TEST(MaintenanceCounterSample, FromObservation) {
  MaintenanceObservation o;
  o.values.head1StandardCleanCount = 4;
  o.values.head2DeepCleanCount = 0;
  o.values.head2FlashCleanCount = 7;
  o.observedAt = t0 + seconds(30);
  o.source = MaintenanceSource::studio;
  auto s = MaintenanceCounterSample::fromObservation(o, 80.5);
  EXPECT_EQ(s.date, t0 + seconds(30));
  EXPECT_EQ(s.head1StandardCleanCount, 4);
  EXPECT_EQ(s.head1FlashCleanCount, 0);
  EXPECT_EQ(s.head1DeepCleanCount, 0);
  EXPECT_EQ(s.head2StandardCleanCount, 0);
  EXPECT_EQ(s.head2FlashCleanCount, 7);
  EXPECT_EQ(s.head2DeepCleanCount, 0);
  EXPECT_EQ(s.inkRemainMl, 80.5);
  EXPECT_EQ(MaintenanceCounterSample::fromObservation(o, std::nullopt).inkRemainMl, std::nullopt);
  // A total that is no finite number leaves the sample without one.
  for (double total : {std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), std::nan("")}) {
    const auto kept = MaintenanceCounterSample::fromObservation(o, total);
    EXPECT_EQ(kept.inkRemainMl, std::nullopt) << total;
    EXPECT_EQ(kept.head2FlashCleanCount, 7);
  }
}

TEST(MaintenanceCounterSample, CodingKeys) {
  using K = MaintenanceCounterSample::CodingKeys;
  EXPECT_EQ(MaintenanceCounterSample::stringValue(K::head2FlashCleanCount), "head2FlashCleanCount");
  EXPECT_EQ(MaintenanceCounterSample::codingKey("inkRemainMl"), K::inkRemainMl);
  EXPECT_EQ(MaintenanceCounterSample::codingKey("date"), K::date);
  EXPECT_EQ(MaintenanceCounterSample::codingKey("Date"), std::nullopt);
}

// A sum outside 64 bits is reported as absent instead of wrapping: max + 1 and min - 1 give
// nullopt, while max + -1 still fits.
TEST(MaintenanceCounterSample, SumsNeverOverflow) {
  constexpr auto big = std::numeric_limits<std::int64_t>::max();
  MaintenanceCounterSample s;
  s.head1StandardCleanCount = big;
  s.head2StandardCleanCount = 1;
  s.head1DeepCleanCount = big;
  s.head2DeepCleanCount = -1;
  s.head1FlashCleanCount = std::numeric_limits<std::int64_t>::min();
  s.head2FlashCleanCount = -1;
  EXPECT_EQ(s.standardSum(), std::nullopt);
  EXPECT_EQ(s.deepSum(), big - 1);
  EXPECT_EQ(s.flashSum(), std::nullopt);
  // Unknown sums never count as equal: the reading is kept.
  std::vector<MaintenanceCounterSample> list = {s};
  auto again = s;
  // One minute is inside the 30 minute window but outside the 5 s one, so only the unknown sums
  // keep the copy from collapsing.
  again.date += minutes(1);
  EXPECT_EQ(mergeCounterSamples({again}, list), 1);
}

// Tests the collapse step by itself. Comparing whole samples shows that the date and the split
// between heads stay as stored.
TEST(MaintenanceCounterSample, CollapseIntoNewestTakesOnlyTheInkFigure) {
  const MaintenanceCounterSample stored = sample(seconds(0), 10, 2, 5, 50.0);
  auto moved = sample(seconds(1800) - microseconds(1), 9, 2, 5, 80.5);
  moved.head2StandardCleanCount = 1;  // same standard sum, spread differently
  EXPECT_TRUE(sameSums(moved, stored));
  auto newest = stored;
  EXPECT_TRUE(collapseIntoNewest(newest, moved));
  auto expected = stored;
  expected.inkRemainMl = 80.5;
  EXPECT_EQ(newest, expected);

  newest = stored;
  EXPECT_TRUE(collapseIntoNewest(newest, sample(-minutes(10))));  // no ink figure: unchanged
  EXPECT_EQ(newest, stored);
  // A refusal, by time here and by a deep count of 3 against 2 below, must leave the entry
  // untouched even though the sample carries an ink figure.
  EXPECT_FALSE(collapseIntoNewest(newest, sample(seconds(1800), 10, 2, 5, 1.0)));
  EXPECT_FALSE(collapseIntoNewest(newest, sample(minutes(1), 10, 3, 5, 1.0)));
  EXPECT_EQ(newest, stored);

  auto overflowing = stored;
  overflowing.head1FlashCleanCount = std::numeric_limits<std::int64_t>::max();
  overflowing.head2FlashCleanCount = 1;
  EXPECT_FALSE(sameSums(overflowing, overflowing));
}

// The smallest object that decodes: a date equal to t0 and six counters of 3. The ink key is
// optional and left out.
JSONValue::Object storedSample() {
  JSONValue::Object o = {{"date", JSONValue::number(1714557600)}};
  for (const char* k : {"head1StandardCleanCount", "head1FlashCleanCount", "head1DeepCleanCount",
                        "head2StandardCleanCount", "head2FlashCleanCount", "head2DeepCleanCount"}) {
    o[k] = JSONValue::number(3);
  }
  return o;
}

TEST(MaintenanceCounterSampleJSON, RoundTripAndErrors) {
  auto s = MaintenanceCounterSample::fromJSON(JSONValue::object(storedSample()),
                                              DateCoding::secondsSince1970);
  EXPECT_EQ(s.date, t0);
  EXPECT_EQ(s.head2DeepCleanCount, 3);
  EXPECT_EQ(s.inkRemainMl, std::nullopt);
  auto withUnknown = storedSample();
  withUnknown["unknown"] = JSONValue::string("ignored");
  EXPECT_EQ(MaintenanceCounterSample::fromJSON(JSONValue::object(withUnknown),
                                               DateCoding::secondsSince1970),
            s);
  EXPECT_EQ(s.toJSON(DateCoding::secondsSince1970), JSONValue::object(storedSample()));
  s.inkRemainMl = 80.5;
  for (auto coding : {DateCoding::secondsSince1970, DateCoding::secondsSince2001}) {
    EXPECT_EQ(MaintenanceCounterSample::fromJSON(s.toJSON(coding), coding), s);
  }
  for (auto& [key, value] : storedSample()) {
    auto o = storedSample();
    o.erase(key);
    EXPECT_THROW(
        MaintenanceCounterSample::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970),
        JSONDecodingError)
        << key;
  }
  auto bad = storedSample();
  bad["head1DeepCleanCount"] = JSONValue::number(1e20);  // beyond 64 bits
  EXPECT_THROW(
      MaintenanceCounterSample::fromJSON(JSONValue::object(bad), DateCoding::secondsSince1970),
      JSONDecodingError);
  bad = storedSample();
  // A fraction is refused here, whereas jsonInt in the snapshot tests cuts 12.7 to 12.
  bad["head1DeepCleanCount"] = JSONValue::number(2.5);
  EXPECT_THROW(
      MaintenanceCounterSample::fromJSON(JSONValue::object(bad), DateCoding::secondsSince1970),
      JSONDecodingError);
}

// The plain form of the merge, as a list walk per sample.
std::int64_t plainMerge(const std::vector<MaintenanceCounterSample>& incoming,
                        std::vector<MaintenanceCounterSample>& list) {
  if (incoming.empty()) return 0;
  auto ordered = incoming;
  auto byDate = [](auto& a, auto& b) { return a.date < b.date; };
  std::stable_sort(ordered.begin(), ordered.end(), byDate);
  std::int64_t appended = 0;
  auto absDiff = [](Instant a, Instant b) { return a > b ? a - b : b - a; };
  for (const auto& s : ordered) {
    if (!list.empty()) {
      // Fetched anew for each sample, since push_back changes which entry is last and may move the
      // elements. The sums are compared as optionals, where two absent ones are equal, so this
      // form needs input whose sums fit in 64 bits.
      auto& last = list.back();
      if (absDiff(s.date, last.date) < seconds(1800) && s.standardSum() == last.standardSum() &&
          s.deepSum() == last.deepSum() && s.flashSum() == last.flashSum()) {
        if (s.inkRemainMl) last.inkRemainMl = s.inkRemainMl;
        continue;
      }
    }
    // Finds the first entry in list order within 5 s, not the nearest one; this matters when
    // several entries are that close.
    auto close = std::find_if(list.begin(), list.end(),
                              [&](auto& x) { return absDiff(x.date, s.date) < seconds(5); });
    if (close != list.end()) {
      *close = s;
      continue;
    }
    list.push_back(s);
    ++appended;
  }
  std::stable_sort(list.begin(), list.end(), byDate);
  // Relies on the sort before it, so that the entries cut from the front are the oldest. They
  // remain in the returned count.
  if (list.size() > 4000) list.erase(list.begin(), list.end() - 4000);
  return appended;
}

TEST(MergeCounterSamples, SameResultAsPlainMergeOnRandomInput) {
  // The fixed seed makes a run repeatable. Argument evaluation order is unspecified, so another
  // compiler may draw other data, but both merges still get the same input.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> at(0, 4 * 3600), counter(0, 2), pick(0, 9);
  auto randomSample = [&] {
    // Dates are rounded down to even seconds, 7 to 6 for example, which makes equal dates more
    // likely. Counters of 0 to 2 make equal sums frequent and keep them far from overflow.
    return sample(seconds(at(rng) / 2 * 2), counter(rng), counter(rng), 0,
                  pick(rng) < 5 ? std::optional<double>() : pick(rng));
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<MaintenanceCounterSample> stored;
    for (int i = 0; i < round % 40; ++i) stored.push_back(randomSample());
    // Every fourth round leaves the stored list unordered. In round 100 that meets an empty batch
    // with 20 stored entries, which must keep their order.
    if (round % 4 != 0) {
      std::stable_sort(stored.begin(), stored.end(),
                       [](auto& a, auto& b) { return a.date < b.date; });
    }
    std::vector<MaintenanceCounterSample> batch;
    for (int i = 0; i < round % 50; ++i) batch.push_back(randomSample());
    auto expected = stored;
    auto expectedCount = plainMerge(batch, expected);
    auto actual = stored;
    ASSERT_EQ(mergeCounterSamples(batch, actual), expectedCount) << "round " << round;
    ASSERT_EQ(actual, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace tintwell
