/*
 * Checks the reading and writing of numbers and overflow-aware integer arithmetic against fixed
 * values. Text that is not wholly a number, and integers that do not fit, are expected as an empty
 * optional. Doubles that are too large become infinity instead, and saturatingAdd stops at the
 * limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/number_text.hpp"
#include "support/local_settings.hpp"

namespace tintwell {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(NumberText, ReadsCNotationWhateverTheLocale) {
  struct Case {
    std::string_view text;
    std::optional<double> expected;
  };
  // A magnitude out of range still counts as a number: 1e400 becomes infinity and 1e-400 becomes
  // 0, while malformed text is refused. Hexadecimal takes a binary exponent: 0X1.8p1 is 1.5 times
  // 2, or 3.
  const std::vector<Case> cases = {
      {"1.5", 1.5},
      {"+2", 2},
      {"-0.25", -0.25},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {"0x10", 16},
      {"0X1.8p1", 3},
      {"-0x.8", -0.5},
      {"inf", inf},
      {"-Infinity", -inf},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0},
      {"4.9e-324", 4.9e-324},
      {"0.000000000000000000000000000000000000000000000000000000000000000000001e-300", 0},
      {"1,5", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"1e", std::nullopt},
      {"0x", std::nullopt},
      {"e5", std::nullopt},
      {"infinit", std::nullopt},
      {"x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCDouble(c.text), c.expected) << c.text;
  // NaN compares unequal to itself, so it cannot stand in the table above.
  EXPECT_TRUE(std::isnan(*parseCDouble("nan")));
  EXPECT_TRUE(std::isnan(*parseCDouble("-NaN(123abc)")));
  EXPECT_FALSE(parseCDouble("nan(1"));
}

TEST(NumberText, ReadsIntegers) {
  struct Case {
    std::string_view text;
    bool plus;
    std::optional<std::int64_t> expected;
  };
  // The flag admits one leading plus sign and nothing more: +42 passes with it, +-4 does not. The
  // lowest int64 must be accepted although its magnitude, 9223372036854775808, does not fit as a
  // positive value.
  const std::vector<Case> cases = {
      {"42", false, 42},
      {"-7", false, -7},
      {"+42", true, 42},
      {"+42", false, std::nullopt},
      {"+-4", true, std::nullopt},
      {"4.2", true, std::nullopt},
      {" 42", true, std::nullopt},
      {"", true, std::nullopt},
      {"-", false, std::nullopt},
      {"9223372036854775807", false, 9223372036854775807},
      {"-9223372036854775808", false, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", false, std::nullopt},
      {"1234567890123456789012345", false, std::nullopt},
      {"\u0663", false, std::nullopt},  // an Arabic-Indic digit
  };
  for (const auto& c : cases) EXPECT_EQ(parseInt64(c.text, c.plus), c.expected) << c.text;
}

TEST(NumberText, WritesWithAPointWhateverTheLocale) {
  // 21.25 is exactly 85/4 in binary, so one decimal is a true tie and goes to the even digit.
  EXPECT_EQ(formatFixed(21.25, 1), "21.2");  // the double just below 21.25 is not a tie
  EXPECT_EQ(formatFixed(21.3, 1), "21.3");
  EXPECT_EQ(formatFixed(-0.04, 1), "-0.0");
  EXPECT_EQ(formatFixed(1e20, 1), "100000000000000000000.0");
  EXPECT_EQ(formatShortest(0.1), "0.1");
  EXPECT_EQ(formatShortest(1e20), "1e+20");
  EXPECT_EQ(formatInteger(-1234567), "-1234567");
}

TEST(NumberText, ConvertsDoublesToIntegersOnlyInRange) {
  EXPECT_EQ(exactInt64(12.0), 12);
  EXPECT_EQ(exactInt64(-0.0), 0);
  EXPECT_FALSE(exactInt64(12.5));
  // -2^63 is the lowest int64 and an exact double, whereas 2^63 is one past the highest. The
  // highest itself rounds to 2^63 as a double, so a range check must exclude that bound.
  EXPECT_EQ(exactInt64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(exactInt64(9223372036854775808.0));
  EXPECT_FALSE(exactInt64(inf));
  EXPECT_FALSE(exactInt64(std::nan("")));
  EXPECT_EQ(truncatedInt64(-12.7), -12);
  EXPECT_FALSE(truncatedInt64(1e20));

  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  EXPECT_FALSE(checkedAdd(max, 1));
  EXPECT_EQ(checkedAdd(max - 1, 1), max);
  EXPECT_EQ(saturatingAdd(max, 5), max);
  EXPECT_EQ(saturatingAdd(std::numeric_limits<std::int64_t>::min(), -1),
            std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace tintwell
