/*
 * Checks the functions that turn a printer snapshot, stored change records and remaining-ink
 * estimates into gallery blocks, card texts, tints and reset targets, all without creating a
 * widget. The tests climb in layers: first the lookups that pick a change record, then the rules
 * for which blocks and cards show, then the wording of single cards. The last test runs the whole
 * gallery and confirms that estimates and records land on the right card. A shared history of six
 * records feeds the lookup tests and that final one, so editing it shifts expectations in several
 * places.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dashboard_fixtures.hpp"
#include "printer/snapshot_display.hpp"
#include "support/local_settings.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/tanks/tank_gallery_descriptions.hpp"

namespace tintwell::views::tanks {
namespace {

using test::cartridge;
using test::change;
using test::fluid;
using Kind = CartridgeChangeKind;

// Expected texts contain non-ASCII characters such as the em dash and the minus sign, so literals
// are decoded explicitly as UTF-8.
QString q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Adds whole 24-hour steps, not calendar days.
Instant daysAfterFixture(int days) {
  return test::fixtureInstant + std::chrono::hours(24 * days);
}

// Newest first, as the model keeps them.
std::vector<CartridgeChangeRecord> history() {
  // The ids run against the list order, r6 first, so an expected id shows at once whether the
  // newest match won. r4 and r2 deliberately share a serial while carrying different keys and
  // being two days apart.
  return {
      change("r6", daysAfterFixture(6), Kind::moist, "moist-1", "O1A000MF0009"),
      change("r5", daysAfterFixture(5), Kind::waste, "waste", "installed-101010"),
      change("r4", daysAfterFixture(4), Kind::ink, "UM", "O1A000UC0001"),  // a serial, any kind
      change("r3", daysAfterFixture(3), Kind::moist, "moist-2", "old-tank"),
      change("r2", daysAfterFixture(2), Kind::ink, "UC", "O1A000UC0001"),
      change("r1", daysAfterFixture(1), Kind::ink, "UY", "O1A000UY7777"),
  };
}

// Turns a null lookup result into a comparable word, so a miss fails as a readable string mismatch
// rather than a null dereference.
std::string idOf(const CartridgeChangeRecord* record) {
  return record ? record->id : "none";
}

// Covers both stages of the cartridge lookup: the trimmed serial first, then the colour key cut
// out of it. In "O1A000UY0003" the first six characters are skipped and "UY" is left, which finds
// r1 although no record has that full serial. "O1A000UM" is exactly eight characters, the shortest
// serial that still yields a key.
TEST(TankGallery, LastChangeOfACartridge) {
  const auto changes = history();
  struct Case {
    const char* serial;
    const char* expected;
  };
  const Case cases[] = {
      // The newest record with that serial, whatever its kind.
      {"O1A000UC0001", "r4"},
      {"  O1A000UC0001\n", "r4"},
      // No serial match: the 7th and 8th characters as the colour key.
      {"O1A000UY0003", "r1"},
      {"O1A000UM", "r4"},
      {"O1A000UK0004", "none"},
      // Seven characters or fewer never reach the colour key.
      {"O1A000U", "none"},
      {"", "none"},
      {"   ", "none"},
  };
  for (const Case& c : cases) {
    // The name stays "Cyan" for all serials, so a result such as r1 for a UY serial can only come
    // from the serial, not from the name.
    const auto ink = cartridge(1, 1, "Cyan", InkFamily::uv, c.serial, 50);
    EXPECT_EQ(idOf(lastChangeFor(ink, changes)), c.expected) << '"' << c.serial << '"';
  }
  // An empty serial never matches a record without one.
  std::vector<CartridgeChangeRecord> blank = {
      change("b", test::fixtureInstant, Kind::ink, "UC", "")};
  // The single space trims to nothing and so would equal the record's empty serial if the two were
  // compared. The record's UC key must not match either, because an empty serial has no seventh
  // and eighth characters.
  EXPECT_EQ(idOf(lastChangeFor(cartridge(1, 1, "Cyan", InkFamily::uv, " ", 50), blank)), "none");
}

// Fluid tanks are matched by serial first and then by the key "moist-" plus the tank number, so
// tank 2 falls back to "moist-2" and r3. Waste needs no serial: the newest waste record is enough.
TEST(TankGallery, LastChangeOfFluidAndWasteTanks) {
  const auto changes = history();
  EXPECT_EQ(idOf(lastFluidChange(2, "", changes)), "r3");
  EXPECT_EQ(idOf(lastFluidChange(2, "unknown serial", changes)), "r3");
  // The serial outranks the tank number: r6 is filed under "moist-1", yet asking for tank 2 with
  // its serial returns it. The surrounding spaces are ignored.
  EXPECT_EQ(idOf(lastFluidChange(2, " O1A000MF0009 ", changes)), "r6");
  EXPECT_EQ(idOf(lastFluidChange(3, "", changes)), "none");
  EXPECT_EQ(idOf(lastWasteChange(changes)), "r5");
  EXPECT_EQ(idOf(lastWasteChange({})), "none");
}

// The waste card shows as soon as the printer says anything about a waste tank, even that it is
// absent, or when a waste record exists. The maintenance block shows for that card or for any
// fluid tank, so the last row has the block without the waste card.
TEST(TankGallery, WhenTheMaintenanceBlockAndWasteCardShow) {
  const std::vector<CartridgeChangeRecord> wasteRecord = {
      change("w", test::fixtureInstant, Kind::waste, "waste", "installed-1")};
  const std::vector<CartridgeChangeRecord> inkRecord = {
      change("i", test::fixtureInstant, Kind::ink, "UC", "s")};
  struct Case {
    // Three states matter here: nullopt means the printer did not report on the tank, which
    // differs from a reported false.
    std::optional<bool> wastePresent;
    bool fluids;
    // Points at one of the two vectors above, which therefore have to live as long as the table.
    const std::vector<CartridgeChangeRecord>* changes;
    bool wasteCard;
    bool maintenance;
  };
  const Case cases[] = {
      {std::nullopt, false, &inkRecord, false, false},
      {std::nullopt, false, &wasteRecord, true, true},
      {true, false, &inkRecord, true, true},
      {false, false, &inkRecord, true, true},
      {std::nullopt, true, &inkRecord, false, true},
  };
  for (const Case& c : cases) {
    PrinterSnapshot s;
    s.wasteTankPresent = c.wastePresent;
    if (c.fluids) s.fluids = {fluid(1, 50)};
    EXPECT_EQ(showsWasteTankCard(s, *c.changes), c.wasteCard);
    EXPECT_EQ(hasMaintenanceTanks(s, *c.changes), c.maintenance);
  }
}

// Keeps the cards in display order, so comparing the result checks order as well as membership.
std::vector<std::string> cardIds(const GalleryBlock& block) {
  std::vector<std::string> out;
  for (const auto& card : block.cards) out.push_back(card.id);
  return out;
}

// Walks one full gallery: block order, titles, icons, card ids, column spans and artwork names.
// Two further snapshots then cover a printer with fluid tanks alone and one with nothing to show.
TEST(TankGallery, BlocksCardsAndSpans) {
  const std::map<InkCostKey, TankRemainingEstimate> noEstimates;
  const std::map<int, TankRemainingEstimate> noTankEstimates;
  PrinterSnapshot s = test::dualUVSnapshot();
  // These two differ in serial length alone, seven characters against eight, which pins the limit
  // at which an unknown cartridge gets a card. Card ids join the first two numbers, so the one
  // that stays is "2-7".
  s.cartridges.push_back(cartridge(2, 6, "Mystery", InkFamily::unknown, "1234567", 50));
  s.cartridges.push_back(cartridge(2, 7, "Mystery", InkFamily::unknown, "12345678", 50));
  const std::vector<CartridgeChangeRecord> none;
  const auto gallery =
      describeTankGallery({s, none, std::nullopt, noEstimates, noTankEstimates, false, true, true});
  ASSERT_FALSE(gallery.empty);
  std::vector<std::string> blocks;
  for (const auto& block : gallery.blocks) blocks.push_back(block.id);
  // The order is part of the contract, since the checks below address blocks by position: 2 is the
  // unknown inks and 3 the maintenance tanks.
  EXPECT_EQ(blocks, (std::vector<std::string>{"uv", "specialty", "other", "maintenance"}));
  EXPECT_EQ(gallery.blocks[0].title, q("UV Ink"));
  EXPECT_EQ(gallery.blocks[0].icon, q("drop.fill"));
  EXPECT_EQ(gallery.blocks[2].title, q("Other ink"));
  EXPECT_EQ(gallery.blocks[3].title, q("Maintenance Tanks"));
  EXPECT_EQ(gallery.blocks[3].icon, q("wrench.and.screwdriver"));
  // The 7-character unknown serial is not shown at all.
  EXPECT_EQ(cardIds(gallery.blocks[2]), (std::vector<std::string>{"2-7"}));
  EXPECT_EQ(gallery.blocks[2].cards[0].badge, q("INK"));
  EXPECT_EQ(cardIds(gallery.blocks[3]), (std::vector<std::string>{"fluid-1", "fluid-2", "waste"}));

  // Columns taken by each specialty card. The four spans add up to six columns, and the ids skip
  // "2-4", so position 3 in the list is the card "2-5".
  std::vector<int> spans;
  for (const auto& card : gallery.blocks[1].cards) spans.push_back(card.columnSpan);
  EXPECT_EQ(cardIds(gallery.blocks[1]), (std::vector<std::string>{"2-1", "2-2", "2-3", "2-5"}));
  EXPECT_EQ(spans, (std::vector<int>{1, 1, 2, 2}));
  EXPECT_TRUE(gallery.blocks[1].cards[3].large);
  // A large cartridge is announced as such to assistive technology; the ordinary one below gets
  // its plain name.
  EXPECT_EQ(gallery.blocks[1].cards[3].artworkAccessibleName, q("UV Rigid White, large cartridge"));
  EXPECT_EQ(gallery.blocks[0].cards[0].artworkAccessibleName, q("UV Cyan"));

  // Only fluid tanks: the maintenance block, no ink block.
  PrinterSnapshot tanks;
  // No waste report and no waste record are given, so the block must hold the fluid card alone.
  tanks.fluids = {fluid(1, 50)};
  const auto onlyTanks = describeTankGallery(
      {tanks, none, std::nullopt, noEstimates, noTankEstimates, false, true, true});
  // Stops the test here on a wrong count, because the next lines index the first block.
  ASSERT_EQ(onlyTanks.blocks.size(), 1U);
  EXPECT_EQ(onlyTanks.blocks[0].id, "maintenance");
  EXPECT_EQ(cardIds(onlyTanks.blocks[0]), (std::vector<std::string>{"fluid-1"}));

  EXPECT_TRUE(describeTankGallery({test::emptySnapshot(), none, std::nullopt, noEstimates,
                                   noTankEstimates, true, true, true})
                  .empty);
}

// Either number may be missing. A missing size still prints as a dash in the "of" form, but when
// both are missing the line collapses to a single dash without "of" or "ml". The expected texts
// also fix the number format: 125 is written "125.0" while 40 stays "40".
TEST(TankCards, MillilitreLines) {
  const QString r = q("Reported: ");
  EXPECT_EQ(millilitreLine(r, 82.5, 125), q("Reported: 82.5 of 125.0 ml"));
  EXPECT_EQ(millilitreLine(r, 40, std::nullopt), q("Reported: 40 of — ml"));
  EXPECT_EQ(millilitreLine(r, std::nullopt, 125), q("Reported: — of 125.0 ml"));
  EXPECT_EQ(millilitreLine(r, std::nullopt, std::nullopt), q("Reported: —"));
}

// Follows one cartridge through all its lines, then one that is not present, then the naming of
// duplicate colours. The reported line comes from the printer's numbers and the calculated line
// from the estimate, so the two may disagree on the same card.
TEST(TankCards, CartridgeLines) {
  const std::vector<CartridgeChangeRecord> none;
  // The serial is padded with spaces to show that the card trims it. The printer's 8.75 ml must
  // round to "8.8", and the low 7% brings the warning tint.
  const auto low = cartridge(1, 3, "Yellow", InkFamily::uv, " O1A000UY0003 ", 7, 8.75, 125);
  TankRemainingEstimate estimate;
  // Rounds to 60.0 and is then written as "60", so a tiny remainder does not leave a stray
  // decimal.
  estimate.remainMl = 60.04;
  estimate.fullMl = 125;
  const auto card = describeCartridgeCard(low, {low}, nullptr, std::nullopt, estimate, false, true);
  EXPECT_EQ(card.name.text, q("Yellow"));
  EXPECT_EQ(card.name.accessibleName, q("Color Yellow"));
  EXPECT_EQ(card.percent->text, q("7%"));
  EXPECT_EQ(card.percent->tint, (Tint{ColorRole::warning, 1}));
  EXPECT_EQ(card.percent->accessibleName, q("Reported percent 7%"));
  EXPECT_EQ(card.reported->text, q("Reported: 8.8 of 125.0 ml"));
  EXPECT_EQ(card.reported->accessibleName, card.reported->text);
  EXPECT_EQ(card.calculated->text, q("Calculated: 60 of 125.0 ml"));
  EXPECT_EQ(card.calculated->toolTip,
            q("Calculated ml = start volume − Jobs print/clean since install or refill "
              "(UV/specialty). Resets when replaced."));
  EXPECT_EQ(card.serial->text, q("O1A000UY0003"));
  EXPECT_EQ(card.serial->toolTip, q("Cartridge serial O1A000UY0003"));
  EXPECT_EQ(card.serial->accessibleName, q("Serial number O1A000UY0003"));
  EXPECT_EQ(card.badge, q("UV"));

  // Not present: no percentage and no reported millilitres, even when the printer sent them.
  auto missing = cartridge(1, 1, "Cyan", InkFamily::uv, "   ", 50, 60, 125, false);
  const auto absent =
      describeCartridgeCard(missing, {missing}, nullptr, std::nullopt, std::nullopt, false, true);
  EXPECT_EQ(absent.percent->text, q("—"));
  EXPECT_EQ(absent.percent->tint, (Tint{ColorRole::primaryText, 1}));
  EXPECT_EQ(absent.reported->text, q("Reported: —"));
  EXPECT_EQ(absent.calculated->text, q("Calculated: —"));
  EXPECT_EQ(absent.serial->text, q("—"));
  EXPECT_EQ(absent.serial->toolTip, q("No serial number"));
  EXPECT_EQ(absent.serial->accessibleName, q("No serial number"));

  // Two whites in one group are told apart by slot; a single one is not.
  const auto w5 = cartridge(1, 5, "White", InkFamily::dtFabric, "a", 50);
  // The number added to a repeated name is the slot, not a running count: the second white here
  // sits in slot 6 and becomes "White 6", not "White 2". The whole group is passed in because the
  // cartridge alone cannot tell whether its name is repeated.
  const auto w6 = cartridge(1, 6, "White", InkFamily::dtFabric, "b", 50);
  const auto cyan = cartridge(1, 1, "Cyan", InkFamily::dtFabric, "c", 50);
  EXPECT_EQ(
      describeCartridgeCard(w6, {cyan, w5, w6}, nullptr, std::nullopt, std::nullopt, false, true)
          .name.text,
      q("White 6"));
  EXPECT_EQ(describeCartridgeCard(w5, {cyan, w5}, nullptr, std::nullopt, std::nullopt, false, true)
                .name.text,
            q("White"));
  EXPECT_EQ(describeCartridgeCard(w5, {w5}, nullptr, std::nullopt, std::nullopt, false, true).badge,
            q("DT"));
}

// Fluid cards are numbered by tank and follow their own rule for absent tanks, described below;
// cartridges hide the percentage too.
TEST(TankCards, FluidTankLines) {
  const auto tank = fluid(2, 40, false, "", 50, 125);
  const auto card = describeFluidTankCard(tank, nullptr, std::nullopt, std::nullopt, true, true);
  EXPECT_EQ(card.artworkName, q("Moisturizing Fluid 2"));
  EXPECT_EQ(card.badge, q("MF"));
  EXPECT_FALSE(card.large);
  EXPECT_EQ(card.name.text, q("Moisturizing Fluid 2"));
  // The percentage shows even for a tank reported as not installed; the millilitres do not.
  EXPECT_EQ(card.percent->text, q("40%"));
  EXPECT_EQ(card.reported->text, q("Reported: —"));
  // An installed tank without a size keeps its amount and shows the dash in place of the total.
  EXPECT_EQ(describeFluidTankCard(fluid(1, 40, true, "", 40), nullptr, std::nullopt, std::nullopt,
                                  true, true)
                .reported->text,
            q("Reported: 40 of — ml"));
  // Never in the warning colour.
  EXPECT_EQ(card.percent->tint, (Tint{ColorRole::primaryText, 1}));
}

// The date comes from the change record if there is one, else from the setup date, else it is a
// dash. Both sources are passed in the first call to show that the record wins.
TEST(TankCards, InstallDateFromTheChangeOrTheSetupDate) {
  const auto record = change("r", test::fixtureInstant, Kind::ink, "UC", "s");
  // Thirty days before 5 March 2026 is 3 February, since that February has 28 days.
  const Instant setup = test::fixtureInstant - std::chrono::hours(24 * 30);
  // The tooltip includes the local time of day, so its expected text depends on the zone the test
  // runs in. The two texts are four and a half hours apart but fall on the same date, so the
  // visible line needs no such choice.
  const bool berlin = tintwell::test::inZone("Europe/Berlin");

  const auto fromChange = installDateLine(&record, setup);
  EXPECT_EQ(fromChange.text, q("Date Installed: 5 Mar 2026"));
  EXPECT_EQ(fromChange.toolTip, berlin ? q("Last replaced 5 Mar 2026 at 14:07:09")
                                       : q("Last replaced 5 Mar 2026 at 18:37:09"));
  EXPECT_EQ(fromChange.accessibleName, q("Date installed 5 Mar 2026"));
  EXPECT_EQ(fromChange.tint, (Tint{ColorRole::primaryText, 0.85}));

  const auto fromSetup = installDateLine(nullptr, setup);
  EXPECT_EQ(fromSetup.text, q("Date Installed: 3 Feb 2026"));
  // Only the fixed beginning is compared, because the time that follows varies with the zone.
  EXPECT_TRUE(fromSetup.toolTip.startsWith(q("Installed since setup 3 Feb 2026 at ")));

  const auto neither = installDateLine(nullptr, std::nullopt);
  EXPECT_EQ(neither.text, q("Date Installed: —"));
  // The spoken text says "unavailable", where the visible one has just a dash.
  EXPECT_EQ(neither.accessibleName, q("Date installed unavailable"));
  EXPECT_EQ(neither.tint, (Tint{ColorRole::secondaryText, 1}));

  // The record passed here is an ink change, and its date is used all the same: choosing a waste
  // record is left to the caller, as lastWasteChange does.
  const auto waste = describeWasteTankCard(&record, std::nullopt);
  EXPECT_EQ(waste.name.text, q("Waste Tank"));
  EXPECT_EQ(waste.badge, q("WT"));
  EXPECT_EQ(waste.installed.text, q("Date Installed: 5 Mar 2026"));
  EXPECT_FALSE(waste.percent || waste.reported || waste.calculated || waste.serial || waste.reset);
}

// A reset target appears when resets are allowed, an action is supplied and, for cartridges, an
// ink key can be found. Each of the last two rows switches off one of the two flags and expects no
// offer on any card.
TEST(TankCards, ResetOfferedOnlyWhenAllowedWithAnActionAndForInkAKey) {
  const auto cyan = cartridge(1, 1, "Cyan", InkFamily::uv, "", 50);
  // Neither the name nor the serial names an ink.
  const auto unknown = cartridge(1, 1, "Mystery", InkFamily::unknown, "12345678", 50);
  // The name does not, but the serial's type code does.
  const auto bySerial = cartridge(1, 1, "", InkFamily::unknown, "O1A000UD0001", 50);
  const auto tank = fluid(2, 40, true, "", 50, 125);
  struct Case {
    bool allowed;
    bool action;
    std::optional<ResetTarget> cyan;
    std::optional<ResetTarget> unknown;
    std::optional<ResetTarget> bySerial;
    std::optional<ResetTarget> tank;
  };
  // Cartridge targets carry an ink key and tank number 0; fluid targets carry no key but the tank
  // number and, if known, its size as the starting volume.
  const ResetTarget cyanReset{InkCostKey::uvC, 0, std::nullopt};
  // Comes from the letters "UD" at the seventh and eighth place of the serial, as the name is
  // empty and the family unknown.
  const ResetTarget rigidReset{InkCostKey::uvRW, 0, std::nullopt};
  const ResetTarget tankReset{std::nullopt, 2, 125.0};
  const Case cases[] = {
      {true, true, cyanReset, std::nullopt, rigidReset, tankReset},
      {false, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Defined inside the loop because it reads the flags of the current row through the captured
    // c.
    const auto reset = [&](const Cartridge& ink) {
      return describeCartridgeCard(ink, {ink}, nullptr, std::nullopt, std::nullopt, c.allowed,
                                   c.action)
          .reset;
    };
    EXPECT_EQ(reset(cyan), c.cyan);
    EXPECT_EQ(reset(unknown), c.unknown);
    EXPECT_EQ(reset(bySerial), c.bySerial);
    EXPECT_EQ(
        describeFluidTankCard(tank, nullptr, std::nullopt, std::nullopt, c.allowed, c.action).reset,
        c.tank);
  }
  // A tank that reports no size resets without a starting volume.
  EXPECT_EQ(
      describeFluidTankCard(fluid(1, 40), nullptr, std::nullopt, std::nullopt, true, true).reset,
      (ResetTarget{std::nullopt, 1, std::nullopt}));
}

// Gives an estimate to one ink and one tank only, so an estimate handed to the wrong card shows up
// as a number where a dash is expected.
TEST(TankGallery, EstimatesAndChangesReachTheirCards) {
  PrinterSnapshot s = test::uvSnapshot();
  // Tank 1 has a serial that occurs in the history and tank 2 has none, which sends them down the
  // two different lookup paths.
  s.fluids = {fluid(1, 71, true, "O1A000MF0009", 88.8, 125), fluid(2, 50, true, "", 60, 125)};
  TankRemainingEstimate cyanEstimate;
  cyanEstimate.remainMl = 100;
  cyanEstimate.fullMl = 125;
  TankRemainingEstimate tankEstimate;
  tankEstimate.remainMl = 30;
  tankEstimate.fullMl = 125;
  const std::map<InkCostKey, TankRemainingEstimate> byKey = {{InkCostKey::uvC, cyanEstimate}};
  // The key is the tank's own number, not its place in the list: the estimate for 2 appears on
  // tanks[1].
  const std::map<int, TankRemainingEstimate> byIndex = {{2, tankEstimate}};
  const auto changes = history();
  const auto gallery =
      describeTankGallery({s, changes, std::nullopt, byKey, byIndex, true, true, true});
  ASSERT_EQ(gallery.blocks.size(), 2U);
  const auto& inks = gallery.blocks[0].cards;
  EXPECT_EQ(inks[0].calculated->text, q("Calculated: 100.0 of 125.0 ml"));
  EXPECT_EQ(inks[1].calculated->text, q("Calculated: —"));
  const auto& tanks = gallery.blocks[1].cards;
  EXPECT_EQ(tanks[0].calculated->text, q("Calculated: —"));
  EXPECT_EQ(tanks[1].calculated->text, q("Calculated: 30 of 125.0 ml"));
  // Cyan's serial matches r4 and r2: the newer wins. Tank 1 by serial (r6), tank 2 by its key.
  const auto dayOf = [](int days) {
    // Builds the expected text with the same day formatter the views use, so the comparison does
    // not depend on the local zone or date style.
    return q("Date Installed: ") + fromUtf8(dayFormatter().string(daysAfterFixture(days)));
  };
  EXPECT_EQ(inks[0].installed.text, dayOf(4));
  EXPECT_EQ(tanks[0].installed.text, dayOf(6));
  EXPECT_EQ(tanks[1].installed.text, dayOf(3));
  EXPECT_EQ(tanks[2].id, "waste");
  EXPECT_EQ(tanks[2].installed.text, dayOf(5));
}

}  // namespace
}  // namespace tintwell::views::tanks
