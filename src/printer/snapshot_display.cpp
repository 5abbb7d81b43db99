/*
 * Turns ink codes, durations, temperatures and dates into the texts shown to the user. Ink names
 * are looked up in tables built at compile time from the ink catalogue, by the second character of
 * a code once the first has chosen the family. Temperatures come in as Celsius and are converted
 * before they are rounded, so the rounding applies to the unit shown.
 */
#include "printer/snapshot_display.hpp"

#include <cmath>

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"

namespace tintwell {
namespace {

// The first character of a code names the family, for codes of no known ink too: "U" the UV
// inks, "D" the DT ones.
constexpr bool codesStartWith(InkFamily family, char letter) {
  // Empty codes are skipped, as they are when the name tables are built, and a family without
  // codes passes.
  for (const InkCatalogueEntry& ink : inkCatalogue) {
    if (ink.family != family) continue;
    for (const std::string_view code : ink.codes) {
      if (!code.empty() && code.front() != letter) return false;
    }
  }
  return true;
}
// The tables drop the first letter of each code, so `inkDisplayName` depends on this rule: a UV
// ink with the code "XC" would otherwise answer for "UC". A catalogue entry that breaks it stops
// the build.
static_assert(codesStartWith(InkFamily::uv, 'U') && codesStartWith(InkFamily::specialtyUV, 'U') &&
              codesStartWith(InkFamily::dtFabric, 'D'));

double inUnit(TemperatureUnit unit, double celsius) {
  return unit == TemperatureUnit::celsius ? celsius : celsius * 9 / 5 + 32;
}

// Rounds halves away from zero, so 64.4 gives "64" and 64.5 gives "65". The fixed format takes
// over when no exact integer can be had.
std::string wholeDegrees(double value) {
  const double rounded = std::round(value);
  if (const auto integer = exactInt64(rounded)) return formatInteger(*integer);
  return formatFixed(rounded, 0);
}

}  // namespace

std::optional<std::string_view> inkName(std::span<const InkNameEntry> table,
                                        std::string_view character) {
  // The first match wins if a character occurs twice.
  for (const auto& entry : table) {
    if (entry.code == character) return entry.name;
  }
  return std::nullopt;
}

std::string inkDisplayName(std::string_view code) {
  const std::string c = uppercased(trimmedView(code));
  // Returns the text as it was passed in, not the trimmed and upper-cased copy.
  if (characterCount(c) < 2) return std::string(code);
  const std::string_view first = prefixCharacters(c, 1);
  const std::string_view second = prefixCharacters(dropFirstCharacters(c, 1), 1);
  if (first == "U") {
    // The plain UV table is asked before the specialty one, so its name wins where both know the
    // character. Only the first two characters count: "UCX" gives the same name as "UC".
    if (const auto name = inkName(uvInkNames, second)) return std::string(*name);
    if (const auto name = inkName(uvSpecialtyInkNames, second)) return std::string(*name);
    return "UV " + std::string(second);
  }
  if (first == "D") {
    if (const auto name = inkName(dtInkNames, second)) return std::string(*name);
    return "DT " + std::string(second);
  }
  return c;
}

std::string formatDuration(std::optional<std::int64_t> seconds) {
  if (!seconds || *seconds < 0) return "\u2014";
  const std::int64_t s = *seconds;
  // Appended piece by piece: GCC 12 warns falsely on chains of string + literal.
  std::string text;
  // From an hour up the seconds are dropped but the minutes always stay: 3600 gives "1h 0m" and
  // 3725 gives "1h 2m".
  if (s >= 3600) {
    text = formatInteger(s / 3600);
    text += "h ";
    text += formatInteger(s % 3600 / 60);
    text += "m";
  } else if (s >= 60) {
    text = formatInteger(s / 60);
    text += "m";
    // A full minute stands alone: 60 gives "1m", 61 gives "1m 1s".
    if (s % 60 != 0) {
      text += " ";
      text += formatInteger(s % 60);
      text += "s";
    }
  } else {
    text = formatInteger(s);
    text += "s";
  }
  return text;
}

std::string_view rawValue(TemperatureUnit unit) {
  return unit == TemperatureUnit::celsius ? "celsius" : "fahrenheit";
}

// The inverse of `rawValue`, so the two must change together. The match is exact; other texts give
// nothing and leave the choice of a default to the caller.
std::optional<TemperatureUnit> temperatureUnitFromRawValue(std::string_view text) {
  if (text == "celsius") return TemperatureUnit::celsius;
  if (text == "fahrenheit") return TemperatureUnit::fahrenheit;
  return std::nullopt;
}

std::string_view symbol(TemperatureUnit unit) {
  return unit == TemperatureUnit::celsius ? "\u00B0C" : "\u00B0F";
}

std::string format(TemperatureUnit unit, std::optional<double> celsius) {
  if (!celsius) return "Unavailable";
  // For 21.3 °C in Fahrenheit: 70.34, times ten and rounded 703, so 70.3. A value that comes out
  // whole, such as 21.04 °C as 21, is written without a decimal.
  const double rounded = std::round(inUnit(unit, *celsius) * 10) / 10;
  std::string text;
  if (const auto whole = exactInt64(rounded)) {
    text = formatInteger(*whole);
  } else {
    text = formatFixed(rounded, 1);
  }
  return text + " " + std::string(symbol(unit));
}

std::string rangeText(TemperatureUnit unit, double lowCelsius, double highCelsius) {
  // Each end is converted and rounded on its own: 18 to 30 °C becomes 64.4 and 86, shown as "64–86
  // °F".
  return wholeDegrees(inUnit(unit, lowCelsius)) + "\u2013" +
         wholeDegrees(inUnit(unit, highCelsius)) + " " + std::string(symbol(unit));
}

const LocalDateFormat& timestampFormatter() {
  // Built on the first call and kept for the rest of the program, so the reference stays valid.
  static const LocalDateFormat format("d MMM yyyy 'at' HH:mm:ss");
  return format;
}

const LocalDateFormat& dayFormatter() {
  static const LocalDateFormat format("d MMM yyyy");
  return format;
}

}  // namespace tintwell
