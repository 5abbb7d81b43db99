/*
 * Converts between the program's microsecond instants and the numbers that dates are written as,
 * in seconds or milliseconds and from either epoch. Incoming doubles pass through one helper that
 * checks the range and rounds, and the epoch shift is added afterwards in whole seconds. The way
 * out subtracts that shift before dividing.
 */
#include "base/instant.hpp"

#include <cmath>

#include "base/number_text.hpp"

namespace tintwell {
namespace {

constexpr std::int64_t microsPerSecond = 1'000'000;

// `value` counts units of `unitMicros` microseconds. Whole units and the fraction are
// converted apart, so that the result is the microsecond nearest the double's exact value.
std::optional<Instant> fromUnits(double value, std::int64_t unitMicros, double limit) {
  // `limit` is in the units of `value`. The check has to come before the casts below, because
  // casting a NaN or an oversized double to an integer is undefined.
  if (!std::isfinite(value) || std::fabs(value) > limit) return std::nullopt;
  const double whole = std::floor(value);
  const double fraction = value - whole;  // exact, in [0, 1)
  // Flooring keeps the fraction non-negative for dates before the epoch too: -1.25 s splits into
  // -2 and 0.75, giving -2,000,000 + 750,000 = -1,250,000.
  const auto micros =
      static_cast<std::int64_t>(whole) * unitMicros +
      static_cast<std::int64_t>(std::round(fraction * static_cast<double>(unitMicros)));
  return instantFromUnixMicroseconds(micros);
}

}  // namespace

std::optional<Instant> instantFromSeconds(double seconds, DateCoding coding) {
  auto instant = fromUnits(seconds, microsPerSecond, maxInstantSeconds);
  if (!instant) return std::nullopt;
  if (coding == DateCoding::secondsSince2001) {
    *instant += std::chrono::seconds(secondsFrom1970To2001);
    // The shift can carry a value over the limit: 4.0e12 s since 2001 passes the first check but
    // lies 978,307,200 s too far from 1970.
    if (std::fabs(unixSeconds(*instant)) > maxInstantSeconds) return std::nullopt;
  }
  return instant;
}

std::optional<Instant> instantFromUnixSeconds(double seconds) {
  return instantFromSeconds(seconds, DateCoding::secondsSince1970);
}

std::optional<Instant> instantFromUnixMilliseconds(double milliseconds) {
  return fromUnits(milliseconds, 1000, maxInstantSeconds * 1e3);
}

std::optional<Instant> instantFromSecondsOrMilliseconds(double x) {
  // Written as a negation so that NaN, which fails every comparison, is refused here as well.
  if (!(x > 0)) return std::nullopt;
  return x >= 1e12 ? instantFromUnixMilliseconds(x) : instantFromUnixSeconds(x);
}

double secondsFromInstant(Instant instant, DateCoding coding) {
  std::int64_t micros = instant.time_since_epoch().count();
  if (coding == DateCoding::secondsSince2001) micros -= secondsFrom1970To2001 * microsPerSecond;
  // Below 2^53 the count converts exactly and one division rounds once; beyond that, whole
  // seconds and the fraction are converted apart.
  if (micros > -(std::int64_t{1} << 53) && micros < (std::int64_t{1} << 53)) {
    return static_cast<double>(micros) / 1e6;
  }
  // Division truncates toward zero and the remainder takes the sign of the count, so both parts
  // add up correctly for negative dates.
  const std::int64_t whole = micros / microsPerSecond;
  const std::int64_t fraction = micros % microsPerSecond;
  return static_cast<double>(whole) + static_cast<double>(fraction) / 1e6;
}

double unixSeconds(Instant instant) {
  return secondsFromInstant(instant, DateCoding::secondsSince1970);
}

std::int64_t wholeUnixSeconds(Instant instant) {
  return instant.time_since_epoch().count() / microsPerSecond;
}

std::int64_t roundedSeconds(Microseconds duration) {
  const std::int64_t micros = duration.count();
  const std::int64_t whole = micros / microsPerSecond;
  const std::int64_t rest = micros % microsPerSecond;
  // 2.5 s leaves a rest of 500,000 and gives 3; -2.5 s leaves -500,000 and gives -3.
  if (rest >= microsPerSecond / 2) return whole + 1;
  if (rest <= -microsPerSecond / 2) return whole - 1;
  return whole;
}

Microseconds saturatingAdd(Microseconds a, Microseconds b) {
  return Microseconds(saturatingAdd(a.count(), b.count()));
}

Instant saturatingAdd(Instant instant, Microseconds duration) {
  return Instant(saturatingAdd(instant.time_since_epoch(), duration));
}

}  // namespace tintwell
