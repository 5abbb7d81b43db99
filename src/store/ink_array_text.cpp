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

// One number in strict JSON syntax from `at`: where it ends, or nothing. Whole numbers of up
// to 15 digits, the usual case, are converted on the way (exactly); others by the general
// reader.
std::optional<std::size_t> readNumber(std::string_view text, std::size_t at, double& value) {
  std::size_t i = at;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  if (i >= text.size()) return std::nullopt;
  const std::size_t digitsStart = i;
  std::int64_t whole = 0;
  if (text[i] == '0') {
    ++i;
  } else if (isDigit(text[i])) {
    while (i < text.size() && isDigit(text[i])) {
      if (i - digitsStart < 15) whole = whole * 10 + (text[i] - '0');
      ++i;
    }
  } else {
    return std::nullopt;
  }
  bool integral = i - digitsStart <= 15;
  if (i < text.size() && text[i] == '.') {
    integral = false;
    ++i;
    if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    integral = false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  if (integral) {
    value = static_cast<double>(whole);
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

void appendInkArrayText(const std::vector<double>& values, std::string& out) {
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

std::string inkArrayText(const std::vector<double>& values) {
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
