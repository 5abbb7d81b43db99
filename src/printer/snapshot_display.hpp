#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/local_date.hpp"
#include "history/ink_catalogue.hpp"

namespace tintwell {

// The words the windows, notifications and history use for snapshot values.

// Ink names by the second character of a two-letter ink code.
struct InkNameEntry {
  std::string_view code;
  std::string_view name;
};

// The inks of one family by the second character of their codes, from the catalogue.
template <InkFamily family>
constexpr auto inkNamesByCode() {
  std::array<InkNameEntry, inkCodeCount(family)> entries{};
  std::size_t next = 0;
  for (const InkCatalogueEntry& ink : inkCatalogue) {
    if (ink.family != family) continue;
    for (const std::string_view code : ink.codes) {
      if (!code.empty()) entries[next++] = {code.substr(1), ink.name};
    }
  }
  return entries;
}

inline constexpr auto uvInkNames = inkNamesByCode<InkFamily::uv>();
inline constexpr auto uvSpecialtyInkNames = inkNamesByCode<InkFamily::specialtyUV>();
inline constexpr auto dtInkNames = inkNamesByCode<InkFamily::dtFabric>();

// The name a table gives one character (exact match), or nothing.
std::optional<std::string_view> inkName(std::span<const InkNameEntry> table,
                                        std::string_view character);

// The display name of an ink from the printer's code: "UC" is "Cyan", "DS" "White", an
// unknown "UZ" "UV Z"; texts of other shapes come back upper-cased, or unchanged when shorter
// than two characters.
std::string inkDisplayName(std::string_view code);

// "1h 1m", "1m 1s", "59s"; "—" when absent or negative.
std::string formatDuration(std::optional<std::int64_t> seconds);

// The unit in which temperatures are shown; the printer reports Celsius.
enum class TemperatureUnit { celsius, fahrenheit };
std::string_view rawValue(TemperatureUnit unit);
std::optional<TemperatureUnit> temperatureUnitFromRawValue(std::string_view text);
std::string_view symbol(TemperatureUnit unit);  // "°C", "°F"

// A Celsius value in `unit`, to 0.1 (halves away from zero): "21 °C", "70.3 °F";
// "Unavailable" when absent.
std::string format(TemperatureUnit unit, std::optional<double> celsius);
// Whole degrees joined by an en dash: "18–30 °C".
std::string rangeText(TemperatureUnit unit, double lowCelsius, double highCelsius);

// "5 Mar 2026 at 14:07:09" and "5 Mar 2026", in the time zone current at each call.
const LocalDateFormat& timestampFormatter();
const LocalDateFormat& dayFormatter();

}  // namespace tintwell
