/*
 * Checks how single values are read out of log text by key. Integers and dates are compared with
 * the shared readers intField and logDateField, then pinned to a few fixed results, so that both
 * readers being wrong in the same way would still show. Numbers, quoted texts and quoted arrays
 * have only fixed results. In each group a missing or malformed value gives nullopt, not a
 * default.
 */
#include "studio_import/log_fields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log_fields.hpp"

namespace tintwell {
namespace {

TEST(LogFields, IntegersReadAsTheSharedIntegerField) {
  // Covers a missing space, both ends of the 64-bit range, a number beyond it, a plus sign, a
  // quoted value and empty text.
  const std::vector<std::string> texts = {"pdFileNum: 12",
                                          "pdFileNum:12",
                                          "pdFileNum: -3",
                                          "pdFileNum: 12345678901234567890",
                                          "pdFileNum: 9223372036854775807",
                                          "pdFileNum: -9223372036854775808",
                                          "totalPdFileNum: 4 pdFileNum: 5",
                                          "pdFileNum: 'x'",
                                          "pdFileNum: +4",
                                          ""};
  for (const std::string& text : texts) {
    // A key with a table pattern and one without read alike.
    EXPECT_EQ(LogFields::integer("pdFileNum", text), intField("pdFileNum", text)) << text;
    EXPECT_EQ(LogFields::integer("FileNum", text), intField("FileNum", text)) << text;
  }
  EXPECT_EQ(LogFields::integer("pdFileNum", "pdFileNum: 12"), 12);
  // The space after the colon is required.
  EXPECT_EQ(LogFields::integer("pdFileNum", "pdFileNum:12"), std::nullopt);
  EXPECT_EQ(LogFields::integer("pdFileNum", "pdFileNum: 12345678901234567890"), std::nullopt);
  // The key also matches as the tail of a longer key, and the first match wins.
  EXPECT_EQ(LogFields::integer("pdFileNum", "totalPdFileNum: 4 pdFileNum: 5"), 5);
  // Matching is case-sensitive: totalPdFileNum has a capital P, so pdFileNum skips it and gets 5,
  // while FileNum matches its tail and gets 4.
  EXPECT_EQ(LogFields::integer("FileNum", "totalPdFileNum: 4 pdFileNum: 5"), 4);
}

TEST(LogFields, DatesReadAsTheSharedDateField) {
  for (const std::string text : {"inkPadCleanedAt: 1000000000123", "inkPadCleanedAt: 1000000000.5",
                                 "inkPadCleanedAt: -1", "inkPadCleanedAt: 0", "x"}) {
    EXPECT_EQ(LogFields::date("inkPadCleanedAt", text), logDateField("inkPadCleanedAt", text));
  }
  // The value is read as seconds with a fraction: 1000000000.5 s is 1,000,000,000,500,000
  // microseconds.
  EXPECT_EQ(LogFields::date("inkPadCleanedAt", "inkPadCleanedAt: 1000000000.5"),
            instantFromUnixMicroseconds(1'000'000'000'500'000));
}

TEST(LogFields, Numbers) {
  EXPECT_EQ(doubleField("remain_ml", "remain_ml: 120.5"), 120.5);
  EXPECT_EQ(doubleField("remain_ml", "remain_ml: -5"), -5.0);
  EXPECT_EQ(doubleField("remain_ml", "remain_ml: 12."), 12.0);  // the fraction needs a digit
  // A digit is needed before the point as well.
  EXPECT_EQ(doubleField("remain_ml", "remain_ml: .5"), std::nullopt);
  EXPECT_EQ(doubleField("remain_ml", "remain_ml: '5'"), std::nullopt);
}

TEST(LogFields, TextsTrySingleQuotesFirst) {
  EXPECT_EQ(textField("serial", "serial: 'A1', color: \"UC\""), "A1");
  EXPECT_EQ(textField("color", "serial: 'A1', color: \"UC\""), "UC");
  // Empty quotes are a value, the empty string; a quote that never closes is no value.
  EXPECT_EQ(textField("serial", "serial: ''"), "");
  EXPECT_EQ(textField("serial", "serial: 'open"), std::nullopt);
  // The single-quote form anywhere beats a double-quoted value before it.
  EXPECT_EQ(textField("id", "{ id: \"j\", parentid: 'p' }"), "p");
  // Here the order is reversed and the result is the same, since id also matches the tail of
  // parentid.
  EXPECT_EQ(textField("id", "{ parentid: 'p', id: \"j\" }"), "p");
  EXPECT_EQ(textField("name", "name: 'caf\xC3\xA9'"), "caf\xC3\xA9");
}

TEST(LogFields, ArraysKeepTheirBrackets) {
  EXPECT_EQ(doubleArrayField("inkUsedUl", "inkUsedUl: '[1.5, 2]'"), "[1.5, 2]");
  EXPECT_EQ(doubleArrayField("inkUsedUl", "inkUsedUl: \"[0,0,3]\""), "[0,0,3]");
  // The quotes around the array are required, though they are not part of the result.
  EXPECT_EQ(doubleArrayField("inkUsedUl", "inkUsedUl: [1, 2]"), std::nullopt);
  EXPECT_EQ(doubleArrayField("inkUsedUl", "cleanInkUsedUl: '[4]'"), std::nullopt);
  EXPECT_EQ(doubleArrayField("InkUsedUl", "cleanInkUsedUl: '[4]'"), "[4]");
}

}  // namespace
}  // namespace tintwell
