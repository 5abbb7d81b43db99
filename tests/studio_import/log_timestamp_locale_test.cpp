#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/local_date.hpp"
#include "studio_import/log_timestamp.hpp"
#include "support/local_settings.hpp"

namespace tintwell {
namespace {

Instant local(int y, int mo, int d, int h, int mi, int s, int us = 0) {
  return *instantFromLocal({y, mo, d}, h, mi, s, us);
}

std::string twoDigits(int v) {
  return (v < 10 ? "0" : "") + std::to_string(v);
}

TEST(LogTimestamp, ReadsTheBracketedLocalTime) {
  struct Case {
    std::string line;
    std::optional<Instant> expected;
  };
  const std::vector<Case> cases = {
      {"[2024-03-01 10:15:30.5] [info] x", local(2024, 3, 1, 10, 15, 30, 500'000)},
      {"[2024-03-01 10:15:30.05] x", local(2024, 3, 1, 10, 15, 30, 50'000)},
      {"[2024-03-01 10:15:30.123] x", local(2024, 3, 1, 10, 15, 30, 123'000)},
      {"[2024-03-01 10:15:30] x", local(2024, 3, 1, 10, 15, 30)},
      {"[2024-03-01 10:15:30.1234] x", local(2024, 3, 1, 10, 15, 30, 123'000)},
      {"main: started at [2024-03-01 10:15:30.250]", local(2024, 3, 1, 10, 15, 30, 250'000)},
      // A fraction form later in the line wins over an earlier whole-second one.
      {"[2024-03-01 10:00:00] then [2024-03-01 11:00:00.5]", local(2024, 3, 1, 11, 0, 0, 500'000)},
      // An impossible fraction-form date falls back to the first whole-second form, which
      // may be an earlier bracket or the same one.
      {"[2024-03-02 09:00:00] [2024-02-30 10:00:00.5]", local(2024, 3, 2, 9, 0, 0)},
      {"[2024-02-30 10:00:00.5] [2024-03-02 09:00:00]", std::nullopt},
      {"[2024-02-30 10:00:00] x", std::nullopt},
      {"[2024-03-01 24:00:00] x", std::nullopt},
      {"[2024-03-01 10:60:00] x", std::nullopt},
      {"[2024-03-01 10:00:61.5] x", std::nullopt},
      {"[0000-01-01 10:00:00] x", std::nullopt},
      {"2024-03-01 10:15:30 no bracket", std::nullopt},
      {"[2024-3-01 10:15:30]", std::nullopt},
      // Digits of another script match \d but are not read.
      {"[\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA4-03-01 10:15:30]", std::nullopt},
      {"[2024-03-01 10:15:30.\xD9\xA5] x", local(2024, 3, 1, 10, 15, 30)},
      {"", std::nullopt},
  };
  LogTimestampReader reader;
  for (const Case& c : cases) {
    EXPECT_EQ(parseLogTimestamp(c.line), c.expected) << c.line;
    EXPECT_EQ(reader.read(c.line), c.expected) << c.line;
  }
}

TEST(LogTimestamp, ClockChanges) {
  if (!test::inZone("Europe/Berlin")) GTEST_SKIP() << "needs a zone with daylight saving time";
  // 02:30 on the spring day does not exist; on the autumn day it happens twice: the later one.
  EXPECT_EQ(parseLogTimestamp("[2024-03-31 02:30:00] x"), std::nullopt);
  EXPECT_EQ(parseLogTimestamp("[2024-10-27 02:30:00] x"),
            instantFromUnixMicroseconds(1729992600'000'000));
  LogTimestampReader reader;
  EXPECT_EQ(reader.read("[2024-03-31 02:30:00] x"), std::nullopt);
  EXPECT_EQ(reader.read("[2024-10-27 02:30:00] x"),
            instantFromUnixMicroseconds(1729992600'000'000));
}

// The reader's hour table gives what the reading line by line gives, across both clock
// changes of the year and on ordinary days.
TEST(LogTimestamp, ReaderMatchesTheLineByLineReading) {
  LogTimestampReader reader;
  for (const auto& [month, day] :
       {std::pair{3, 30}, {3, 31}, {4, 1}, {10, 26}, {10, 27}, {10, 28}}) {
    for (int second = 0; second < 86'400; second += 7) {
      const std::string line = "[2024-" + twoDigits(month) + "-" + twoDigits(day) + " " +
                               twoDigits(second / 3600) + ":" + twoDigits(second / 60 % 60) + ":" +
                               twoDigits(second % 60) + (second % 2 ? ".4" : "") + "] tick";
      ASSERT_EQ(reader.read(line), parseLogTimestamp(line)) << line;
    }
  }
}

}  // namespace
}  // namespace tintwell
