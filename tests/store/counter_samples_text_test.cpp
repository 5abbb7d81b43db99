// The stored text of the counter samples, built from the texts kept from the last save, is the
// text a fresh encoding of the whole list gives.

#include "store/counter_samples_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "store/settings_values.hpp"

namespace tintwell::store {
namespace {

using Samples = std::vector<MaintenanceCounterSample>;

// A quarter second and the ink steps of 0.125 used by run() have exact binary forms, so equality
// after a round trip through text does not hinge on rounding.
MaintenanceCounterSample sample(std::int64_t second, std::int64_t count,
                                std::optional<double> ink = std::nullopt) {
  MaintenanceCounterSample s;
  s.date = instantFromUnixMicroseconds((1'700'000'000 + second) * 1'000'000 + 250'000);
  s.head1StandardCleanCount = count;
  s.head2DeepCleanCount = count / 3;
  s.inkRemainMl = ink;
  return s;
}

// Half-open and a minute apart. A sample depends only on its index, so overlapping runs share
// equal samples: run(0, 5) is the first five of run(0, 6).
Samples run(std::int64_t from, std::int64_t to) {
  Samples list;
  for (std::int64_t i = from; i < to; ++i) list.push_back(sample(i * 60, i, 100.0 - i * 0.125));
  return list;
}

// The reference result: it encodes the whole list with no state from earlier calls, and is null
// when the list cannot be stored.
std::optional<std::string> freshText(const Samples& samples) {
  return settingsValue::storableJSONText(settingsValue::samplesJSON(samples));
}

struct Step {
  const char* what;
  Samples samples;
  std::size_t encoded;  // samples the build had to encode
};

TEST(CounterSamplesText, EachListOfASequenceGivesTheFreshText) {
  Samples changedInk = run(0, 6);
  changedInk.back().inkRemainMl = 12.5;
  // Each variant starts from the one before, so consecutive steps differ by just the edit named.
  Samples changedMiddle = changedInk;
  changedMiddle[2].head1FlashCleanCount = 9;
  Samples reordered = changedMiddle;
  std::swap(reordered[1], reordered[4]);
  Samples twice = run(0, 3);
  twice.push_back(twice.front());

  // One builder takes these in order, so each count depends on the row above. After the swap the
  // kept order is 0, 4, 2, 3, 1, 5 with 2 and 5 altered; run(2, 8) matches none of it place by
  // place, hence 6. Dropping the front of that list only shifts it, hence 0.
  const std::vector<Step> steps = {
      {"first build", run(0, 5), 5},
      {"the same list again", run(0, 5), 0},
      {"one appended", run(0, 6), 1},
      {"newest ink figure refreshed", changedInk, 1},
      {"one in the middle changed", changedMiddle, 1},
      {"two swapped", reordered, 2},
      {"the oldest dropped and one appended", run(2, 8), 6},
      {"the oldest dropped", run(3, 8), 0},
      {"an earlier sample put in front",
       [] {
         Samples list = run(3, 8);
         // The new front sample moves the five kept ones back a place, and all six are encoded.
         list.insert(list.begin(), sample(-5, 0));
         return list;
       }(),
       6},
      {"a repeated sample", twice, 4},
      {"one sample", run(7, 8), 1},
      {"a list with no sample kept", run(100, 103), 3},
  };
  CounterSamplesText builder;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const auto text = builder.text(step.samples);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, *freshText(step.samples));
    EXPECT_EQ(settingsValue::samplesFrom(*text), step.samples);
    EXPECT_EQ(builder.lastEncodedCount(), step.encoded);
  }
}

TEST(CounterSamplesText, ASampleThatCannotBeStoredKeepsTheWholeListFromBeingStored) {
  CounterSamplesText builder;
  Samples list = run(0, 4);
  ASSERT_TRUE(builder.text(list).has_value());
  // The first four samples already have kept texts, so the refusal must come from the new one
  // alone.
  list.push_back(sample(600, 10, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(freshText(list), std::nullopt);
  EXPECT_EQ(builder.text(list), std::nullopt);
  // Once the sample is gone again, the list is stored as before.
  list.pop_back();
  EXPECT_EQ(builder.text(list), freshText(list));
  list.push_back(sample(600, 10, std::nan("")));
  EXPECT_EQ(builder.text(list), std::nullopt);
}

TEST(CounterSamplesText, AnEmptyListIsAnEmptyArray) {
  CounterSamplesText builder;
  EXPECT_EQ(builder.text({}), freshText({}));
  // A filled list in between makes the last call start from kept texts, none of which may remain
  // in the result.
  EXPECT_EQ(builder.text(run(0, 2)), freshText(run(0, 2)));
  EXPECT_EQ(builder.text({}), "[]");
}

}  // namespace
}  // namespace tintwell::store
