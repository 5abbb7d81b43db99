/*
 * Converts between instants and local calendar fields or text, with integer day counts as the
 * common middle form. An instant goes through wallOf, which adds the zone's offset and splits off
 * whole days, and the day number then becomes year, month and day. The way back turns a date into
 * a day number, reads it as if it were UTC and tries the offsets in force nearby until one fits.
 * refreshTimeZone has to run before offsets are read, because localtime_r need not look at TZ
 * itself. The struct functions stay Gregorian for all dates, while LocalDateFormat switches to
 * Julian before the cutover.
 */
#include "base/local_date.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace tintwell {
namespace {

constexpr std::int64_t microsPerSecond = 1'000'000;
// Wall time is counted in days of exactly this length; clock changes show up only in the offset,
// never in the length of a day.
constexpr std::int64_t secondsPerDay = 86'400;

// Rounds toward negative infinity, where plain division rounds toward zero. Moments before 1970
// depend on it: floorDiv(-1, 86400) is -1, which leaves second 86399 of the previous day instead
// of a negative remainder. b must not be zero.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

// Day numbers count days since 1970-01-01 (proleptic Gregorian), as in H. Hinnant's
// civil-date algorithms; the Julian variants use the same March-based years.
constexpr std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // Years run from March here, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0, 1 April (153 + 2) / 5 = 31. The day is not
  // checked against the month's length, so 30 February simply runs on into March; the validity
  // checks rely on that.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days. The subtraction makes 1970-01-01 day 0: it lies in era 4 at
  // day 135080, and 4 * 146097 + 135080 = 719468.
  return era * 146097 + doe - 719468;
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

// Inverse of daysFromCivil for dates that exist; any day number, negative ones included, gives a
// real date.
constexpr Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing by 365. Day 1460 is the 29 February that ends the
  // fourth year: (1460 - 1) / 365 = 3 keeps it there, where 1460 / 365 would start a fifth.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month index from 0 for March to 11 for February. The return line adds the year back for
  // January and February.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// Same scheme with a plain four-year cycle of 1461 days and no century rule. The count starts at
// Julian 1 March of year 0, so it is comparable with the other day numbers only after julianEpoch
// is subtracted.
constexpr std::int64_t julianRaw(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 4);
  const std::int64_t yoe = y - era * 4;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 1461 + yoe * 365 + doy;
}

// Gregorian 1970-01-01 is Julian 1969-12-19.
constexpr std::int64_t julianEpoch = julianRaw(1969, 12, 19);

constexpr std::int64_t daysFromJulian(std::int64_t y, int m, int d) {
  return julianRaw(y, m, d) - julianEpoch;
}

constexpr Civil julianFromDays(std::int64_t days) {
  const std::int64_t z = days + julianEpoch;
  const std::int64_t era = floorDiv(z, 1461);
  const std::int64_t doe = z - era * 1461;
  // Only the last day of the cycle, 1460, needs a correction, as the cycle holds a single leap
  // day.
  const std::int64_t yoe = (doe - doe / 1460) / 365;
  const std::int64_t doy = doe - 365 * yoe;
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 4 + (m <= 2), m, d};
}

constexpr std::int64_t gregorianCutover = daysFromCivil(1582, 10, 15);
// The two calendars must meet without a gap or overlap, since displayCivil picks one by comparing
// the day number with the cutover alone.
static_assert(daysFromJulian(1582, 10, 4) == gregorianCutover - 1);
static_assert(daysFromCivil(1970, 1, 1) == 0);

// The calendar of date texts: Julian before 1582-10-15, Gregorian from then on.
Civil displayCivil(std::int64_t days) {
  return days >= gregorianCutover ? civilFromDays(days) : julianFromDays(days);
}

