/*
 * Checks the text shown for ink codes, durations, temperatures and dates, mostly by walking a
 * table of inputs and expected strings. Nothing in these tests sets a locale or a time zone; both
 * come from the environment of the run. Only the date test asks which zone is in force, and it
 * picks its expected text by the answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "printer/snapshot_display.hpp"
#include "support/local_settings.hpp"

namespace tintwell {
namespace {

using namespace std::chrono;

TEST(SnapshotDisplay, InkNamesFromCodes) {
  struct Case {
    std::string code;
    std::string name;
  };
  // Codes match trimmed and in either case, and "ucx" shows that letters after the second are
  // ignored. An unknown letter after U or D falls back to the family prefix, so "UZ" gives "UV Z".
  // Text too short to be a code comes back untouched, spaces included.
  const std::vector<Case> cases = {
      {"uc", "Cyan"},
      {" UH ", "Fluorescent Yellow"},
      {"UZ", "UV Z"},
      {"DS", "White"},
      {"DQ", "DT Q"},
      {"ucx", "Cyan"},
      {"moist", "MOIST"},
      {"k", "k"},
      {"", ""},
      {" u", " u"},
      {"US", "Flexible White"},
      {"UD", "Rigid White"},
      {"dw", "White"},
      {"U\u00E9", "UV \u00C9"},
  };
  for (const auto& c : cases) EXPECT_EQ(inkDisplayName(c.code), c.name) << c.code;
  EXPECT_EQ(inkName(uvSpecialtyInkNames, "R"), "Fluorescent Red");
  // The table lookup reports an unknown letter as nullopt; the "DT Q" kind of fallback belongs to
  // inkDisplayName.
  EXPECT_EQ(inkName(dtInkNames, "V"), std::nullopt);
}

TEST(SnapshotDisplay, Durations) {
  struct Case {
    std::optional<std::int64_t> seconds;
    std::string text;
  };
  // Seconds drop out from one hour on, so 3661 reads "1h 1m". Hours keep a zero minute, while a
  // whole minute shows no seconds.
  const std::vector<Case> cases = {
      {-1, "\u2014"}, {std::nullopt, "\u2014"}, {0, "0s"},       {59, "59s"},     {60, "1m"},
      {61, "1m 1s"},  {3599, "59m 59s"},        {3600, "1h 0m"}, {3661, "1h 1m"}, {90000, "25h 0m"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDuration(c.seconds), c.text);
}

TEST(SnapshotDisplay, TemperaturesWithAPointWhateverTheLocale) {
  struct Case {
    TemperatureUnit unit;
    std::optional<double> celsius;
    std::string text;
  };
  const auto c = TemperatureUnit::celsius;
  const auto f = TemperatureUnit::fahrenheit;
  // One decimal, with ".0" dropped after rounding: 20.96 becomes 21.0, then "21". -0.04 must not
  // show as "-0".
  const std::vector<Case> cases = {
      {c, 21.25, "21.3 \u00B0C"},
      {c, -21.25, "-21.3 \u00B0C"},
      {c, 20.96, "21 \u00B0C"},
      {c, 21, "21 \u00B0C"},
      {c, -3, "-3 \u00B0C"},
      {c, -0.04, "0 \u00B0C"},
      {c, std::nullopt, "Unavailable"},
      {f, 21.25, "70.3 \u00B0F"},
      {f, 0, "32 \u00B0F"},
      {f, 21.1111, "70 \u00B0F"},
      {c, 1e19, "10000000000000000000.0 \u00B0C"},  // whole, but past the 64-bit range
  };
  for (const auto& k : cases) EXPECT_EQ(format(k.unit, k.celsius), k.text);
  EXPECT_EQ(format(c, std::nan("")), "nan \u00B0C");
  EXPECT_EQ(rangeText(c, 18, 30), "18\u201330 \u00B0C");
  EXPECT_EQ(rangeText(f, 18, 30), "64\u201386 \u00B0F");
  // Halves round away from zero; rounding to even would give 0 and 2.
  EXPECT_EQ(rangeText(c, -0.5, 2.5), "-1\u20133 \u00B0C");
  EXPECT_EQ(rawValue(TemperatureUnit::fahrenheit), "fahrenheit");
  EXPECT_EQ(temperatureUnitFromRawValue("celsius"), TemperatureUnit::celsius);
  EXPECT_EQ(temperatureUnitFromRawValue("Celsius"), std::nullopt);
}

TEST(SnapshotDisplay, DateFormattersUseTheCurrentZone) {
  const bool berlin = test::inZone("Europe/Berlin");
  // 13:07:09 UTC is 14:07:09 in Berlin's winter time and 18:37:09 at UTC+5:30, the offset the
  // other expected texts assume.
  const Instant instant =
      Instant(sys_days(year(2026) / 3 / 5)) + hours(13) + minutes(7) + seconds(9);
  EXPECT_EQ(timestampFormatter().string(instant),
            berlin ? "5 Mar 2026 at 14:07:09" : "5 Mar 2026 at 18:37:09");
  EXPECT_EQ(dayFormatter().string(instant), "5 Mar 2026");
  // Local midnight, and the hour after the autumn change.
  const Instant midnight =
      Instant(sys_days(year(2024) / 12 / 31)) + (berlin ? hours(23) : hours(18) + minutes(30));
  EXPECT_EQ(dayFormatter().string(midnight), "1 Jan 2025");
  EXPECT_EQ(dayFormatter().string(midnight - microseconds(1)), "31 Dec 2024");
  // Berlin leaves summer time at 01:00 UTC that day, so 01:30 UTC is the second 02:30.
  const Instant autumn = Instant(sys_days(year(2024) / 10 / 27)) + hours(1) + minutes(30);
  EXPECT_EQ(timestampFormatter().string(autumn),
            berlin ? "27 Oct 2024 at 02:30:00" : "27 Oct 2024 at 07:00:00");
}

}  // namespace
}  // namespace tintwell
