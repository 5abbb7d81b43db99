#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tintwell {

// Every date is a whole number of microseconds since 1970-01-01 00:00:00 UTC, so that
// boundaries such as "within 5 s, inclusive" compare exactly.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;
using Microseconds = std::chrono::microseconds;

// How a date is written as a number: the database and the older history files count seconds
// since 2001-01-01 00:00:00 UTC, backups count seconds since 1970.
enum class DateCoding { secondsSince2001, secondsSince1970 };

inline constexpr std::int64_t secondsFrom1970To2001 = 978'307'200;

// Dates further than this from 1970 (about 126,000 years) are refused when they come in, so
// that the difference of any two dates, plus a generous margin, still fits in 64 bits.
inline constexpr double maxInstantSeconds = 4.0e12;

// Seconds (with fraction) to an instant, rounded to the nearest microsecond. Non-finite or
// out-of-range input gives nothing.
std::optional<Instant> instantFromSeconds(double seconds, DateCoding coding);
std::optional<Instant> instantFromUnixSeconds(double seconds);
std::optional<Instant> instantFromUnixMilliseconds(double milliseconds);

// The printer's and Studio's dates: x > 0 is seconds since 1970, except that x >= 10^12 is
// milliseconds; x <= 0, non-finite or out of range gives nothing.
std::optional<Instant> instantFromSecondsOrMilliseconds(double x);

double secondsFromInstant(Instant instant, DateCoding coding);
double unixSeconds(Instant instant);

// Whole seconds since 1970, truncated toward zero.
std::int64_t wholeUnixSeconds(Instant instant);

// A duration in whole seconds, rounded to the nearest second with halves away from zero.
std::int64_t roundedSeconds(Microseconds duration);

// Sums held at the ends of the 64-bit range instead of overflowing, for bounds computed from
// dates that come from outside.
Microseconds saturatingAdd(Microseconds a, Microseconds b);
Instant saturatingAdd(Instant instant, Microseconds duration);

inline constexpr Instant instantFromUnixMicroseconds(std::int64_t microseconds) {
  return Instant(Microseconds(microseconds));
}

// The dates that stand for "earlier than everything" and "later than everything":
// 0001-01-01 00:00:00 UTC in the Julian calendar, and 4001-01-01 00:00:00 UTC.
inline constexpr Instant distantPast = instantFromUnixMicroseconds(-62'135'769'600'000'000);
inline constexpr Instant distantFuture = instantFromUnixMicroseconds(64'092'211'200'000'000);

}  // namespace tintwell
