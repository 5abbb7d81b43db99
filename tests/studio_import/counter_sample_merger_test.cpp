#include "studio_import/counter_sample_merger.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tintwell {
namespace {

MaintenanceCounterSample sample(std::int64_t seconds, std::int64_t standard, std::int64_t flash,
                                std::optional<double> ink = std::nullopt) {
  MaintenanceCounterSample s;
  s.date = instantFromUnixMicroseconds(seconds * 1'000'000);
  s.head1StandardCleanCount = standard;
  s.head2FlashCleanCount = flash;
  s.inkRemainMl = ink;
  return s;
}

// Merging one at a time gives what mergeCounterSamples gives for each sample on its own: dates
// that go back and forth, collapses, replacements within 5 s, equal dates, sums that overflow
// and lists past 4000 samples.
TEST(CounterSampleMerger, MatchesMergingEachSampleOnItsOwn) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 60; ++round) {
    std::vector<MaintenanceCounterSample> expected;
    CounterSampleMerger merger;
    std::int64_t clock = 0;
    if (round % 20 == 0) {
      // Close to the limit first: samples 10 s apart whose sums alternate are all appended,
      // one at a time as in one call.
      std::vector<MaintenanceCounterSample> start;
      for (int i = 0; i < 3990; ++i) start.push_back(sample(10 * i, i % 2, 0));
      mergeCounterSamples(start, expected);
      for (const auto& s : start) merger.merge(s);
      clock = 10 * 3990;
    }
    const int count = 1 + static_cast<int>(random() % 300);
    const std::int64_t spread = clock + 1 + static_cast<std::int64_t>(random() % 20000);
    for (int i = 0; i < count; ++i) {
      if (random() % 3 == 0) {
        clock = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(spread));
      } else {
        clock += static_cast<std::int64_t>(random() % 4000);
      }
      MaintenanceCounterSample s = sample(
          clock, static_cast<std::int64_t>(random() % 3), static_cast<std::int64_t>(random() % 2),
          random() % 2 ? std::optional<double>(static_cast<double>(random() % 100)) : std::nullopt);
      if (random() % 50 == 0) s.head1DeepCleanCount = s.head2DeepCleanCount = INT64_MAX;
      if (random() % 7 == 0) s.date += Microseconds(static_cast<std::int64_t>(random() % 3));
      mergeCounterSamples({s}, expected);
      merger.merge(s);
    }
    ASSERT_EQ(std::move(merger).finish(), expected) << "round " << round;
  }
}

TEST(CounterSampleMerger, TheRules) {
  CounterSampleMerger merger;
  merger.merge(sample(0, 1, 0));
  merger.merge(sample(600, 1, 0, 80.5));  // same sums within 30 min: takes the ink figure
  merger.merge(sample(1000, 2, 0));       // changed: appended
  merger.merge(sample(997, 3, 0));        // within 5 s of the one at 1000: replaces it
  merger.merge(sample(2797, 3, 0));       // exactly 30 min after: appended
  EXPECT_EQ(std::move(merger).finish(),
            (std::vector{sample(0, 1, 0, 80.5), sample(997, 3, 0), sample(2797, 3, 0)}));
}

}  // namespace
}  // namespace tintwell
