#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"

namespace tintwell {

// Local dates in the time zone that is current at each call: every operation here calls
// tzset() first, so a changed TZ takes effect, and all of them are safe on any thread (as
// long as nobody changes the environment meanwhile).

// A calendar day (proleptic Gregorian).
struct LocalDate {
  int year = 1970;
  int month = 1;
  int day = 1;
  friend auto operator<=>(const LocalDate&, const LocalDate&) = default;
};

// Wall-clock fields of an instant (proleptic Gregorian) and the zone's offset then.
struct LocalDateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  int utcOffsetSeconds = 0;
  bool operator==(const LocalDateTime&) const = default;
};

LocalDateTime localDateTime(Instant instant);
LocalDate localDate(Instant instant);

// localDate() for many instants against one look at the zone, taken when the reader is made:
// for a pass over a long list, where each look would cost more than the conversion.
class LocalDateReader {
 public:
  LocalDateReader();
  LocalDate operator()(Instant instant) const;
};

// The instant of a wall-clock time. Fields out of range (month 13, 30 February, hour 24,
// second 60) give nothing, as does a wall time that a clock change skips; a wall time that
// occurs twice gives the later occurrence.
std::optional<Instant> instantFromLocal(const LocalDate& date, int hour, int minute, int second,
                                        int microsecond = 0);

LocalDate addingDays(const LocalDate& date, int days);
bool isValidDate(const LocalDate& date);

// The first instant of a calendar day (01:00 where midnight is skipped); nothing for a date
// that does not exist.
std::optional<Instant> startOfLocalDay(const LocalDate& date);

// A fixed date pattern in the usual letters: y (year), M (month; MMM and MMMM give English
// names), d, H (00-23), m, s, S (fraction, cut, not rounded), 'quoted text'; every other
// character is written as it stands. Calendar: Gregorian from 1582-10-15, Julian before.
// Other pattern letters are a programming error (std::invalid_argument).
class LocalDateFormat {
 public:
  explicit LocalDateFormat(std::string_view pattern);

  std::string string(Instant instant) const;
  // Strict reading of the whole text; impossible dates and skipped wall times give nothing.
  std::optional<Instant> date(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  struct Token {
    char letter = 0;  // 0 for literal text
    int count = 0;
    std::string literal;
  };

  std::string pattern_;
  std::vector<Token> tokens_;
};

std::string formatLocalDate(Instant instant, std::string_view pattern);
std::optional<Instant> parseLocalDate(std::string_view text, std::string_view pattern);

}  // namespace tintwell
