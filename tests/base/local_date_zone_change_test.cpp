// A change of TZ takes effect at the next conversion, also after a spell without TZ, when the
// zone is looked at only now and then. This program changes its own environment; it runs no
// other threads.

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/local_date.hpp"

namespace tintwell {
namespace {

// 2024-01-15 12:00 UTC.
constexpr Instant january = instantFromUnixMicroseconds(1'705'320'000'000'000);

int offsetIn(const char* zone) {
  if (zone) {
    ::setenv("TZ", zone, 1);
  } else {
    ::unsetenv("TZ");
  }
  return localDateTime(january).utcOffsetSeconds;
}

TEST(LocalDateZoneChange, EveryNewTzCountsAtOnce) {
  ASSERT_EQ(offsetIn("Europe/Berlin"), 3600) << "is tzdata installed?";
  EXPECT_EQ(offsetIn("Asia/Kolkata"), 19800);
  offsetIn(nullptr);  // the system's zone, whatever it is
  offsetIn(nullptr);
  EXPECT_EQ(offsetIn("Europe/Berlin"), 3600);
  offsetIn(nullptr);
  EXPECT_EQ(offsetIn("Asia/Kolkata"), 19800);
  EXPECT_EQ(*startOfLocalDay(LocalDate{2024, 1, 15}),
            instantFromUnixMicroseconds(1'705'276'800'000'000 - 19'800'000'000));
  ::unsetenv("TZ");
}

}  // namespace
}  // namespace tintwell
