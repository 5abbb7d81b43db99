/*
 * Checks which inks and fluids are reported as low, given what a snapshot holds, a table of stock
 * counts and one level. Small builders fill in just the fields these cases need, and each case
 * compares the complete alert list, so an extra, missing or misplaced alert fails it. The second
 * test covers the texts an alert yields and the bare comparison against the level.
 */
#include "accounting/ink_supply_alert.hpp"

#include <gtest/gtest.h>

namespace tintwell {
namespace {

Cartridge cartridge(std::string name, bool exists = true) {
  Cartridge c;
  c.name = std::move(name);
  c.exists = exists;
  return c;
}

FluidTank tank(int index, bool exists) {
  FluidTank t;
  t.index = index;
  t.exists = exists;
  return t;
}

PrinterSnapshot snapshot(std::vector<Cartridge> cartridges, std::vector<FluidTank> tanks) {
  PrinterSnapshot s;
  s.cartridges = std::move(cartridges);
  s.fluids = std::move(tanks);
  return s;
}

// A key alerts when its count is strictly below the level, and a key without an entry counts as 0.
// In the key order case at level 3, cyan with 3 stays silent, magenta with 2 alerts, and yellow
// alerts with 0.
TEST(SupplyAlerts, Cases) {
  using A = std::vector<InkSupplyAlert>;
  using K = CartridgeInventoryKey;
  struct Case {
    const char* name;
    PrinterSnapshot snapshot;
    InkStockTable counts;
    std::int64_t level;
    A expected;
  } cases[] = {
      {"level 0", snapshot({cartridge("Cyan")}, {tank(1, true)}), {}, 0, A{}},
      {"level 0, negative count",
       snapshot({cartridge("Cyan")}, {}),
       {{"UV-C", -1}},
       0,
       A{{K::uvC, -1}}},
      {"one key from two names",
       snapshot({cartridge("UV Cyan"), cartridge("Cyan")}, {}),
       {},
       1,
       A{{K::uvC, 0}}},
      {"absent or unknown cartridges",
       snapshot({cartridge("Magenta", false), cartridge("Mystery")}, {}),
       {},
       5,
       A{}},
      {"no tank present", snapshot({}, {tank(1, false), tank(2, false)}), {{"moist", 0}}, 2, A{}},
      {"a tank present",
       snapshot({}, {tank(1, false), tank(2, true)}),
       {{"moist", 1}, {"moist-2", 0}},
       2,
       A{{K::moist, 1}}},
      {"in key order",
       snapshot({cartridge("Yellow"), cartridge("Magenta"), cartridge("Cyan")}, {}),
       {{"UV-C", 3}, {"UV-M", 2}},
       3,
       A{{K::uvM, 2}, {K::uvY, 0}}},
      {"moisturizing and waste names are not inks",
       snapshot({cartridge("Moisturizing Fluid 1"), cartridge("Waste ink cartridge")}, {}),
       {},
       3,
       A{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(supplyAlerts(c.snapshot, c.counts, c.level), c.expected) << c.name;
  }
}

TEST(SupplyAlerts, IdsTitlesAndTheBelowTest) {
  InkSupplyAlert a{CartridgeInventoryKey::uvFW, 0};
  EXPECT_EQ(a.id(), "UV-FW");
  EXPECT_EQ(a.title(), "Flexible White");
  EXPECT_EQ((InkSupplyAlert{CartridgeInventoryKey::moist, 0}).title(), "Moisturizing Fluid");
  // UV-M is left out on purpose: it acts as 0, which is below 1 but not below 0.
  InkStockTable counts = {{"UV-C", 2}};
  EXPECT_TRUE(isBelowThreshold("UV-C", counts, 3));
  EXPECT_FALSE(isBelowThreshold("UV-C", counts, 2));
  EXPECT_TRUE(isBelowThreshold("UV-M", counts, 1));
  EXPECT_FALSE(isBelowThreshold("UV-M", counts, 0));
}

}  // namespace
}  // namespace tintwell
