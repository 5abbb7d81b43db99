// Every ink the printer can name, row by row, against everything said about it: the name
// from its code and serial, its key and the key's texts, its place in the display order,
// whether it counts as white, its capacity, price and slots, and where the dual-head UV
// printer keeps it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "history/ink_keys.hpp"
#include "history/ink_slots.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "printer/printer_snapshot.hpp"
#include "printer/printer_state_machine.hpp"
#include "printer/snapshot_display.hpp"

namespace tintwell {
namespace {

using Key = CartridgeInventoryKey;

// Place of an ink in the dual-head UV printer. Both numbers are signed because the test of places
// without an ink compares them with a road and a slot of -1 as well.
struct Position {
  std::int64_t road;
  std::int64_t slot;
};

// What is expected of an ink that has a price. The rows in inks() fill this by position, so a new
// or moved field must be matched in each row; the two texts and the two numbers could be swapped
// without a compile error.
struct PricedInk {
  Key key;
  InkCostKey costKey;
  const char* raw;
  const char* shortForm;  // what the printer may report instead of the raw value
  double capacityMl;
  double price;
  // Zero-based indexes of the ink's usage slots. Most inks have one; the two 290 ml whites have
  // two each, such as 8 and 9 for UV-FW.
  std::vector<std::size_t> slots;
  Position dualUV;
};

// One code with what it must lead to. When priced is empty, as in the fabric rows, the tests
// expect the code to give no inventory key and skip the price, capacity and slot checks.
struct Ink {
  const char* code;  // characters 7 and 8 of a serial
  InkFamily family;
  const char* name;
  // Zero-based, and independent of the row order here: Varnish stands before White in the table
  // but has position 5 against White's 4. DW and DS share position 4 because both are named White.
  std::size_t displayPosition;  // in the family's display order
  std::optional<PricedInk> priced;
};

// The table the row-by-row tests loop over. It is built at the first call and kept for the whole
// run, so the returned reference stays valid and the tests share one copy.
const std::vector<Ink>& inks() {
  static const std::vector<Ink> rows = {
      {"UC", InkFamily::uv, "Cyan", 0,
       PricedInk{Key::uvC, InkCostKey::uvC, "UV-C", "C", 125, 19.99, {0}, {1, 1}}},
      {"UM", InkFamily::uv, "Magenta", 1,
       PricedInk{Key::uvM, InkCostKey::uvM, "UV-M", "M", 125, 19.99, {1}, {1, 2}}},
      {"UY", InkFamily::uv, "Yellow", 2,
       PricedInk{Key::uvY, InkCostKey::uvY, "UV-Y", "Y", 125, 19.99, {2}, {1, 3}}},
      {"UK", InkFamily::uv, "Black", 3,
       PricedInk{Key::uvK, InkCostKey::uvK, "UV-K", "K", 125, 19.99, {3}, {1, 4}}},
      {"UV", InkFamily::uv, "Varnish", 5,
       PricedInk{Key::uvV, InkCostKey::uvV, "UV-V", "V", 125, 22.99, {4}, {1, 5}}},
      {"UW", InkFamily::uv, "White", 4,
       PricedInk{Key::uvW, InkCostKey::uvW, "UV-W", "W", 125, 19.99, {5}, {1, 6}}},
      {"UH", InkFamily::specialtyUV, "Fluorescent Yellow", 0,
       PricedInk{Key::uvFY, InkCostKey::uvFY, "UV-FY", "FY", 125, 28.99, {6}, {2, 1}}},
      {"UR", InkFamily::specialtyUV, "Fluorescent Red", 1,
       PricedInk{Key::uvFR, InkCostKey::uvFR, "UV-FR", "FR", 125, 28.99, {7}, {2, 2}}},
      {"US", InkFamily::specialtyUV, "Flexible White", 2,
       PricedInk{Key::uvFW, InkCostKey::uvFW, "UV-FW", "FW", 290, 34.99, {8, 9}, {2, 3}}},
      {"UD", InkFamily::specialtyUV, "Rigid White", 3,
       PricedInk{Key::uvRW, InkCostKey::uvRW, "UV-RW", "RW", 290, 34.99, {10, 11}, {2, 5}}},
      {"DC", InkFamily::dtFabric, "Cyan", 0, std::nullopt},
      {"DM", InkFamily::dtFabric, "Magenta", 1, std::nullopt},
      {"DY", InkFamily::dtFabric, "Yellow", 2, std::nullopt},
      {"DK", InkFamily::dtFabric, "Black", 3, std::nullopt},
      {"DW", InkFamily::dtFabric, "White", 4, std::nullopt},
      {"DS", InkFamily::dtFabric, "White", 4, std::nullopt},
  };
  return rows;
}

// Changes the letters A to Z and leaves other bytes alone, so the result does not depend on the
// locale.
std::string lowercased(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// Copies the views into strings so that a display order can be compared with a plain vector of
// strings, and printed when the two differ.
std::vector<std::string> texts(std::span<const std::string_view> views) {
  return {views.begin(), views.end()};
}

// Starts from the code alone and covers the fabric inks too, which the price test skips.
TEST(InkVocabulary, EachInkByItsCode) {
  for (const Ink& ink : inks()) {
    SCOPED_TRACE(ink.code);
    const InkIdentity identity{ink.family, ink.name};
    EXPECT_EQ(inkDisplayName(ink.code), ink.name);
    // For UC the input is " ucx ". The name must still be found with spaces around the code, in
    // lower case, and with a further character after the first two.
    EXPECT_EQ(inkDisplayName(" " + lowercased(ink.code) + "x "), ink.name);
    // For UC the serial is "ABCDEFUC0001". The two numbers after it are the same for each row, so
    // the serial alone has to tell the inks apart.
    EXPECT_EQ(inkIdentity(std::string("ABCDEF") + ink.code + "0001", 1, 1), identity);
    const auto order = inkFamilyOrder(ink.family);
    const auto at = std::find(order.begin(), order.end(), ink.name);
    // A name missing from the order makes the search stop at the end, which gives the size of the
    // order. No row expects that number, so a missing name fails here without a check of its own.
    EXPECT_EQ(static_cast<std::size_t>(at - order.begin()), ink.displayPosition);
    // A fabric code must give no key at all, not the key of the UV ink with the same colour name:
    // DC is Cyan but must not lead to UV-C.
    EXPECT_EQ(cartridgeInventoryKeyFromTypeCode(ink.code),
              ink.priced ? std::optional(ink.priced->key) : std::nullopt);
    EXPECT_EQ(cartridgeInventoryKeyFromTypeCode(lowercased(ink.code)),
              ink.priced ? std::optional(ink.priced->key) : std::nullopt);
  }
}

// Goes from key to text and back for both kinds of key, so a change to one table without its
// counterpart shows up here.
TEST(InkVocabulary, EachPricedInkByItsKey) {
  const InkPriceTable prices = defaultInkPrices();
  // Equal sizes, together with the price looked up for each row below, mean that the defaults hold
  // no entry beyond the priced inks.
  EXPECT_EQ(prices.size(), allInkCostKeys.size());
  for (const Ink& ink : inks()) {
    if (!ink.priced) continue;
    const PricedInk& p = *ink.priced;
    SCOPED_TRACE(p.raw);
    EXPECT_EQ(rawValue(p.key), p.raw);
    EXPECT_EQ(displayName(p.key), ink.name);
    EXPECT_EQ(name(p.key), ink.name);
    EXPECT_EQ(cartridgeInventoryKeyFromRawValue(p.raw), p.key);
    EXPECT_EQ(rawValue(p.costKey), p.raw);
    EXPECT_EQ(shortLabel(p.costKey), p.raw);
    EXPECT_EQ(displayName(p.costKey), ink.name);
    EXPECT_EQ(inkCostKeyFromRawValue(p.raw), p.costKey);
    // The two conversions must undo each other for each ink. The supplies that are no ink have an
    // inventory key but no cost key, so they are tested apart.
    EXPECT_EQ(inventoryKey(p.costKey), p.key);
    EXPECT_EQ(inkCostKey(p.key), p.costKey);
    EXPECT_EQ(cartridgeCapacityMl(p.costKey), p.capacityMl);
    EXPECT_EQ(prices.at(p.raw), p.price);
    // Nothing but the key is set, which shows that the line's id comes from the key and not from
    // the amounts.
    InkUsageLine line;
    line.key = p.costKey;
    EXPECT_EQ(line.id(), p.raw);

    // Four spellings must reach one key: for the first row "Cyan", "UV-C", "UV Cyan" and "DT-C".
    // The last shows that a DT prefix on a label still leads to the UV key, although the DC code
    // has none.
    EXPECT_EQ(cartridgeInventoryKeyFromLabel(ink.name), p.key);
    EXPECT_EQ(cartridgeInventoryKeyFromLabel(p.raw), p.key);
    EXPECT_EQ(cartridgeInventoryKeyFromLabel(std::string("UV ") + ink.name), p.key);
    EXPECT_EQ(cartridgeInventoryKeyFromLabel(std::string("DT-") + p.shortForm), p.key);

    EXPECT_EQ(canonicalInkName(p.raw), ink.name);
    EXPECT_EQ(canonicalInkName(p.shortForm), ink.name);
    // For the first row this is " uv_c ", which must become "Cyan": outer spaces, case and an
    // underscore in place of the hyphen make no difference.
    EXPECT_EQ(canonicalInkName(" " + lowercased(std::string("uv_") + p.shortForm) + " "), ink.name);
    EXPECT_EQ(canonicalInkName(std::string("UV ") + ink.name), ink.name);

    // An ink with two slots must be found from either one, so slots 10 and 11 both have to give
    // UV-RW.
    for (const std::size_t slot : p.slots) EXPECT_EQ(inkSlotKey(slot), p.costKey) << slot;
    EXPECT_EQ(dualUVDefaultInk(p.dualUV.road, p.dualUV.slot), (InkIdentity{ink.family, ink.name}));
  }
}

// Fixes the order of both key lists, which the row tests do not look at. The cost keys are the ten
// inks in the same order, without moist and waste at the end.
TEST(InkVocabulary, KeysInTheirOrder) {
  std::vector<std::string> raw;
  for (const Key key : allCartridgeInventoryKeys) raw.emplace_back(rawValue(key));
  EXPECT_EQ(raw, (std::vector<std::string>{"UV-C", "UV-M", "UV-Y", "UV-K", "UV-V", "UV-W", "UV-FY",
                                           "UV-FR", "UV-FW", "UV-RW", "moist", "waste"}));
  raw.clear();
  for (const InkCostKey key : allInkCostKeys) raw.emplace_back(rawValue(key));
  EXPECT_EQ(raw, (std::vector<std::string>{"UV-C", "UV-M", "UV-Y", "UV-K", "UV-V", "UV-W", "UV-FY",
                                           "UV-FR", "UV-FW", "UV-RW"}));
}

TEST(InkVocabulary, TheTwoSuppliesThatAreNoInk) {
  EXPECT_EQ(rawValue(Key::moist), "moist");
  EXPECT_EQ(name(Key::moist), "Moisturizing Fluid");
  EXPECT_EQ(displayName(Key::moist), "Moisturizing Fluid");
  EXPECT_EQ(rawValue(Key::waste), "waste");
  EXPECT_EQ(name(Key::waste), "Waste Tank");
  EXPECT_EQ(displayName(Key::waste), "Waste Tank");
  for (const Key key : {Key::moist, Key::waste}) {
    EXPECT_EQ(cartridgeInventoryKeyFromRawValue(rawValue(key)), key);
    EXPECT_EQ(cartridgeInventoryKeyFromLabel(displayName(key)), key);
    // A supply can be counted in the inventory but has no cost key, and its raw value must not be
    // read as one either.
    EXPECT_EQ(inkCostKey(key), std::nullopt);
    EXPECT_EQ(inkCostKeyFromRawValue(rawValue(key)), std::nullopt);
    // A name that belongs to no ink comes back as it was given.
    EXPECT_EQ(canonicalInkName(displayName(key)), displayName(key));
  }
}

// Compares the complete lists. The row test would miss an extra name added at the end of an order,
// since it checks just the positions of the names it knows.
TEST(InkVocabulary, DisplayOrderOfEachFamily) {
  EXPECT_EQ(texts(inkFamilyOrder(InkFamily::uv)),
            (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "White", "Varnish"}));
  EXPECT_EQ(texts(inkFamilyOrder(InkFamily::specialtyUV)),
            (std::vector<std::string>{"Fluorescent Yellow", "Fluorescent Red", "Flexible White",
                                      "Rigid White"}));
  EXPECT_EQ(texts(inkFamilyOrder(InkFamily::dtFabric)),
            (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "White"}));
  EXPECT_TRUE(inkFamilyOrder(InkFamily::unknown).empty());
}

TEST(InkVocabulary, FamilyTexts) {
  const std::vector<std::pair<InkFamily, const char*>> families = {
      {InkFamily::uv, "uv"},
      {InkFamily::specialtyUV, "specialtyUV"},
      {InkFamily::dtFabric, "dtFabric"},
      {InkFamily::unknown, "unknown"},
  };
  for (const auto& [family, text] : families) {
    EXPECT_EQ(rawValue(family), text);
    EXPECT_EQ(inkFamilyFromRawValue(text), family);
  }
}

// Rigid White and Flexible White count as white whatever the family, while plain White does so for
// dtFabric alone.
TEST(InkVocabulary, WhiteInkByNameAndFamily) {
  const InkFamily families[] = {InkFamily::uv, InkFamily::specialtyUV, InkFamily::dtFabric,
                                InkFamily::unknown};
  struct Case {
    const char* name;
    // Families in which the name counts as white; an empty list means none of the four.
    std::vector<InkFamily> whiteIn;
  };
  // The last rows are near misses. Lower case, a trailing space and the raw value UV-RW must all
  // fail, so the name is compared exactly, unlike in the label lookups above.
  const std::vector<Case> cases = {
      {"Rigid White",
       {InkFamily::uv, InkFamily::specialtyUV, InkFamily::dtFabric, InkFamily::unknown}},
      {"Flexible White",
       {InkFamily::uv, InkFamily::specialtyUV, InkFamily::dtFabric, InkFamily::unknown}},
      {"White", {InkFamily::dtFabric}},
      {"Cyan", {}},
      {"Magenta", {}},
      {"Yellow", {}},
      {"Black", {}},
      {"Varnish", {}},
      {"Fluorescent Yellow", {}},
      {"Fluorescent Red", {}},
      {"Moisturizing Fluid", {}},
      {"Waste Tank", {}},
      {"rigid white", {}},
      {"White ", {}},
      {"UV-RW", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    for (const InkFamily family : families) {
      Cartridge cartridge;
      cartridge.name = c.name;
      cartridge.family = family;
      const bool white = std::find(c.whiteIn.begin(), c.whiteIn.end(), family) != c.whiteIn.end();
      EXPECT_EQ(cartridge.isWhiteInk(), white) << c.name << " in " << rawValue(family);
    }
  }
}

// Tries 5 roads by 10 slots, one step or more outside the places in use. Ten of the 50 pairs hold
// an ink and are skipped. Place 2-4 must give nothing, although 2-3 and 2-5 on either side are
// taken.
TEST(InkVocabulary, SlotsOfTheDualHeadUVPrinterWithoutAnInk) {
  for (std::int64_t road = -1; road <= 3; ++road) {
    for (std::int64_t slot = -1; slot <= 8; ++slot) {
      const bool held = std::any_of(inks().begin(), inks().end(), [&](const Ink& ink) {
        return ink.priced && ink.priced->dualUV.road == road && ink.priced->dualUV.slot == slot;
      });
      if (held) continue;
      EXPECT_EQ(dualUVDefaultInk(road, slot), std::nullopt) << road << " " << slot;
    }
  }
}

TEST(InkVocabulary, EverySlotBelongsToOneInk) {
  // Counts the inks that claim each slot. An index beyond the slot count makes at() throw, so a
  // wrong row fails instead of writing outside the vector.
  std::vector<int> owners(inkSlotCount, 0);
  for (const Ink& ink : inks()) {
    if (!ink.priced) continue;
    for (const std::size_t slot : ink.priced->slots) ++owners.at(slot);
  }
  // Catches both a slot without an ink (0) and one claimed twice (2). Eight inks with one slot and
  // two inks with two make the 12.
  EXPECT_EQ(owners, std::vector<int>(12, 1));
  EXPECT_EQ(inkSlotCount, 12u);
}

}  // namespace
}  // namespace tintwell
