#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// Number text that never depends on the process locale (a GUI may set a comma-decimal one).

// A floating-point number in C notation, the whole text: optional sign, decimal or "0x"
// hexadecimal digits with optional exponent, "inf", "infinity" or "nan" in any letter case.
// No white space. A value beyond the double range reads as an infinity, one too small as
// zero, as strtod does in the C locale.
std::optional<double> parseCDouble(std::string_view text);

// A base-10 integer, the whole text: optional minus sign (and plus sign when allowed) and
// ASCII digits. Outside the 64-bit range gives nothing.
std::optional<std::int64_t> parseInt64(std::string_view text, bool allowPlusSign = false);

// The shortest text that reads back as the same double.
std::string formatShortest(double value);
// Fixed notation with the given number of decimals, correctly rounded ("%.1f" in C).
std::string formatFixed(double value, int decimals);
std::string formatInteger(std::int64_t value);

// A double converted to a 64-bit integer when it is integral and within -2^63 <= x < 2^63.
std::optional<std::int64_t> exactInt64(double value);
// A double truncated toward zero, when within -2^63 <= x < 2^63.
std::optional<std::int64_t> truncatedInt64(double value);

// Checked and saturating arithmetic for values from outside.
std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b);
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);

}  // namespace tintwell
