/*
 * Finds the bracketed time in a log line and turns it into an instant, in two ways that share the
 * same patterns. parseLogTimestamp converts through the date formats each time. LogTimestampReader
 * computes minutes, seconds and fraction itself from a remembered hour start, and goes back to the
 * formats when the digits are not ASCII or the hour is not even.
 */
#include "studio_import/log_timestamp.hpp"

#include <string>

#include "base/local_date.hpp"
#include "base/regex.hpp"

namespace tintwell {
namespace {

struct TimestampPatterns {
  Regex withFraction{R"(\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{1,3}))"};
  Regex wholeSeconds{R"(\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}))"};
  LocalDateFormat milliseconds{"yyyy-MM-dd HH:mm:ss.SSS"};
  LocalDateFormat seconds{"yyyy-MM-dd HH:mm:ss"};
};

const TimestampPatterns& patterns() {
  // Compiled at the first call and shared from then on; the language makes this initialisation
  // thread-safe.
  static const TimestampPatterns compiled;
  return compiled;
}

// "yyyy-MM-dd HH:mm:ss.S" with the fraction padded on the right to three digits.
std::string paddedFraction(std::string_view captured) {
  std::string text(captured);
  const std::size_t dot = text.rfind('.');
  // ".7" becomes ".700", as the millisecond format expects three digits.
  if (dot != std::string::npos) {
    while (text.size() - dot - 1 < 3) text += '0';
  }
  return text;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when the captured "yyyy-MM-dd HH:mm:ss" part uses ASCII digits only: \d also matches
// other scripts' digits, which the strict reading refuses.
bool hasAsciiLayout(std::string_view text) {
  static constexpr std::string_view layout = "dddd-dd-dd dd:dd:dd";
  if (text.size() < layout.size()) return false;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] == 'd' ? !isDigit(text[i]) : text[i] != layout[i]) return false;
  }
  return true;
}

int twoDigits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

std::optional<Instant> parseLogTimestamp(std::string_view line) {
  const TimestampPatterns& p = patterns();
  if (const auto match = p.withFraction.firstMatch(line)) {
    if (const auto captured = match->group(1)) {
      // A fraction form that is no date does not end the search: the whole-second pattern still
      // gets its turn.
      if (const auto date = p.milliseconds.date(paddedFraction(*captured))) return date;
    }
  }
  if (const auto match = p.wholeSeconds.firstMatch(line)) {
    if (const auto captured = match->group(1)) return p.seconds.date(*captured);
  }
  return std::nullopt;
}

const LogTimestampReader::Hour& LogTimestampReader::hour(std::string_view dateAndHour) {
  // The digits form the key: "2024-03-05 14" gives 2024030514. The fields have fixed widths, so
  // different hours cannot share a key.
  std::int64_t key = 0;
  for (const char c : dateAndHour) {
    if (isDigit(c)) key = key * 10 + (c - '0');
  }
  const auto found = hours_.find(key);
  if (found != hours_.end()) return found->second;
  const LocalDateFormat& format = patterns().seconds;
  std::string text(dateAndHour);
  const auto first = format.date(text + ":00:00");
  const auto last = format.date(text + ":59:59");
  // Stays uneven when either end has no instant or they are not 3599 seconds apart. That result is
  // stored too, so the test runs once per hour.
  Hour made;
  // With at most one clock change in an hour, even ends mean an even hour.
  if (first && last && *last - *first == std::chrono::seconds(3599)) {
    made.even = true;
    made.start = *first;
  }
  // References to unordered_map elements survive later insertions, so the returned one stays
  // valid.
  return hours_.emplace(key, made).first->second;
}

std::optional<Instant> LogTimestampReader::read(std::string_view line) {
  const TimestampPatterns& p = patterns();
  // The outer optional tells whether the short way applies; the inner one is its answer. Outer
  // empty means "use the formats", inner empty means "no such time".
  const auto fast = [&](std::string_view captured) -> std::optional<std::optional<Instant>> {
    if (!hasAsciiLayout(captured)) return std::nullopt;
    const Hour& h = hour(captured.substr(0, 13));
    if (!h.even) return std::nullopt;
    const int minute = twoDigits(captured, 14);
    const int second = twoDigits(captured, 17);
    if (minute > 59 || second > 59) return std::optional<Instant>();
    std::int64_t micros = 0;
    // Index 19 is the dot. For ".25" the loop yields 25 after two digits, and four more factors of
    // ten make 250000 microseconds.
    if (captured.size() > 19) {
      int digits = 0;
      for (const char c : captured.substr(20)) {
        micros = micros * 10 + (c - '0');
        ++digits;
      }
      for (; digits < 6; ++digits) micros *= 10;
    }
    return std::optional<Instant>(h.start + std::chrono::seconds(minute * 60 + second) +
                                  Microseconds(micros));
  };
  if (const auto match = p.withFraction.firstMatch(line)) {
    if (const auto captured = match->group(1)) {
      // The fraction's digits are ASCII too, or the strict reading below refuses them.
      bool asciiFraction = true;
      for (const char c : captured->substr(20)) asciiFraction = asciiFraction && isDigit(c);
      if (const auto quick = asciiFraction ? fast(*captured) : std::nullopt) {
        // An empty inner answer falls through to the whole-second pattern, as in
        // parseLogTimestamp.
        if (*quick) return *quick;
      } else if (const auto date = p.milliseconds.date(paddedFraction(*captured))) {
        return date;
      }
    }
  }
  if (const auto match = p.wholeSeconds.firstMatch(line)) {
    if (const auto captured = match->group(1)) {
      if (const auto quick = fast(*captured)) return *quick;
      return p.seconds.date(*captured);
    }
  }
  return std::nullopt;
}

}  // namespace tintwell
