#include "studio_import/log_text.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tintwell {
namespace {

TEST(LogText, Utf8Validity) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain ascii, longer than one word of eight", true},
      {std::string("nul\0inside", 10), true},
      {"\xC3\xA9", true},          // é
      {"\xE2\x80\xA6", true},      // …
      {"\xF0\x9F\x96\xA8", true},  // 🖨
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"\xE9", false},             // Latin-1 é
      {"caf\xE9 au lait, long enough", false},
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE2\x80", false},          // cut short
      {"\x80", false},              // lone continuation
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(isValidUtf8(bytes), valid) << bytes;
}

// Every length around the widths read at once, in buffers that end where the text does (a
// std::string's terminator would hide a read past the end), with the one non-ASCII character
// at every place.
TEST(LogText, Utf8ValidityReadsNothingPastTheEnd) {
  for (std::size_t length = 0; length <= 80; ++length) {
    const auto buffer = std::make_unique<char[]>(length);
    for (std::size_t bad = 0; bad <= length; ++bad) {
      for (std::size_t i = 0; i < length; ++i) buffer[i] = i == bad ? '\xE9' : 'a';
      EXPECT_EQ(isValidUtf8(std::string_view(buffer.get(), length)), bad == length) << length;
      if (bad < length) {
        EXPECT_TRUE(isValidUtf8(std::string_view(buffer.get(), bad)));
      }
    }
  }
}

TEST(LogText, DecodesUtf8OrLatin1) {
  EXPECT_EQ(decodeLogText("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(decodeLogText("caf\xE9"), "caf\xC3\xA9");
  // One bad byte makes the whole text Latin-1, valid sequences included.
  EXPECT_EQ(decodeLogText("\xC3\xA9 \xFF"), "\xC3\x83\xC2\xA9 \xC3\xBF");
}

}  // namespace
}  // namespace tintwell
