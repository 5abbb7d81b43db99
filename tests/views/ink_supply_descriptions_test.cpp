// The texts and colours of the Ink Supply tab and the "Time to order ink" sheet.

#include "views/supply/ink_supply_descriptions.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

namespace tintwell::views::supply {
namespace {

using Key = CartridgeInventoryKey;
using Role = ColorRole;

// Joining the groups and comparing with the full list of kinds fails on a missing, repeated or
// misplaced kind.
TEST(StockGroups, HoldEveryKindOnceInTheirOrder) {
  const auto& groups = stockGroups();
  ASSERT_EQ(groups.size(), 3U);
  EXPECT_EQ(groups[0].title, "UV Ink");
  EXPECT_EQ(groups[1].title, "Specialty UV");
  EXPECT_EQ(groups[2].title, "Maintenance Tanks");
  std::vector<Key> all;
  for (const auto& group : groups) all.insert(all.end(), group.keys.begin(), group.keys.end());
  // Shown in the kinds' own order, and no group for DT fabric inks.
  EXPECT_EQ(all,
            std::vector<Key>(allCartridgeInventoryKeys.begin(), allCartridgeInventoryKeys.end()));
}

// An ink's caption is its raw key, a middle dot and the pack size: 290 ml for the flexible and
// rigid whites, 125 ml for the other inks listed here. The two tanks have no size, so their key
// stands alone.
TEST(PackCaption, GivesThePackSizeOfInksAndTheRawKeyOfTanks) {
  const struct {
    Key key;
    const char* caption;
  } cases[] = {
      {Key::uvC, "UV-C \u00b7 125 ml"},
      {Key::uvW, "UV-W \u00b7 125 ml"},
      {Key::uvFY, "UV-FY \u00b7 125 ml"},
      {Key::uvFR, "UV-FR \u00b7 125 ml"},
      {Key::uvFW, "UV-FW \u00b7 290 ml"},
      {Key::uvRW, "UV-RW \u00b7 290 ml"},
      {Key::moist, "moist"},
      {Key::waste, "waste"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packCaption(c.key), QString::fromUtf8(c.caption)) << c.caption;
  }
}

// Only a count below zero is red; zero keeps the normal text colour, unlike in the alert sheet's
// count line. The smallest 64-bit value has no positive counterpart, so its text cannot be made by
// negating the count and adding a minus sign.
TEST(InventoryRow, CountsBelowZeroAreRed) {
  const struct {
    std::int64_t count;
    const char* text;
    Role role;
  } cases[] = {
      {-1, "-1", Role::critical},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808", Role::critical},
      {0, "0", Role::primaryText},
      {1, "1", Role::primaryText},
      {12, "12", Role::primaryText},
  };
  for (const auto& c : cases) {
    const auto row = describeInventoryRow(Key::uvK, c.count);
    EXPECT_EQ(row.countText, c.text);
    EXPECT_EQ(row.countColor, (Tint{c.role, 1.0})) << c.count;
  }
  const auto row = describeInventoryRow(Key::moist, 3);
  EXPECT_EQ(row.name, "Moisturizing Fluid");
  EXPECT_EQ(row.decreaseLabel, "Decrease Moisturizing Fluid");
  EXPECT_EQ(row.increaseLabel, "Increase Moisturizing Fluid");
  EXPECT_EQ(row.countLabel, "3 in ink supply");
}

// At level 0 decreaseTo is still -1, and it is the disabled button that keeps the level from going
// below zero. A caller must therefore respect decreaseEnabled and not rely on decreaseTo alone. At
// the largest 64-bit value increaseTo stays where it is, because adding 1 would overflow.
TEST(AlertLevel, TheMinusStopsAtZero) {
  const struct {
    std::int64_t level;
    bool decreaseEnabled;
    Role decreaseRole;
    std::int64_t decreaseTo;
    std::int64_t increaseTo;
  } cases[] = {
      {0, false, Role::unknown, -1, 1},
      {1, true, Role::accent, 0, 2},
      {3, true, Role::accent, 2, 4},
      {std::numeric_limits<std::int64_t>::max(), true, Role::accent,
       std::numeric_limits<std::int64_t>::max() - 1, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    const auto d = describeAlertLevel(c.level);
    EXPECT_EQ(d.decreaseEnabled, c.decreaseEnabled) << c.level;
    EXPECT_EQ(d.decreaseColor.role, c.decreaseRole) << c.level;
    EXPECT_EQ(d.decreaseTo, c.decreaseTo) << c.level;
    EXPECT_EQ(d.increaseTo, c.increaseTo) << c.level;
  }
  EXPECT_EQ(describeAlertLevel(3).levelText, "3");
}

// Zero takes the plural, as in "0 items are"; only exactly 1 gives "1 item is".
TEST(AlertSheetSummary, CountsItemsInTheSingularOnlyForOne) {
  EXPECT_EQ(alertSummarySentence(1, 3), "1 item is below your Ink Supply alert level of 3.");
  EXPECT_EQ(alertSummarySentence(2, 3), "2 items are below your Ink Supply alert level of 3.");
  EXPECT_EQ(alertSummarySentence(0, 0), "0 items are below your Ink Supply alert level of 0.");
  EXPECT_EQ(alertSummarySentence(12, 10), "12 items are below your Ink Supply alert level of 10.");
}

// The test for 1 or less comes before the comparison with the level. A count of 2 at level 3 is
// above 1 but below the level, so it gets the warning colour; 3 at level 3 is no longer below it
// and gets the normal text colour at 0.9 opacity. Zero and negative counts share the text "None on
// hand".
TEST(AlertSheetCountLine, TextAndColourFollowTheCountAndTheLevel) {
  const struct {
    std::int64_t count;
    std::int64_t level;
    const char* text;
    Tint color;
  } cases[] = {
      {0, 3, "None on hand", {Role::critical, 1.0}},
      {-2, 3, "None on hand", {Role::critical, 1.0}},
      {1, 3, "1 on hand", {Role::critical, 1.0}},
      {2, 3, "2 on hand", {Role::warning, 1.0}},
      // At or above the level (an alert made before the level was lowered).
      {3, 3, "3 on hand", {Role::primaryText, 0.9}},
      {5, 3, "5 on hand", {Role::primaryText, 0.9}},
      // At 1 or less the count is red, whatever the level.
      {1, 0, "1 on hand", {Role::critical, 1.0}},
  };
  for (const auto& c : cases) {
    const auto line = alertCountLine(c.count, c.level);
    EXPECT_EQ(line.text, c.text) << c.count << " at " << c.level;
    EXPECT_EQ(line.color, c.color) << c.count << " at " << c.level;
  }
}

// The tooltip uses the supply's display name, "Flexible White", and not its raw key UV-FW.
TEST(AlertSheetTooltip, NamesTheSupply) {
  EXPECT_EQ(dontAlertAgainTooltip(InkSupplyAlert{Key::uvFW, 0}),
            "Stop alerting for Flexible White. Alerts return if you restock it and it runs low "
            "again.");
}

}  // namespace
}  // namespace tintwell::views::supply
