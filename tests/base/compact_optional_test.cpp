/*
 * Compares an optional that takes no more room than its value with std::optional. It has no
 * separate flag: the least value of the type stands for "none", so that value can't be stored. The
 * first test runs pairs of values through both types and expects the same answers; the second
 * covers the reserved value itself.
 */
#include "base/compact_optional.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace tintwell {
namespace {

constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();

static_assert(sizeof(CompactOptional<std::int64_t>) == sizeof(std::int64_t));
static_assert(sizeof(CompactOptional<Instant>) == sizeof(Instant));

TEST(CompactOptional, ComparesAndConvertsAsTheStandardOptional) {
  // Begins at least + 1, the smallest value that can still be held; least itself would turn into
  // none and differ from the standard type.
  const std::vector<std::optional<std::int64_t>> values = {std::nullopt, least + 1, -1, 0, 1, most};
  for (const auto& a : values) {
    const CompactOptional<std::int64_t> compactA = a;
    EXPECT_EQ(std::optional<std::int64_t>(compactA), a);
    EXPECT_EQ(compactA.has_value(), a.has_value());
    EXPECT_EQ(compactA.value_or(7), a.value_or(7));
    EXPECT_EQ(compactA == std::nullopt, a == std::nullopt);
    for (const auto& b : values) {
      SCOPED_TRACE(testing::Message() << a.value_or(-99) << " against " << b.value_or(-99));
      const CompactOptional<std::int64_t> compactB = b;
      EXPECT_EQ(compactA == compactB, a == b);
      EXPECT_EQ(compactA < compactB, a < b);
      EXPECT_EQ(compactA <= compactB, a <= b);
      EXPECT_EQ(compactA == b, a == b);
      if (b) {
        EXPECT_EQ(compactA == *b, a == *b);
        EXPECT_EQ(compactA < *b, a < *b);
        EXPECT_EQ(compactA > *b, a > *b);
      }
    }
  }
}

TEST(CompactOptional, TheLeastValueIsNone) {
  CompactOptional<std::int64_t> count = least;
  EXPECT_FALSE(count.has_value());
  // The standard optional does hold the least value here, so the two differ although both were
  // given the same number.
  EXPECT_NE(count, std::optional<std::int64_t>(least));
  EXPECT_THROW((void)count.value(), std::bad_optional_access);

  count = 5;
  EXPECT_EQ(count.value(), 5);
  count.reset();
  EXPECT_EQ(count, std::nullopt);

  CompactOptional<Instant> date = Instant::min();
  EXPECT_FALSE(date);
  date = Instant{} + Microseconds{1};
  EXPECT_TRUE(date);
  // None sorts below a held value, as in std::optional.
  EXPECT_LT(CompactOptional<Instant>(), date);
}

}  // namespace
}  // namespace tintwell
