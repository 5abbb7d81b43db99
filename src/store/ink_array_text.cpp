#include "store/ink_array_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>

#include "base/json_value.hpp"

namespace tintwell::store {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// One number in strict JSON syntax from `at`: where it ends, or nothing. Numbers of up to 15
// digits without an exponent, the usual case, are converted on the way; others by the general
// reader.
std::optional<std::size_t> readNumber(std::string_view text, std::size_t at, double& value) {
  static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = at;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  if (i >= text.size()) return std::nullopt;
  // The first 15 digits as one whole number, and how many digits there are in all.
  std::int64_t digitsValue = 0;
  std::size_t digits = 0;
  const auto takeDigits = [&] {
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
      if (digits < 15) digitsValue = digitsValue * 10 + (text[i] - '0');
    }
  };
  if (text[i] == '0') {
    ++i;
    ++digits;
  } else if (isDigit(text[i])) {
    takeDigits();
  } else {
    return std::nullopt;
  }
  std::size_t fractionDigits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
    const std::size_t before = digits;
    takeDigits();
    fractionDigits = digits - before;
  }
  bool direct = digits <= 15;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    direct = false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  if (direct) {
    // The digits and the power of ten are both exact doubles, so their quotient is the number
    // correctly rounded, as the general reader gives it.
    value = static_cast<double>(digitsValue) / powersOfTen[fractionDigits];
    if (negative) value = -value;
    return i;
  }
  const auto result = std::from_chars(text.data() + at, text.data() + i, value);
  // Beyond the double range: the general parser decides.
  if (result.ec != std::errc() || result.ptr != text.data() + i) return std::nullopt;
  return i;
}

// The form this code writes, and any other without white space: read directly. Nothing when
// the text needs the general parser.
std::optional<std::vector<double>> parseCompact(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  std::vector<double> values;
  values.reserve(12);
  std::size_t i = 1;
  const std::size_t last = text.size() - 1;
  if (i == last) return values;
  for (;;) {
    double value = 0;
    const auto end = readNumber(text.substr(0, last), i, value);
    if (!end) return std::nullopt;
    values.push_back(value);
    i = *end;
    if (i == last) return values;
    if (text[i] != ',') return std::nullopt;
    ++i;
  }
}

}  // namespace

namespace {

// The stored text of `values`, handed to `write` in pieces.
template <class Write>
void writeInkArrayText(std::span<const double> values, const Write& write) {
  write(std::string_view("["));
  std::array<char, 32> buffer;
  bool first = true;
  for (double value : values) {
    if (!first) write(std::string_view(","));
    first = false;
    if (!std::isfinite(value)) value = 0;
    std::to_chars_result result;
    // -2^63 and 2^63 are exact, so the range test is too; the cast turns -0 into 0.
    if (std::trunc(value) == value && value >= -0x1p63 && value < 0x1p63) {
      result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                             static_cast<std::int64_t>(value));
    } else {
      // The shortest text that reads back as the same number.
      result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    }
    write(std::string_view(buffer.data(), result.ptr));
  }
  write(std::string_view("]"));
}

}  // namespace

void appendInkArrayText(std::span<const double> values, std::string& out) {
  writeInkArrayText(values, [&](std::string_view piece) { out.append(piece); });
}

bool isInkArrayText(std::span<const double> values, std::string_view text) {
  // Compared piece by piece as written, so that no text is built.
  bool same = true;
  writeInkArrayText(values, [&](std::string_view piece) {
    // The pieces are a few bytes each: a loop beats a call to memcmp.
    if (!same || piece.size() > text.size()) {
      same = false;
      return;
    }
    for (std::size_t at = 0; at < piece.size(); ++at) same = same && piece[at] == text[at];
    text.remove_prefix(piece.size());
  });
  return same && text.empty();
}

std::string inkArrayText(std::span<const double> values) {
  std::string out;
  out.reserve(values.size() * 4 + 2);
  appendInkArrayText(values, out);
  return out;
}

std::optional<std::vector<double>> parseInkArrayText(std::string_view text) {
  if (auto compact = parseCompact(text)) return compact;
  try {
    const JSONValue json = JSONValue::parse(text);
    const JSONValue::Array* elements = json.arrayValue();
    if (elements == nullptr) return std::nullopt;
    std::vector<double> values;
    values.reserve(elements->size());
    for (const JSONValue& element : *elements) {
      const auto number = element.numberValue();
      if (!number) return std::nullopt;
      values.push_back(*number);
    }
    return values;
  } catch (const JSONParseError&) {
    return std::nullopt;
  }
}

}  // namespace tintwell::store
