/*
 * Checks how log text is escaped and shortened, and that a sink gets the category apart from the
 * joined line.
 */
#include "base/system_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintwell {
namespace {

TEST(SystemLog, SanitizesOutsideText) {
  struct Case {
    std::string input;
    std::size_t limit;
    std::string expected;
  };
  // The limit counts bytes and leaves out the ellipsis: in aü a cut at 2 would halve the ü, so
  // only the a stays.
  const std::vector<Case> cases = {
      {"plain text", 256, "plain text"},
      {"line\nbreak\ttab", 256, "line\\x0abreak\\x09tab"},
      {std::string("nul\0byte", 8), 256, "nul\\x00byte"},
      {"abcdef", 3, "abc…"},
      // The cut never splits a UTF-8 sequence ("ü" is two bytes).
      {"aü", 2, "a…"},
      {"%s%n", 256, "%s%n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitizedForLog(c.input, c.limit), c.expected) << c.input;
  }
}

TEST(SystemLog, SinkReceivesPrefixAndSanitizedDetail) {
  std::vector<std::string> lines;
  setLogSink([&](LogLevel, std::string_view category, std::string_view line) {
    EXPECT_EQ(category, "o1");
    lines.emplace_back(line);
  });
  writeLog(LogLevel::error, "o1", "O1 connection failed: ", "bad\rtext");
  // The sink holds a reference to lines, so it is removed before lines goes out of scope.
  setLogSink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "O1 connection failed: bad\\x0dtext");
}

}  // namespace
}  // namespace tintwell
