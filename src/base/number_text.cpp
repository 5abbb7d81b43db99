/*
 * Converts between numbers and text with from_chars and to_chars, which ignore the locale, and
 * adds range-checked integer helpers. parseCDouble takes off the sign, handles the words for
 * infinity and NaN itself and leaves the digits to from_chars; tooLarge then tells overflow from
 * underflow when the value does not fit. Text that does not parse gives an empty optional, not an
 * exception.
 */
#include "base/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tintwell {
namespace {

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Only `text` is folded, so `lower` must already be in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lower[i]) return false;
  }
  return true;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "nan" optionally followed by "(" letters, digits and underscores ")".
bool isNaNText(std::string_view text) {
  if (text.size() < 3 || !equalsIgnoringCase(text.substr(0, 3), "nan")) return false;
  if (text.size() == 3) return true;
  if (text[3] != '(' || text.back() != ')') return false;
  // At least five bytes are here, because "nan(" alone fails the test for a closing parenthesis,
  // so the subtraction cannot wrap. "nan()" leaves nothing to check and passes.
  for (const char c : text.substr(4, text.size() - 5)) {
    if (!(isHexDigit(c) || (c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z') || c == '_')) {
      return false;
    }
  }
  return true;
}

// Decimal (or binary, for hexadecimal text) order of magnitude of a well-formed number that
// the parser found out of range: positive means too large, negative too small.
bool tooLarge(std::string_view body, bool hex) {
  const char exponentMark = hex ? 'p' : 'e';
  // The exponent after "p" counts powers of two, and one hexadecimal digit is worth four of them.
  const std::int64_t digitWeight = hex ? 4 : 1;
  std::int64_t order = 0;
  bool seenNonZero = false;
  bool afterPoint = false;
  std::size_t i = 0;
  for (; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    // Setting bit 0x20 folds "E" and "P" to lower case. In hexadecimal text "e" is a digit, so
    // only "p" ends the mantissa.
    if ((c | 0x20) == exponentMark) break;
    if (!seenNonZero) {
      if (c != '0') {
        seenNonZero = true;
        // The order is that of the first non-zero digit: "0.001" gives -3, while "1234" gives 3
        // through the branch for later digits before the point.
        if (afterPoint) order -= digitWeight;
      } else if (afterPoint) {
        order -= digitWeight;
      }
    } else if (!afterPoint) {
      order += digitWeight;
    }
  }
  if (!seenNonZero) return false;
  std::int64_t exponent = 0;
  if (i < body.size()) {
    ++i;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
    for (; i < body.size(); ++i) {
      // Further digits are dropped once the exponent reaches 10^9, so a long one cannot overflow
      // and still keeps its sign.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (body[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // The sign is enough, since the limits of a double lie hundreds of decimal orders either side of
  // zero: "0.001e400" gives -3 + 400 = 397, too large.
  return order + exponent > 0;
}

}  // namespace

std::optional<double> parseCDouble(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  std::string_view body = text;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // from_chars accepts a minus sign itself, so a second sign must be refused before it: "--5"
  // would otherwise read as 5.
  if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;

  double value = 0;
  if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (isNaNText(body)) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    // from_chars wants hexadecimal digits without "0x". A bare "0x" is too short to count as
    // hexadecimal and fails later, when parsing stops at the "x".
    const bool hex = body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = hex ? body.substr(2) : body;
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    // from_chars takes what strtod takes here, except the words handled above.
    if (!isDigit(digits.front()) && digits.front() != '.' && !(hex && isHexDigit(digits.front()))) {
      return std::nullopt;
    }
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        hex ? std::chars_format::hex : std::chars_format::general);
    // Refuses trailing text, as in "1.5mm". The end pointer is also set for an out-of-range
    // number, so this test can come first.
    if (result.ptr != digits.data() + digits.size()) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
      // from_chars leaves `value` unchanged when out of range, so the result is chosen here.
      value = tooLarge(digits, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
      return std::nullopt;
    }
  }
  // Negation keeps the sign of zero: "-0" gives -0.0.
  return negative ? -value : value;
}

std::optional<std::int64_t> parseInt64(std::string_view text, bool allowPlusSign) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || (allowPlusSign && digits.front() == '+'))) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (!isDigit(c)) return std::nullopt;
  }
  // Parse with the sign so that -2^63 is reachable.
  std::int64_t value = 0;
  // The byte before `digits` is the minus sign just removed, so stepping back stays inside `text`.
  // A plus sign is left out because from_chars refuses it.
  const char* begin = negative ? digits.data() - 1 : digits.data();
  const auto result = std::from_chars(begin, digits.data() + digits.size(), value);
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string formatShortest(double value) {
  // The longest results, such as -2.2250738585072014e-308, have 24 characters, so no error check
  // is needed.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string formatFixed(double value, int decimals) {
  // Large enough for any double in fixed notation (309 digits) plus the decimals.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // Reached when `decimals` asks for more than the buffer holds, such as 500.
  if (result.ec != std::errc()) return formatShortest(value);
  return std::string(buffer, result.ptr);
}

std::string formatInteger(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::optional<std::int64_t> exactInt64(double value) {
  if (!std::isfinite(value) || std::round(value) != value) return std::nullopt;
  return truncatedInt64(value);
}

std::optional<std::int64_t> truncatedInt64(double value) {
  // -2^63 and 2^63 are exact doubles, so the test is exact.
  constexpr double limit = 9223372036854775808.0;
  // Written as a negated range so that NaN, which fails both comparisons, also gives nothing; the
  // cast is undefined outside the range.
  if (!(value >= -limit && value < limit)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  if (const auto sum = checkedAdd(a, b)) return *sum;
  // Addition overflows only when both operands have the same sign, so the sign of `b` tells which
  // end was passed.
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

}  // namespace tintwell
