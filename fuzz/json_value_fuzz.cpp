// Feeds arbitrary text to the JSON parser. Bad input must end in JSONParseError (any other
// exception or a crash is a finding); a parsed tree must write out and read back as itself;
// and any text, escaped as a string literal, must read back unchanged exactly when it is
// valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tintwell::JSONParseError;
  using tintwell::JSONValue;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  try {
    const JSONValue value = JSONValue::parse(text);
    const std::string written = value.jsonText();
    const JSONValue again = JSONValue::parse(written);
    require(again == value);
    require(again.jsonText() == written);
  } catch (const JSONParseError&) {
  }

  bool readBack = false;
  try {
    const JSONValue literal = JSONValue::parse(tintwell::escapeJSONString(text));
    require(literal.stringValue() != nullptr && *literal.stringValue() == text);
    readBack = true;
  } catch (const JSONParseError&) {
  }
  require(readBack == isValidUTF8(text));
  return 0;
}
