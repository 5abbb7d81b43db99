/*
 * Checks local-date formatting, parsing and day arithmetic against hand-computed values and
 * against ICU. Fixed expectations come in pairs, one for Europe/Berlin with its clock changes and
 * one for Asia/Kolkata at a constant +05:30, and the zone the process runs in selects the half
 * that is compared. Inputs are built as UTC instants, so they stay the same whichever zone is
 * active. The last two tests replace fixed texts with an ICU formatter set to the zone named in
 * TZ, comparing random instants as texts and wall times around clock changes as parsed instants.
 */
#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/local_date.hpp"
#include "support/local_settings.hpp"

namespace tintwell {
namespace {

using namespace std::chrono;

// Builds the day through the chrono calendar types, which know no time zone, then adds the time of
// day as plain durations. The result therefore never depends on TZ: utc(2024, 1, 15, 7, 30) is
// 07:30 UTC in every run.
Instant utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0, int us = 0) {
  const sys_days day = year(y) / month(m) / d;
  return Instant(day) + hours(hh) + minutes(mm) + seconds(ss) + microseconds(us);
}

// Expected texts per test zone.
struct Expected {
  std::string berlin;
  std::string kolkata;
  // Anything but Berlin falls through to the Kolkata text, so these tests expect to run in one of
  // the two zones.
  const std::string& here() const { return test::inZone("Europe/Berlin") ? berlin : kolkata; }
};

TEST(LocalDate, FormatsWallClockTimesOfTheCurrentZone) {
  constexpr std::string_view pattern = "yyyy-MM-dd HH:mm:ss.SSS";
  struct Case {
    Instant instant;
    Expected text;
  };
  // The 1969 row is one microsecond before the epoch, a count of -1. Its milliseconds must be
  // found by rounding down: dividing -1 by 1000 toward zero would give .000 instead of .999.
  const std::vector<Case> cases = {
      {utc(2024, 1, 15, 12, 0, 0, 123456), {"2024-01-15 13:00:00.123", "2024-01-15 17:30:00.123"}},
      // The fraction is cut, never rounded up into the next second.
      {utc(2024, 1, 15, 12, 0, 0, 999999), {"2024-01-15 13:00:00.999", "2024-01-15 17:30:00.999"}},
      {utc(1969, 12, 31, 23, 59, 59, 999999),
       {"1970-01-01 00:59:59.999", "1970-01-01 05:29:59.999"}},
      // Spring forward in Berlin: 02:00 CET becomes 03:00 CEST.
      {utc(2024, 3, 31, 0, 59, 59, 999000), {"2024-03-31 01:59:59.999", "2024-03-31 06:29:59.999"}},
      {utc(2024, 3, 31, 1, 0, 0), {"2024-03-31 03:00:00.000", "2024-03-31 06:30:00.000"}},
      // Fall back: 02:30 happens twice in Berlin.
      {utc(2024, 10, 27, 0, 30, 0), {"2024-10-27 02:30:00.000", "2024-10-27 06:00:00.000"}},
      {utc(2024, 10, 27, 1, 30, 0), {"2024-10-27 02:30:00.000", "2024-10-27 07:00:00.000"}},
      // Local midnights.
      {utc(2024, 7, 14, 22, 0, 0), {"2024-07-15 00:00:00.000", "2024-07-15 03:30:00.000"}},
      {utc(2024, 7, 14, 18, 30, 0), {"2024-07-14 20:30:00.000", "2024-07-15 00:00:00.000"}},
      {utc(2024, 7, 14, 18, 29, 59, 999999),
       {"2024-07-14 20:29:59.999", "2024-07-14 23:59:59.999"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatLocalDate(c.instant, pattern), c.text.here());
  }
}

TEST(LocalDate, PatternsInUse) {
  // The 40 milliseconds must come out as "040", which shows that SSS pads with zeros on the left.
  // Two quotes in a row in a pattern stand for one literal apostrophe.
  const Instant instant = utc(2026, 3, 5, 13, 7, 9, 40000);
  struct Case {
    std::string_view pattern;
    Expected text;
  };
  const std::vector<Case> cases = {
      {"d MMM yyyy 'at' HH:mm:ss", {"5 Mar 2026 at 14:07:09", "5 Mar 2026 at 18:37:09"}},
      {"d MMM yyyy", {"5 Mar 2026", "5 Mar 2026"}},
      {"yyyy-MM-dd'T'HH:mm:ss.SSS", {"2026-03-05T14:07:09.040", "2026-03-05T18:37:09.040"}},
      {"yyyy-MM-dd", {"2026-03-05", "2026-03-05"}},
      {"'installed-'HHmmss", {"installed-140709", "installed-183709"}},
      {"MMMM d, ''yy", {"March 5, '26", "March 5, '26"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatLocalDate(instant, c.pattern), c.text.here()) << c.pattern;
  }
  // A pattern is checked when the format is constructed, before any date is seen: a field it does
  // not support and a quote left open both throw.
  EXPECT_THROW(LocalDateFormat("yyyy-MM-dd zzz"), std::invalid_argument);
  EXPECT_THROW(LocalDateFormat("'open"), std::invalid_argument);
}

TEST(LocalDate, ParsesStrictly) {
  constexpr std::string_view seconds = "yyyy-MM-dd HH:mm:ss";
  constexpr std::string_view millis = "yyyy-MM-dd HH:mm:ss.SSS";
  const bool berlin = test::inZone("Europe/Berlin");
  struct Case {
    std::string_view text;
    std::string_view pattern;
    // An empty optional means that the text must be refused in that zone.
    std::optional<Instant> berlin;
    std::optional<Instant> kolkata;
  };
  // Each accepted text is read as wall-clock time, so 13:00 gives 12:00 UTC at +01:00 and 07:30
  // UTC at +05:30. The refused rows cover fields out of range, surplus or missing text, and a
  // two-digit fraction where SSS needs three.
  const std::vector<Case> cases = {
      {"2024-01-15 13:00:00", seconds, utc(2024, 1, 15, 12), utc(2024, 1, 15, 7, 30)},
      {"2024-01-15 13:00:00.123", millis, utc(2024, 1, 15, 12, 0, 0, 123000),
       utc(2024, 1, 15, 7, 30, 0, 123000)},
      {"2024-02-29 00:00:00", seconds, utc(2024, 2, 28, 23), utc(2024, 2, 28, 18, 30)},
      // Skipped by the clock change in Berlin: no such time there.
      {"2024-03-31 02:30:00", seconds, std::nullopt, utc(2024, 3, 30, 21)},
      {"2024-03-31 03:00:00", seconds, utc(2024, 3, 31, 1), utc(2024, 3, 30, 21, 30)},
      // Twice in Berlin: the later one.
      {"2024-10-27 02:30:00", seconds, utc(2024, 10, 27, 1, 30), utc(2024, 10, 26, 21)},
      {"2023-02-29 10:00:00", seconds, std::nullopt, std::nullopt},
      {"2024-02-30 10:00:00", seconds, std::nullopt, std::nullopt},
      {"2024-04-31 10:00:00", seconds, std::nullopt, std::nullopt},
      {"2024-13-01 10:00:00", seconds, std::nullopt, std::nullopt},
      {"2024-00-10 10:00:00", seconds, std::nullopt, std::nullopt},
      {"2024-01-00 10:00:00", seconds, std::nullopt, std::nullopt},
      {"2024-01-01 24:00:00", seconds, std::nullopt, std::nullopt},
      {"2024-01-01 23:60:00", seconds, std::nullopt, std::nullopt},
      {"2024-01-01 23:59:60", seconds, std::nullopt, std::nullopt},
      {"2024-01-01 23:59:59x", seconds, std::nullopt, std::nullopt},
      {"2024-01-01 23:59", seconds, std::nullopt, std::nullopt},
      {"2024-01-01 23:59:59.12", millis, std::nullopt, std::nullopt},
      {"", seconds, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseLocalDate(c.text, c.pattern), berlin ? c.berlin : c.kolkata) << c.text;
  }
  // Adjacent numbers take their own width.
  EXPECT_EQ(parseLocalDate("20240115130000", "yyyyMMddHHmmss"),
            berlin ? utc(2024, 1, 15, 12) : utc(2024, 1, 15, 7, 30));
  // Month names match in any letter case here, and a pattern without a time means local midnight:
  // 5 March 00:00 is 23:00 UTC on the 4th in Berlin.
  EXPECT_EQ(parseLocalDate("5 mar 2026", "d MMM yyyy"),
            berlin ? utc(2026, 3, 4, 23) : utc(2026, 3, 4, 18, 30));
}

TEST(LocalDate, CalendarDays) {
  const bool berlin = test::inZone("Europe/Berlin");
  EXPECT_EQ(localDate(utc(2024, 7, 14, 22)), (LocalDate{2024, 7, berlin ? 15 : 15}));
  // 18:29 UTC is 23:59 in Kolkata, the last minute before the date changes there.
  EXPECT_EQ(localDate(utc(2024, 7, 14, 18, 29)), (LocalDate{2024, 7, 14}));
  EXPECT_EQ(addingDays({2024, 3, 1}, -1), (LocalDate{2024, 2, 29}));
  EXPECT_EQ(addingDays({2024, 12, 31}, 1), (LocalDate{2025, 1, 1}));
  // 31 March is day 91 of a leap year, and 91 - 89 = 2 gives 2 January.
  EXPECT_EQ(addingDays({2024, 3, 31}, -89), (LocalDate{2024, 1, 2}));
  EXPECT_FALSE(isValidDate({2023, 2, 29}));

  EXPECT_EQ(startOfLocalDay({2024, 3, 31}),
            berlin ? utc(2024, 3, 30, 23) : utc(2024, 3, 30, 18, 30));
  // The day after the spring change is 23 hours long in Berlin, the autumn one 25.
  const auto spring = *startOfLocalDay({2024, 4, 1}) - *startOfLocalDay({2024, 3, 31});
  // In Berlin 27 October runs from 22:00 UTC on the 26th to 23:00 UTC on the 27th, hence 25 hours.
  // The length of a day must come from two midnights, not from adding 24 hours.
  const auto autumn = *startOfLocalDay({2024, 10, 28}) - *startOfLocalDay({2024, 10, 27});
  EXPECT_EQ(spring, hours(berlin ? 23 : 24));
  EXPECT_EQ(autumn, hours(berlin ? 25 : 24));
  // A date that does not exist has no start, so the result is empty; the dereferences above rely
  // on real dates.
  EXPECT_FALSE(startOfLocalDay({2024, 2, 30}));

  const LocalDateTime fields = localDateTime(utc(2024, 7, 14, 22, 0, 1, 5));
  // Berlin is on summer time in July, 2 * 3600 = 7200; Kolkata is 5.5 * 3600 = 19800.
  EXPECT_EQ(fields.utcOffsetSeconds, berlin ? 7200 : 19800);
  EXPECT_EQ(fields.second, 1);
  EXPECT_EQ(fields.microsecond, 5);
  // The way back from local fields to an instant must keep the microseconds too.
  EXPECT_EQ(instantFromLocal({2024, 7, 15}, 0, 0, 1, 5),
            berlin ? utc(2024, 7, 14, 22, 0, 1, 5) : utc(2024, 7, 14, 18, 30, 1, 5));
}

// One reader for many instants gives each the date that localDate() gives it: across both
// clock changes of a year, at the last microsecond of days, and before 1970.
TEST(LocalDate, ReaderAgreesWithLocalDate) {
  // The same reader serves all three windows, so jumps of months or decades, and steps back by a
  // microsecond, must not leave it with a stale date.
  const LocalDateReader reader;
  for (const Instant from : {utc(2024, 3, 29), utc(2024, 10, 25), utc(1969, 12, 30)}) {
    // Five days in quarter hours, 480 steps. Local midnights in both zones fall on a quarter hour
    // of UTC, so some steps hit midnight exactly and the microsecond before it belongs to the
    // previous date.
    for (int quarter = 0; quarter < 4 * 24 * 5; ++quarter) {
      const Instant at = from + minutes(15 * quarter);
      SCOPED_TRACE(quarter);
      EXPECT_EQ(reader(at), localDate(at));
      EXPECT_EQ(reader(at - microseconds(1)), localDate(at - microseconds(1)));
    }
  }
  const Instant lastOfDay = *startOfLocalDay({2024, 4, 1}) - microseconds(1);
  EXPECT_EQ(reader(lastOfDay), (LocalDate{2024, 3, 31}));
}

TEST(LocalDate, JulianBeforeTheGregorianReform) {
  // The calendar of date texts switches on 1582-10-15: the day before is 1582-10-04.
  const Instant reform = utc(1582, 10, 15, 12);
  EXPECT_EQ(formatLocalDate(reform, "yyyy-MM-dd"), "1582-10-15");
  EXPECT_EQ(formatLocalDate(reform - hours(24), "yyyy-MM-dd"), "1582-10-04");
  EXPECT_EQ(parseLocalDate("1582-10-04", "yyyy-MM-dd"),
            parseLocalDate("1582-10-15", "yyyy-MM-dd").value() - hours(24));
  // The 5th to the 14th of that October were skipped, so a date among them is refused.
  EXPECT_FALSE(parseLocalDate("1582-10-10", "yyyy-MM-dd"));
  // The earliest date reads as the first day of year 1 (shifted by the zone's local mean time).
  EXPECT_EQ(formatLocalDate(distantPast, "yyyy-MM-dd"), "0001-01-01");
}

// ICU's own calendar with the POSIX locale is the reference for texts.
class IcuReference {
 public:
  // The POSIX locale fixes the English month names whatever the machine's settings. Strict parsing
  // is needed so that ICU also refuses wall times skipped by a clock change instead of moving
  // them.
  explicit IcuReference(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    format_ = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(
            icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
        icu::Locale("en_US_POSIX"), status);
    EXPECT_TRUE(U_SUCCESS(status));
    icu::TimeZone* zone =
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::getenv("TZ")));
    // The format takes ownership of the zone, so it is not deleted here.
    format_->adoptTimeZone(zone);
    format_->setLenient(false);
  }
  std::string text(Instant instant) const {
    icu::UnicodeString out;
    // ICU dates count milliseconds, so the division drops the microseconds. It cuts toward zero,
    // which equals rounding down only for instants from 1970 on or whole milliseconds.
    format_->format(static_cast<UDate>(instant.time_since_epoch().count() / 1000), out);
    std::string utf8;
    return out.toUTF8String(utf8);
  }
  std::optional<std::int64_t> millis(std::string_view text) const {
    UErrorCode status = U_ZERO_ERROR;
    const UDate date = format_->parse(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                          text.data(), static_cast<int32_t>(text.size()))),
                                      status);
    // Failure is reported apart from the value, because 0 is itself a valid date, the epoch.
    if (U_FAILURE(status)) return std::nullopt;
    return static_cast<std::int64_t>(date);
  }

 private:
  std::unique_ptr<icu::SimpleDateFormat> format_;
};