// Day number of a date as written in text, or nothing if the calendar has no such day.
std::optional<std::int64_t> displayDays(std::int64_t y, int m, int d) {
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const bool gregorian = y > 1582 || (y == 1582 && (m > 10 || (m == 10 && d >= 15)));
  const std::int64_t days = gregorian ? daysFromCivil(y, m, d) : daysFromJulian(y, m, d);
  // Converting back exposes dates that do not exist. The ten days dropped in 1582 fail here too:
  // 10 October is read as Julian, lands five days after the cutover and comes back as 20 October.
  const Civil back = displayCivil(days);
  if (back.year != y || back.month != m || back.day != d) return std::nullopt;
  return days;
}

// The zone's offset from UTC at a moment, in seconds.
std::optional<long> offsetAt(std::int64_t unixSeconds) {
  const auto t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // Fails when the year does not fit the fields of tm. The offset is positive east of UTC.
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  return tm.tm_gmtoff;
}

bool inRange(std::int64_t seconds) {
  return seconds >= -static_cast<std::int64_t>(maxInstantSeconds) &&
         seconds <= static_cast<std::int64_t>(maxInstantSeconds);
}

// The offsets that a wall time near `wall` (seconds, read as UTC) can have: those a day
// before, at and a day after.
std::array<long, 3> candidateOffsets(std::int64_t wall) {
  std::array<long, 3> offsets{};
  const std::int64_t probes[3] = {wall - secondsPerDay, wall, wall + secondsPerDay};
  // A failed lookup counts as 0. That is harmless because the callers check each candidate against
  // the offset really in force at the resulting moment.
  for (int i = 0; i < 3; ++i) offsets[i] = offsetAt(probes[i]).value_or(0);
  return offsets;
}

std::optional<Instant> instantFromWall(std::int64_t days, int hour, int minute, int second,
                                       int microsecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      microsecond < 0 || microsecond >= microsPerSecond) {
    return std::nullopt;
  }
  // Checked before multiplying, so that days * secondsPerDay stays within maxInstantSeconds and
  // cannot overflow.
  if (days > static_cast<std::int64_t>(maxInstantSeconds) / secondsPerDay ||
      days < -static_cast<std::int64_t>(maxInstantSeconds) / secondsPerDay) {
    return std::nullopt;
  }
  const std::int64_t wall = days * secondsPerDay + hour * 3600 + minute * 60 + second;
  std::optional<std::int64_t> best;
  for (const long offset : candidateOffsets(wall)) {
    const std::int64_t t = wall - offset;
    // A candidate counts only if its offset is in force at the moment it yields. When clocks go
    // back from -14400 to -18000, 01:30 passes with both and the larger t, the later occurrence,
    // wins. When they go forward, 02:30 passes with neither and the result is empty.
    if (offsetAt(t) == offset && (!best || t > *best)) best = t;
  }
  // Checked again because the offset can carry a time near the limit past it.
  if (!best || !inRange(*best)) return std::nullopt;
  return instantFromUnixMicroseconds(*best * microsPerSecond + microsecond);
}

struct Wall {
  std::int64_t days;
  int secondOfDay;
  int microsecond;
  long offset;
};

// Splits an instant into local day, second of day (0 to 86399) and microsecond (0 to 999999).
// Flooring keeps the parts non-negative before 1970: at offset 0, -1 microsecond is day -1, second
// 86399, microsecond 999999. If the offset cannot be found, the result is in UTC.
Wall wallOf(Instant instant) {
  const std::int64_t micros = instant.time_since_epoch().count();
  const std::int64_t seconds = floorDiv(micros, microsPerSecond);
  const long offset = offsetAt(seconds).value_or(0);
  const std::int64_t wall = seconds + offset;
  const std::int64_t days = floorDiv(wall, secondsPerDay);
  return {days, static_cast<int>(wall - days * secondsPerDay),
          static_cast<int>(micros - seconds * microsPerSecond), offset};
}

// Both tables must stay in calendar order: formatting indexes them with month - 1 and parsing
// takes index + 1 as the month.
constexpr std::array<std::string_view, 12> monthAbbreviations = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> monthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Pads with leading zeros up to minDigits and never cuts a longer number. The value must not be
// negative, as the zeros go in front of everything to_chars writes.
void appendNumber(std::string& out, std::int64_t value, int minDigits) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const auto length = static_cast<int>(result.ptr - buffer);
  for (int i = length; i < minDigits; ++i) out += '0';
  out.append(buffer, result.ptr);
}

