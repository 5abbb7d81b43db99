/*
 * Checks the conversions between microsecond instants and numbers of seconds or milliseconds,
 * along with rounding to whole seconds and sums that saturate. Conversions from a double give an
 * optional, which is empty when the value is not finite or out of range. The two date codings
 * differ only in their zero point, 1970 or 2001, which lie 978307200 seconds apart. Most tests are
 * tables compared as raw microsecond counts.
 */
#include "base/instant.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tintwell {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::int64_t micros(Instant instant) {
  return instant.time_since_epoch().count();
}

TEST(Instant, FromSecondsRoundsToTheNearestMicrosecondAndRejectsTheUnrepresentable) {
  struct Case {
    double seconds;
    DateCoding coding;
    std::optional<std::int64_t> expectedMicros;
  };
  // In the expected values the last six digits are the microseconds. Seconds are accepted up to
  // 4.0e12 either side of 1970, which is 4e18 microseconds and fits in 64 bits. The limit applies
  // after the shift to 1970: 4.0e12 counted from 2001 lands 978307200 seconds past it and is
  // refused.
  const std::vector<Case> cases = {
      {0, DateCoding::secondsSince1970, 0},
      {0, DateCoding::secondsSince2001, 978307200'000000},
      {1.5, DateCoding::secondsSince1970, 1'500000},
      {-1.5, DateCoding::secondsSince1970, -1'500000},
      {0.0000014, DateCoding::secondsSince1970, 1},
      {0.0000016, DateCoding::secondsSince1970, 2},
      {-0.0000016, DateCoding::secondsSince1970, -2},
      {-978307200, DateCoding::secondsSince2001, 0},
      {4.0e12, DateCoding::secondsSince1970, 4'000000000000'000000},
      {4.0e12 + 1, DateCoding::secondsSince1970, std::nullopt},
      {-4.0e12 - 1, DateCoding::secondsSince1970, std::nullopt},
      {4.0e12, DateCoding::secondsSince2001, std::nullopt},
      {1e300, DateCoding::secondsSince1970, std::nullopt},
      {inf, DateCoding::secondsSince1970, std::nullopt},
      {-inf, DateCoding::secondsSince2001, std::nullopt},
      {nan, DateCoding::secondsSince1970, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto instant = instantFromSeconds(c.seconds, c.coding);
    // Fatal on a mismatch, so the dereference of expectedMicros below cannot meet an empty
    // optional.
    ASSERT_EQ(instant.has_value(), c.expectedMicros.has_value()) << c.seconds;
    if (instant) {
      EXPECT_EQ(micros(*instant), *c.expectedMicros) << c.seconds;
    }
  }
}

TEST(Instant, SecondsRoundTripInBothCodings) {
  // A fixed seed, so each run draws the same dates and a failure can be repeated.
  std::mt19937_64 random(7);
  // Dates from 1900 to 2100 with microseconds (beyond, a double's step since 1970 passes
  // half a microsecond).
  std::uniform_int_distribution<std::int64_t> range(-2'208'988'800'000000, 4'102'444'800'000000);
  for (int i = 0; i < 20000; ++i) {
    const Instant instant = instantFromUnixMicroseconds(range(random));
    for (const auto coding : {DateCoding::secondsSince1970, DateCoding::secondsSince2001}) {
      // Near 2100 neighbouring doubles are 2^-21 s apart, about 0.48 microseconds. Storing a date
      // is then off by at most 0.24 microseconds, and rounding to the nearest microsecond restores
      // it exactly.
      const auto back = instantFromSeconds(secondsFromInstant(instant, coding), coding);
      ASSERT_TRUE(back.has_value());
      ASSERT_EQ(*back, instant) << micros(instant);
    }
  }
  EXPECT_EQ(secondsFromInstant(instantFromUnixMicroseconds(978307200'500000),
                               DateCoding::secondsSince2001),
            0.5);
}

TEST(Instant, EpochNumbersFromThePrinter) {
  // Milliseconds keep their fraction.
  EXPECT_EQ(micros(*instantFromUnixMilliseconds(1500)), 1'500000);
  EXPECT_FALSE(instantFromUnixMilliseconds(1e300));
  EXPECT_FALSE(instantFromUnixMilliseconds(nan));

  struct Case {
    double value;
    std::optional<std::int64_t> expectedMicros;
  };
  // The unit is chosen by size alone, so neighbouring inputs can differ in meaning: 1e12 - 1 is
  // read as seconds, while 1e12 is read as milliseconds and gives 1e9 seconds. Zero and negative
  // values are refused here, although instantFromSeconds accepts them.
  const std::vector<Case> cases = {
      {1e9, 1'000'000'000'000000},
      {1e12, 1'000'000'000'000000},  // from 10^12 on the value counts milliseconds
      {1e12 - 1, 999'999'999'999'000000},
      {1e12 + 123, 1'000'000'000'123000},
      {1e9 + 0.5, 1'000'000'000'500000},
      {0, std::nullopt},
      {-5, std::nullopt},
      {1e300, std::nullopt},
      {inf, std::nullopt},
      {nan, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto instant = instantFromSecondsOrMilliseconds(c.value);
    ASSERT_EQ(instant.has_value(), c.expectedMicros.has_value()) << c.value;
    if (instant) {
      EXPECT_EQ(micros(*instant), *c.expectedMicros) << c.value;
    }
  }
}

TEST(Instant, WholeAndRoundedSeconds) {
  // The fraction is cut off towards zero, not downwards: -1.5 s gives -1, where a floor would give
  // -2.
  EXPECT_EQ(wholeUnixSeconds(instantFromUnixMicroseconds(1'900000)), 1);
  EXPECT_EQ(wholeUnixSeconds(instantFromUnixMicroseconds(-500000)), 0);
  EXPECT_EQ(wholeUnixSeconds(instantFromUnixMicroseconds(-1'500000)), -1);
  EXPECT_EQ(wholeUnixSeconds(distantPast), -62135769600);

  // Halves round away from zero on both sides: 0.5 s gives 1 and -0.5 s gives -1.
  EXPECT_EQ(roundedSeconds(Microseconds(400000)), 0);
  EXPECT_EQ(roundedSeconds(Microseconds(500000)), 1);
  EXPECT_EQ(roundedSeconds(Microseconds(-500000)), -1);
  EXPECT_EQ(roundedSeconds(Microseconds(-499999)), 0);
  EXPECT_EQ(roundedSeconds(Microseconds(95'000000)), 95);
}

TEST(Instant, SaturatingSums) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // A sum past either end of the 64-bit range stops at that end: 4e18 + 8e18 would be 12e18, above
  // the maximum of about 9.22e18. Operands of opposite sign cannot overflow, so max + min is an
  // exact -1.
  struct Case {
    std::int64_t instant;
    std::int64_t duration;
    std::int64_t sum;
  } cases[] = {
      {1'000000, 5'000000, 6'000000},
      {1'000000, -5'000000, -4'000000},
      {max - 1, 1, max},
      {max - 1, 2, max},
      {max, max, max},
      {min + 1, -1, min},
      {min + 1, -2, min},
      {min, min, min},
      {max, min, -1},
      {4'000000'000000'000000, 8'000000'000000'000000, max},
      {-4'000000'000000'000000, -8'000000'000000'000000, min},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        micros(saturatingAdd(instantFromUnixMicroseconds(c.instant), Microseconds(c.duration))),
        c.sum)
        << c.instant << " + " << c.duration;
    // The overload for two durations must saturate exactly like the one for an instant, so it runs
    // on the same table.
    EXPECT_EQ(saturatingAdd(Microseconds(c.instant), Microseconds(c.duration)).count(), c.sum);
  }
}

TEST(Instant, DistantDates) {
  // Agrees with the 1970 value tested above: -62135769600 - 978307200 = -63114076800.
  EXPECT_EQ(secondsFromInstant(distantPast, DateCoding::secondsSince2001), -63114076800.0);
  EXPECT_EQ(secondsFromInstant(distantFuture, DateCoding::secondsSince2001), 63113904000.0);
  // The distant past lies well inside the accepted range, so it converts back to the same instant
  // instead of being refused.
  EXPECT_EQ(instantFromSeconds(-63114076800.0, DateCoding::secondsSince2001), distantPast);
}

}  // namespace
}  // namespace tintwell
