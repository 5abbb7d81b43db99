#include "store/ink_array_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tintwell::store {
namespace {

TEST(InkArrayTextTest, WholeNumbersHaveNoFractionAndNonFiniteEntriesAreZero) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(inkArrayText(std::vector<double>{}), "[]");
  EXPECT_EQ(inkArrayText(std::vector<double>{0, -0.0, 12, -3, 1.5, 0.1}), "[0,0,12,-3,1.5,0.1]");
  EXPECT_EQ(inkArrayText(std::vector<double>{inf, -inf, std::nan("")}), "[0,0,0]");
  EXPECT_EQ(inkArrayText(std::vector<double>{9007199254740993.0, 1e300, -0x1p63}),
            "[9007199254740992,1e+300,-9223372036854775808]");
}

TEST(InkArrayTextTest, EveryFiniteNumberReadsBackBitForBit) {
  std::mt19937_64 random(42);
  for (int i = 0; i < 20000; ++i) {
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    if (i % 3 == 0)
      value =
          static_cast<double>(static_cast<std::int64_t>(random() % 2'000'000) - 1'000'000) / 100;
    const auto back = parseInkArrayText(inkArrayText(std::vector<double>{value, 1}));
    ASSERT_TRUE(back.has_value()) << inkArrayText(std::vector<double>{value});
    ASSERT_EQ(back->size(), 2U);
    // -0 is written as 0, the one value that does not come back as it was.
    if (value == 0) continue;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back->at(0)), std::bit_cast<std::uint64_t>(value))
        << inkArrayText(std::vector<double>{value});
  }
}

TEST(InkArrayTextTest, OnlyJSONArraysOfNumbersAreRead) {
  const struct {
    const char* text;
    std::optional<std::vector<double>> expected;
  } cases[] = {
      {"[]", std::vector<double>{}},
      {" [ 1 ,\n2 ] ", std::vector<double>{1, 2}},
      {"[1E2,-0.5,2e-1]", std::vector<double>{100, -0.5, 0.2}},
      {"[1,[2]]", std::nullopt},
      {"[1,null]", std::nullopt},
      {"[+1]", std::nullopt},
      {"[.5]", std::nullopt},
      {"[1.]", std::nullopt},
      {"[NaN]", std::nullopt},
      {"[inf]", std::nullopt},
      {"[0x10]", std::nullopt},
      {"[1,2", std::nullopt},
      {"1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseInkArrayText(c.text), c.expected) << c.text;
}

}  // namespace
// Whether a stored text is the written form decides whether its row is rewritten: it must
// agree with comparing the written text, for texts that differ anywhere or only at the end.
TEST(InkArrayTextTest, IsInkArrayTextAgreesWithTheWrittenText) {
  const std::vector<double> values = {0, 12, -3, 1.5, 0.1, 1e300};
  const std::string written = inkArrayText(values);
  struct Case {
    std::string text;
    bool same;
  };
  const Case cases[] = {
      {written, true},
      {written.substr(0, written.size() - 1), false},
      {written + "]", false},
      {written + " ", false},
      {"[0, 12,-3,1.5,0.1,1e+300]", false},
      {"[0,12.0,-3,1.5,0.1,1e+300]", false},
      {"[-0,12,-3,1.5,0.1,1e+300]", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isInkArrayText(values, c.text), c.same) << c.text;
  EXPECT_TRUE(isInkArrayText({}, "[]"));
  EXPECT_FALSE(isInkArrayText({}, "[0]"));
  EXPECT_FALSE(isInkArrayText(std::vector<double>{0}, "[]"));

  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::vector<double> some(random() % 13);
    for (double& value : some) value = static_cast<double>(random() % 200'000) / 100 - 1000;
    const std::string text = inkArrayText(some);
    ASSERT_TRUE(isInkArrayText(some, text)) << text;
    // One byte changed anywhere.
    std::string changed = text;
    changed[random() % changed.size()] ^= 0x10;
    ASSERT_EQ(isInkArrayText(some, changed), changed == text) << changed;
  }
}

// Short decimals are read on the way without the general reader: each must give the very
// double the general reader gives, around the 15-digit edge and at the smallest and largest
// fractions too.
TEST(InkArrayTextTest, DecimalsReadAsTheGeneralReaderReadsThem) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 50000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string number;
    for (int d = 0; d < digits; ++d) number += static_cast<char>('0' + random() % 10);
    // No leading zeros, as JSON has none.
    while (number.size() > 1 && number[0] == '0') number.erase(0, 1);
    const std::size_t point = random() % (number.size() + 1);
    std::string text = number.substr(0, point);
    if (text.empty()) text = "0";
    if (point < number.size()) text += "." + number.substr(point);
    if (random() % 2 == 0) text.insert(0, "-");
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto read = parseInkArrayText("[" + text + "]");
    ASSERT_TRUE(read.has_value()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read->at(0)), std::bit_cast<std::uint64_t>(expected))
        << text;
  }
}

}  // namespace tintwell::store
