/*
 * Follows ink amounts from raw input to a price: text or JSON is read into twelve slots, the slots
 * are folded onto ten inks, and print and cleaning ink together are turned into millilitres and
 * cost. Tests state amounts in slot order and look results up by ink key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "history/ink_slots.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "support/local_settings.hpp"

namespace tintwell {
namespace {

std::vector<double> slots(std::vector<double> leading) {
  return padTo12(std::move(leading));
}

TEST(InkSlots, FoldsTwelveSlotsOntoTenInks) {
  std::vector<double> values;
  for (int i = 1; i <= 14; ++i) values.push_back(i);
  // The last four slots feed two inks in pairs: 9 + 10 = 19 and 11 + 12 = 23.
  const auto totals = inkTotalsByCostKey(values);
  EXPECT_EQ(totals.size(), 10u);
  EXPECT_EQ(totals.at(InkCostKey::uvFW), 19);
  EXPECT_EQ(totals.at(InkCostKey::uvRW), 23);  // values 13 and 14 are past the last slot
  EXPECT_EQ(totals.at(InkCostKey::uvC), 1);

  // Inks with a zero total get no entry, so a lookup with at() would throw for them. Negative
  // totals do get one, and so does NaN, as the next check shows.
  const auto sparse = inkTotalsByCostKey(std::vector<double>{0, 0, 5, 0, 0, 0, 0, 0, 0, -5});
  EXPECT_EQ(sparse.size(), 2u);
  EXPECT_EQ(sparse.at(InkCostKey::uvY), 5);
  EXPECT_EQ(sparse.at(InkCostKey::uvFW), -5);
  EXPECT_TRUE(
      std::isnan(inkTotalsByCostKey(std::vector<double>{std::nan("")}).at(InkCostKey::uvC)));
}

TEST(InkSlots, ReadsArrayText) {
  struct Case {
    std::string text;
    std::optional<std::vector<double>> expected;
  };
  // Empty pieces between commas are skipped, brackets are required, and a single unreadable piece
  // rejects the whole text. Values after the twelfth are dropped.
  const std::vector<Case> cases = {
      {"[1.5, 2, 3]", slots({1.5, 2, 3})},
      {" [1,,2] ", slots({1, 2})},
      {"[,1,]", slots({1})},
      {"[]", slots({})},
      {"[0x10, 1e3]", slots({16, 1000})},
      {"[1, x]", std::nullopt},
      {"[1, , 2]", std::nullopt},  // a piece of only spaces is not a number
      {"[1,5]", slots({1, 5})},    // a comma separates, whatever the locale says
      {"1, 2", std::nullopt},
      {"[1, 2", std::nullopt},
      {"", std::nullopt},
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13]", slots({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseInkArray(std::string_view(c.text)), c.expected) << c.text;
  // Kept out of the table because NaN is not equal to itself. Parsing lets such values through;
  // replacing them with 0 is left to a later step.
  const auto infinite = parseInkArray(std::string_view("[inf, nan]"));
  ASSERT_TRUE(infinite);
  EXPECT_TRUE(std::isinf((*infinite)[0]));
  EXPECT_TRUE(std::isnan((*infinite)[1]));
}

TEST(InkSlots, ReadsArrayValues) {
  using Array = JSONValue::Array;
  const auto str = [](const char* text) { return JSONValue::string(text); };
  const auto num = [](double value) { return JSONValue::number(value); };
  const JSONValue twoStrings = JSONValue::array(Array{str("1"), str("2")});
  const JSONValue mixed = JSONValue::array(Array{str("x"), num(3)});
  const JSONValue empty = JSONValue::array();
  const JSONValue text = str("[1.5, 2]");
  const JSONValue number = num(4);
  EXPECT_EQ(parseInkArray(&twoStrings), std::nullopt);
  // Elements that are not numbers are skipped and leave no gap: the 3 was second but lands in the
  // first slot. An array with elements but no number gives nothing, whereas an empty one gives
  // zeros.
  EXPECT_EQ(parseInkArray(&mixed), slots({3}));
  EXPECT_EQ(parseInkArray(&empty), slots({}));
  EXPECT_EQ(parseInkArray(&text), slots({1.5, 2}));
  EXPECT_EQ(parseInkArray(&number), std::nullopt);
  // The cast selects the pointer overload; a null pointer is a valid way to say that the value is
  // absent.
  EXPECT_EQ(parseInkArray(static_cast<const JSONValue*>(nullptr)), std::nullopt);
}

TEST(JobInkCost, PricesEachInk) {
  EXPECT_EQ(costPerMilliliter(InkCostKey::uvRW, {{"UV-RW", 34.99}}), 34.99 / 290);
  // A price must be a number above zero. Otherwise the ink counts as unpriced, not as free.
  EXPECT_FALSE(costPerMilliliter(InkCostKey::uvRW, {{"UV-RW", 0}}));
  EXPECT_FALSE(costPerMilliliter(InkCostKey::uvRW, {{"UV-RW", -1}}));
  EXPECT_FALSE(costPerMilliliter(InkCostKey::uvRW, {{"UV-RW", std::nan("")}}));
  EXPECT_FALSE(costPerMilliliter(InkCostKey::uvRW, {}));
  const auto prices = defaultInkPrices();
  EXPECT_EQ(prices.size(), 10u);
  EXPECT_EQ(prices.at("UV-V"), 22.99);
  EXPECT_EQ(prices.at("UV-FR"), 28.99);
  EXPECT_EQ(prices.at("UV-RW"), 34.99);
}

TEST(JobInkCost, SummarisesOneJob) {
  const auto print = slots({1000});
  const auto clean = slots({250});
  // Amounts are in microlitres: 1000 + 250 = 1250, which is 1.25 ml, times the price per
  // millilitre of 19.99 / 125.
  const JobInkCostSummary priced(print, clean, {{"UV-C", 19.99}});
  ASSERT_EQ(priced.lines.size(), 1u);
  EXPECT_EQ(priced.lines[0],
            (InkUsageLine{InkCostKey::uvC, 1000, 250, 1.25 * (19.99 / 125), true}));
  EXPECT_EQ(priced.totalMilliliters, 1.25);
  EXPECT_EQ(priced.totalCost, 1.25 * (19.99 / 125));
  EXPECT_FALSE(priced.isPartial);

  // The unpriced ink adds its 0.5 ml to the volume but nothing to the cost, so isPartial warns
  // that the cost is too low.
  const JobInkCostSummary partial(slots({1000, 0, 0, 0, 500}), clean, {{"UV-C", 19.99}});
  ASSERT_EQ(partial.lines.size(), 2u);
  EXPECT_EQ(partial.lines[1], (InkUsageLine{InkCostKey::uvV, 500, 0, std::nullopt, false}));
  EXPECT_EQ(partial.totalMilliliters, 1.75);
  EXPECT_EQ(partial.totalCost, 1.25 * (19.99 / 125));
  EXPECT_TRUE(partial.isPartial);

  const JobInkCostSummary unpriced(print, clean, {});
  // With no priced ink the cost is absent, not 0. A job without ink also has no cost, but it is
  // not partial, because no line lacks a price.
  EXPECT_EQ(unpriced.totalCost, std::nullopt);
  EXPECT_TRUE(unpriced.isPartial);

  const JobInkCostSummary none(slots({}), slots({}), defaultInkPrices());
  EXPECT_TRUE(none.lines.empty());
  EXPECT_EQ(none.totalCost, std::nullopt);
  EXPECT_FALSE(none.isPartial);
  EXPECT_EQ(none.totalMilliliters, 0);

  // Lines in key order; a key whose print and cleaning cancel out gets none.
  const JobInkCostSummary ordered(slots({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0}),
                                  slots({3, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), defaultInkPrices());
  // The second slot comes to 0 - 1 = -1 and gets no line, which leaves the first ink with 3 and
  // the last with 7.
  ASSERT_EQ(ordered.lines.size(), 2u);
  EXPECT_EQ(ordered.lines[0].key, InkCostKey::uvC);
  EXPECT_EQ(ordered.lines[1].key, InkCostKey::uvRW);
  EXPECT_EQ(ordered.lines[1].id(), "UV-RW");
}

}  // namespace
}  // namespace tintwell