bool isPatternLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// M is left out because its count decides between digits and a name, and S because its width is
// fixed when read.
bool isNumericLetter(char c) {
  return c == 'y' || c == 'd' || c == 'H' || c == 'm' || c == 's';
}

// Makes a changed TZ take effect. glibc's tzset() looks at the zone file again (a stat at the
// least) on every call while TZ is unset, which made every conversion a system call and a pass
// over a long history slow; with TZ set it returns at once while TZ is unchanged. So while TZ
// is unset the zone is looked at again at most once a second, soon enough for a change of the
// system's zone.
void refreshTimeZone() {
  static std::mutex mutex;
  static bool lookedWhileUnset = false;
  static std::chrono::steady_clock::time_point lastLook;
  // Guards the two statics and also keeps the calls to tzset made here from overlapping.
  const std::lock_guard lock(mutex);
  if (std::getenv("TZ") != nullptr) {
    // Forgetting the last look makes the first call after TZ is unset again look at once, not up
    // to a second later.
    lookedWhileUnset = false;
    tzset();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (lookedWhileUnset && now - lastLook < std::chrono::seconds(1)) return;
  lookedWhileUnset = true;
  lastLook = now;
  tzset();
}

bool asciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  // Also rejects a name cut short by the end of the text, because substr then returns fewer
  // characters.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

LocalDateTime localDateTime(Instant instant) {
  refreshTimeZone();
  const Wall wall = wallOf(instant);
  // Gregorian even before 1582, unlike the text functions: the day before the cutover is 14
  // October here and 4 October in LocalDateFormat.
  const Civil civil = civilFromDays(wall.days);
  return {static_cast<int>(civil.year),
          civil.month,
          civil.day,
          wall.secondOfDay / 3600,
          wall.secondOfDay / 60 % 60,
          wall.secondOfDay % 60,
          wall.microsecond,
          static_cast<int>(wall.offset)};
}

LocalDate localDate(Instant instant) {
  const LocalDateTime fields = localDateTime(instant);
  return {fields.year, fields.month, fields.day};
}

// The reader stores nothing. The zone it looks up is state of the whole process, so a refresh made
// by another call also affects later conversions.
LocalDateReader::LocalDateReader() {
  refreshTimeZone();
}

LocalDate LocalDateReader::operator()(Instant instant) const {
  const Civil civil = civilFromDays(wallOf(instant).days);
  return {static_cast<int>(civil.year), civil.month, civil.day};
}

bool isValidDate(const LocalDate& date) {
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return false;
  // A date that does not exist changes on the round trip: 30 February 2023 comes back as 2 March.
  const Civil back = civilFromDays(daysFromCivil(date.year, date.month, date.day));
  return back.year == date.year && back.month == date.month && back.day == date.day;
}

std::optional<Instant> instantFromLocal(const LocalDate& date, int hour, int minute, int second,
                                        int microsecond) {
  if (!isValidDate(date)) return std::nullopt;
  refreshTimeZone();
  return instantFromWall(daysFromCivil(date.year, date.month, date.day), hour, minute, second,
                         microsecond);
}

// Pure calendar arithmetic with no zone involved; negative days go back. A date that does not
// exist is not refused but rolls over first.
LocalDate addingDays(const LocalDate& date, int days) {
  const Civil civil = civilFromDays(daysFromCivil(date.year, date.month, date.day) + days);
  return {static_cast<int>(civil.year), civil.month, civil.day};
}

std::optional<Instant> startOfLocalDay(const LocalDate& date) {
  if (!isValidDate(date)) return std::nullopt;
  refreshTimeZone();
  const std::int64_t days = daysFromCivil(date.year, date.month, date.day);
  if (days > static_cast<std::int64_t>(maxInstantSeconds) / secondsPerDay ||
      days < -static_cast<std::int64_t>(maxInstantSeconds) / secondsPerDay) {
    return std::nullopt;
  }
  const std::int64_t wall = days * secondsPerDay;
  std::optional<std::int64_t> best;
  for (const long offset : candidateOffsets(wall)) {
    const std::int64_t t = wall - offset;
    const auto actual = offsetAt(t);
    // Asks only that the moment falls on the wanted day, not that it reads 00:00. If clocks jump
    // from 00:00 to 01:00, the old offset gives the moment of the jump, which reads 01:00 and is
    // accepted; the new one gives 23:00 the day before and is dropped.
    if (!actual || floorDiv(t + *actual, secondsPerDay) != days) continue;
    // The earliest wins, so a midnight that occurs twice gives its first occurrence, the opposite
    // choice to instantFromWall.
    if (!best || t < *best) best = t;
  }
  if (!best) return std::nullopt;
  return instantFromUnixMicroseconds(*best * microsPerSecond);
}

LocalDateFormat::LocalDateFormat(std::string_view pattern) : pattern_(pattern) {
  std::size_t i = 0;
  auto appendLiteral = [this](std::string_view text) {
    // Joins neighbouring literal pieces, so two literal tokens never follow each other. "dd 'at'
    // HH" becomes d2, " at ", H2.
    if (tokens_.empty() || tokens_.back().letter != 0) tokens_.push_back(Token{});
    tokens_.back().literal += text;
  };
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'') {
      // A doubled quote stands for one apostrophe, outside quoted text as here and inside it as
      // below: 'o''clock' gives o'clock.
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        appendLiteral("'");
        i += 2;
        continue;
      }
      std::string quoted;
      ++i;
      while (i < pattern.size()) {
        if (pattern[i] == '\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
            quoted += '\'';
            i += 2;
            continue;
          }
          break;
        }
        quoted += pattern[i++];
      }
      if (i >= pattern.size()) throw std::invalid_argument("unterminated quote in date pattern");
      ++i;
      appendLiteral(quoted);
    } else if (isPatternLetter(c)) {
      if (!isNumericLetter(c) && c != 'M' && c != 'S') {
        throw std::invalid_argument("unsupported letter in date pattern");
      }
      int count = 0;
      while (i < pattern.size() && pattern[i] == c) {
        ++count;
        ++i;
      }
      tokens_.push_back(Token{c, count, {}});
    } else {
      // Taken byte by byte; a multi-byte UTF-8 character comes out whole because its bytes join in
      // one literal.
      appendLiteral(std::string_view(&pattern[i], 1));
      ++i;
    }
  }
}

