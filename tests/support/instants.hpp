#pragma once
#include <chrono>

#include "base/instant.hpp"

namespace tintwell::test_support {

// An instant from a UTC calendar date and time, with microseconds.
inline Instant utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
  using namespace std::chrono;
  return Instant(sys_days(year(y) / month(mo) / day(d))) + hours(h) + minutes(mi) + seconds(s) +
         microseconds(us);
}

}  // namespace tintwell::test_support
