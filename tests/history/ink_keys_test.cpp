/*
 * Exercises the names under which inks and supplies are known. Exact raw values convert to keys
 * and back, while labels and type codes from elsewhere are matched more loosely, after trimming
 * and removal of an ink family prefix. The last test folds numbered moisture entries of a stock
 * table into a single one.
 */
#include "history/ink_keys.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tintwell {
namespace {

using Key = CartridgeInventoryKey;

TEST(InkKeys, RawValuesAndNames) {
  EXPECT_EQ(rawValue(Key::uvFW), "UV-FW");
  EXPECT_EQ(name(Key::uvFW), "Flexible White");
  EXPECT_EQ(displayName(Key::moist), "Moisturizing Fluid");
  EXPECT_EQ(rawValue(Key::waste), "waste");
  for (const auto key : allCartridgeInventoryKeys) {
    EXPECT_EQ(cartridgeInventoryKeyFromRawValue(rawValue(key)), key);
  }
  // Raw values are matched with case, unlike the type codes tested further down.
  EXPECT_FALSE(cartridgeInventoryKeyFromRawValue("uv-c"));
  EXPECT_EQ(shortLabel(InkCostKey::uvRW), "UV-RW");
  EXPECT_EQ(displayName(InkCostKey::uvFY), "Fluorescent Yellow");
  EXPECT_EQ(inkCostKeyFromRawValue("UV-V"), InkCostKey::uvV);
  EXPECT_FALSE(inkCostKeyFromRawValue("moist"));
  EXPECT_EQ(cartridgeCapacityMl(InkCostKey::uvRW), 290);
  EXPECT_EQ(cartridgeCapacityMl(InkCostKey::uvFW), 290);
  EXPECT_EQ(cartridgeCapacityMl(InkCostKey::uvW), 125);
}

TEST(InkKeys, StripsTheFamilyPrefix) {
  EXPECT_EQ(strippedInkLabel("  uv-Cyan "), "Cyan");
  EXPECT_EQ(strippedInkLabel("dt white"), "white");
  // A prefix needs a hyphen or a space after the two letters, so this label is left whole.
  EXPECT_EQ(strippedInkLabel("UVC"), "UVC");
  EXPECT_EQ(strippedInkLabel("DT-  Magenta"), "Magenta");
  EXPECT_EQ(strippedInkLabel("UV "), "UV");  // trimmed first, so no prefix is left
  EXPECT_EQ(strippedInkLabel("UV- x"), "x");
}

TEST(InkKeys, LabelsNameSupplyKinds) {
  struct Case {
    std::string label;
    std::optional<Key> expected;
  };
  // A trailing number or the word "ink" does not prevent a match. The more specific white has to
  // be recognised before the plain one: "Rigid White" is uvRW, while "UV White 2" is uvW.
  const std::vector<Case> cases = {
      {"UV Cyan", Key::uvC},
      {"DT-C", Key::uvC},
      {"DT-Magenta", Key::uvM},
      {"Rigid White", Key::uvRW},
      {"UV-FW", Key::uvFW},
      {"Fluorescent Yellow", Key::uvFY},
      {"Fluorescent Yellow ink", Key::uvFY},
      {"White ink", Key::uvW},
      {"UV White 2", Key::uvW},
      {"moist-2", Key::moist},
      {"moist", Key::moist},
      {"Moisturizing Fluid 2", Key::moist},
      {"Waste ink cartridge", Key::waste},
      {"waste", Key::waste},
      {"Moisturizing", std::nullopt},
      {"cyan", std::nullopt},
      {"UV-X", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cartridgeInventoryKeyFromLabel(c.label), c.expected) << c.label;
  }
}

TEST(InkKeys, TypeCodes) {
  EXPECT_EQ(cartridgeInventoryKeyFromTypeCode(" us "), Key::uvFW);
  EXPECT_EQ(cartridgeInventoryKeyFromTypeCode("UD"), Key::uvRW);
  EXPECT_EQ(cartridgeInventoryKeyFromTypeCode("uh"), Key::uvFY);
  EXPECT_FALSE(cartridgeInventoryKeyFromTypeCode("UVC"));
  EXPECT_FALSE(cartridgeInventoryKeyFromTypeCode("DC"));
}

TEST(InkKeys, DropsCharacters) {
  EXPECT_EQ(stringDropFirst("UV-C", 3), "C");
  EXPECT_EQ(stringDropFirst("UV", 5), "");
  // Counts characters as a reader sees them: the e and its combining accent go together, though
  // they take three bytes in UTF-8.
  EXPECT_EQ(stringDropFirst("e\u0301x", 1), "x");
}

TEST(InkKeys, MergesMoistureStock) {
  // The numbered entries add up, 2 + 1 = 3, and entries with a stock of 0 drop out.
  EXPECT_EQ(mergeMoistureInventory({{"moist-1", 2}, {"moist-2", 1}, {"UV-C", 0}}),
            (InkStockTable{{"moist", 3}}));
  EXPECT_EQ(mergeMoistureInventory({{"moist-1", 2}, {"moist-2", -2}, {"moist", 4}}),
            (InkStockTable{{"moist", 4}}));
  // An entry numbered 3 is not folded in and keeps its own key.
  EXPECT_EQ(mergeMoistureInventory({{"moist-3", 1}, {"moist", 0}, {"UV-K", 2}}),
            (InkStockTable{{"UV-K", 2}, {"moist-3", 1}}));
  // The sum stops at the largest 64-bit value instead of wrapping round to a negative stock.
  EXPECT_EQ(mergeMoistureInventory({{"moist-1", 9223372036854775807}, {"moist-2", 5}}),
            (InkStockTable{{"moist", 9223372036854775807}}));
}

}  // namespace
}  // namespace tintwell