std::string LocalDateFormat::string(Instant instant) const {
  refreshTimeZone();
  const Wall wall = wallOf(instant);
  const Civil civil = displayCivil(wall.days);
  std::string out;
  for (const Token& token : tokens_) {
    switch (token.letter) {
      case 0:
        out += token.literal;
        break;
      case 'y': {
        // Calendar years have no year 0, so 0 is written as 1 and -43 as 44, with no era mark.
        const std::int64_t year = civil.year <= 0 ? 1 - civil.year : civil.year;
        // Exactly two letters cut the year to its last two digits (1905 gives 05); any other count
        // is a minimum width.
        if (token.count == 2) {
          appendNumber(out, year % 100, 2);
        } else {
          appendNumber(out, year, token.count);
        }
        break;
      }
      case 'M':
        if (token.count >= 4) {
          out += monthNames[static_cast<std::size_t>(civil.month - 1)];
        } else if (token.count == 3) {
          out += monthAbbreviations[static_cast<std::size_t>(civil.month - 1)];
        } else {
          appendNumber(out, civil.month, token.count);
        }
        break;
      case 'd':
        appendNumber(out, civil.day, token.count);
        break;
      case 'H':
        appendNumber(out, wall.secondOfDay / 3600, token.count);
        break;
      case 'm':
        appendNumber(out, wall.secondOfDay / 60 % 60, token.count);
        break;
      case 's':
        appendNumber(out, wall.secondOfDay % 60, token.count);
        break;
      case 'S': {
        std::string digits;
        // Padding to six digits comes first so that the cut keeps the place value: 1500
        // microseconds is "001500", and SSS gives "001". Counts above six add zeros on the right.
        appendNumber(digits, wall.microsecond, 6);
        digits.resize(static_cast<std::size_t>(token.count), '0');
        out += digits;
        break;
      }
      default:
        break;
    }
  }
  return out;
}

