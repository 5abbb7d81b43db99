#pragma once
#include <chrono>
#include <cstdint>

#include "base/instant.hpp"

namespace tintwell {

// |a - b| against a limit, exact for any two instants (the difference is taken unsigned, so
// dates far apart cannot overflow).
inline std::uint64_t instantDistanceMicros(Instant a, Instant b) {
  auto x = static_cast<std::uint64_t>(a.time_since_epoch().count());
  auto y = static_cast<std::uint64_t>(b.time_since_epoch().count());
  return a >= b ? x - y : y - x;
}

inline bool withinAtMost(Instant a, Instant b, std::chrono::microseconds limit) {
  return instantDistanceMicros(a, b) <= static_cast<std::uint64_t>(limit.count());
}

inline bool closerThan(Instant a, Instant b, std::chrono::microseconds limit) {
  return instantDistanceMicros(a, b) < static_cast<std::uint64_t>(limit.count());
}

}  // namespace tintwell