TEST(LocalDate, AgreesWithIcuOnTexts) {
  // The fixed seed makes the engine repeat its sequence on every run, so a mismatch can be
  // reproduced.
  std::mt19937_64 random(11);
  std::uniform_int_distribution<std::int64_t> range(utc(1971, 1, 1).time_since_epoch().count(),
                                                    utc(2090, 1, 1).time_since_epoch().count());
  for (const std::string_view pattern :
       {"yyyy-MM-dd'T'HH:mm:ss.SSS", "d MMM yyyy 'at' HH:mm:ss", "HHmmss", "yyyy-MM-dd"}) {
    const IcuReference icu(pattern);
    const LocalDateFormat ours(pattern);
    for (int i = 0; i < 3000; ++i) {
      // Whole milliseconds: ICU's dates have no finer grain.
      const Instant instant = instantFromUnixMicroseconds(range(random) / 1000 * 1000);
      ASSERT_EQ(ours.string(instant), icu.text(instant)) << pattern;
    }
  }
}

TEST(LocalDate, AgreesWithIcuOnWallTimesAroundClockChanges) {
  const IcuReference icu("yyyy-MM-dd HH:mm:ss");
  const LocalDateFormat ours("yyyy-MM-dd HH:mm:ss");
  // The first four days are clock changes in Berlin, two of them in different years' springs, one
  // in autumn and one in 1980; the last is an ordinary day for comparison.
  for (const LocalDate day :
       {LocalDate{2024, 3, 31}, LocalDate{2024, 10, 27}, LocalDate{2025, 3, 30},
        LocalDate{1980, 4, 6}, LocalDate{2024, 7, 15}}) {
    for (int minute = 0; minute < 24 * 60; minute += 15) {
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:00", day.year, day.month, day.day,
                    minute / 60, minute % 60);
      const auto parsed = ours.date(text);
      const auto reference = icu.millis(text);
      // Both sides must first agree on whether the time exists, as 02:00 to 02:45 does not on a
      // Berlin spring change. This assertion ends the test on a difference, so the reference holds
      // a value whenever the parsed date does.
      ASSERT_EQ(parsed.has_value(), reference.has_value()) << text;
      if (parsed) {
        // For the repeated autumn hour this also compares the choice between the two instants; ICU
        // takes the later one by default.
        ASSERT_EQ(parsed->time_since_epoch().count() / 1000, *reference) << text;
      }
    }
  }
}

}  // namespace
}  // namespace tintwell