std::optional<Instant> LocalDateFormat::date(std::string_view text) const {
  // Fields that the pattern lacks keep these values, so a time-only pattern gives a time on 1
  // January 1970.
  std::int64_t year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0, micro = 0;
  std::size_t pos = 0;
  for (std::size_t t = 0; t < tokens_.size(); ++t) {
    const Token& token = tokens_[t];
    if (token.letter == 0) {
      // pos moves only over text already matched, so it never passes the end, where substr would
      // throw.
      if (text.substr(pos, token.literal.size()) != token.literal) return std::nullopt;
      pos += token.literal.size();
      continue;
    }
    if (token.letter == 'M' && token.count >= 3) {
      const auto& names = token.count == 3 ? monthAbbreviations : monthNames;
      bool found = false;
      for (std::size_t m = 0; m < names.size(); ++m) {
        if (asciiEqualIgnoringCase(text.substr(pos, names[m].size()), names[m])) {
          month = static_cast<int>(m + 1);
          pos += names[m].size();
          found = true;
          break;
        }
      }
      if (!found) return std::nullopt;
      continue;
    }
    // Digits: exactly `count` of them when the next field is a number too (as in "HHmmss"),
    // and the fraction always; otherwise as many as there are (at most nine).
    const bool adjacent = t + 1 < tokens_.size() && tokens_[t + 1].letter != 0 &&
                          (isNumericLetter(tokens_[t + 1].letter) || tokens_[t + 1].letter == 'M' ||
                           tokens_[t + 1].letter == 'S');
    const bool fixedWidth = adjacent || token.letter == 'S';
    std::size_t end = pos;
    // The limit of nine digits keeps a field of free width within int.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' &&
           (fixedWidth ? end - pos < static_cast<std::size_t>(token.count) : end - pos < 9)) {
      ++end;
    }
    if (end == pos || (fixedWidth && end - pos != static_cast<std::size_t>(token.count))) {
      return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(text.data() + pos, text.data() + end, value);
    const auto digits = static_cast<int>(end - pos);
    pos = end;
    switch (token.letter) {
      case 'y':
        year = value;
        break;
      case 'M':
        month = static_cast<int>(value);
        break;
      case 'd':
        day = static_cast<int>(value);
        break;
      case 'H':
        hour = static_cast<int>(value);
        break;
      case 'm':
        minute = static_cast<int>(value);
        break;
      case 's':
        second = static_cast<int>(value);
        break;
      case 'S': {
        std::int64_t scaled = value;
        // Brings the fraction to microseconds: "5" becomes 500000, and "123456789" is cut to
        // 123456.
        for (int i = digits; i < 6; ++i) scaled *= 10;
        for (int i = 6; i < digits; ++i) scaled /= 10;
        micro = static_cast<int>(scaled);
        break;
      }
      default:
        break;
    }
  }
  // Text left over after the last token is an error, not ignored.
  if (pos != text.size() || year < 1) return std::nullopt;
  // The loop stores fields unchecked; displayDays refuses a bad month or day, and instantFromWall
  // a bad time of day.
  const auto days = displayDays(year, month, day);
  if (!days) return std::nullopt;
  refreshTimeZone();
  return instantFromWall(*days, hour, minute, second, micro);
}

// Reads the pattern anew at each call; for many instants, one LocalDateFormat kept by the caller
// saves that work.
std::string formatLocalDate(Instant instant, std::string_view pattern) {
  return LocalDateFormat(pattern).string(instant);
}

// Unreadable text gives nothing, but a bad pattern still throws std::invalid_argument from the
// constructor.
std::optional<Instant> parseLocalDate(std::string_view text, std::string_view pattern) {
  return LocalDateFormat(pattern).date(text);
}

}  // namespace tintwell
