/*
 * Checks the values that a printer snapshot works out from its parts: the edition from cartridges
 * and heads, the cartridges of a family in display order, and those not recognised. It also checks
 * the texts of the enumerations, the activity for each device state, and how alarms go to JSON and
 * back. Two helpers support the list tests: one builds a cartridge, the other turns a list into
 * short texts that show names, places and order at once.
 */
#include "printer/printer_snapshot.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tintwell {
namespace {

// Cartridges are present and have an empty serial unless a case says otherwise.
Cartridge cartridge(int road, int slot, std::string name, InkFamily family, bool exists = true,
                    std::string serial = "") {
  Cartridge c;
  c.road = road;
  c.slot = slot;
  c.name = std::move(name);
  c.family = family;
  c.exists = exists;
  c.serial = std::move(serial);
  return c;
}

// Gives texts such as "Cyan@2-1". The place keeps two cartridges of the same name apart, so a
// wrong order between them is seen.
std::vector<std::string> names(const std::vector<Cartridge>& cartridges) {
  std::vector<std::string> out;
  for (const auto& c : cartridges) out.push_back(c.name + "@" + c.id());
  return out;
}

TEST(PrinterSnapshot, EmptyValue) {
  const PrinterSnapshot snapshot;
  EXPECT_EQ(snapshot.link, LinkPhase::needsAddress);
  EXPECT_EQ(snapshot.status, PrinterActivity::unknown);
  EXPECT_FALSE(snapshot.reachable);
  EXPECT_TRUE(snapshot.cartridges.empty());
  EXPECT_EQ(snapshot.maintenanceObservation, std::nullopt);
  EXPECT_EQ(snapshot.edition(), InkFamily::unknown);
  // Changing one job name in a copy must make the two unequal, which shows that the names take
  // part in the comparison.
  PrinterSnapshot changed = snapshot;
  changed.jobNames["T1"] = "Mug";
  EXPECT_NE(changed, snapshot);
}

TEST(PrinterSnapshot, EnumerationTexts) {
  EXPECT_EQ(rawValue(LinkPhase::notResponding), "notResponding");
  EXPECT_EQ(linkPhaseFromRawValue("pairing"), LinkPhase::pairing);
  // Raw values are matched with their case, and an unknown text gives nothing, not a default
  // phase.
  EXPECT_EQ(linkPhaseFromRawValue("Pairing"), std::nullopt);
  EXPECT_EQ(rawValue(PrinterActivity::wifiSetup), "wifiSetup");
  EXPECT_EQ(printerActivityFromRawValue("processing"), PrinterActivity::processing);
  EXPECT_EQ(rawValue(InkFamily::specialtyUV), "specialtyUV");
  EXPECT_EQ(inkFamilyFromRawValue("dtFabric"), InkFamily::dtFabric);
  EXPECT_EQ(inkFamilyFromRawValue("DT"), std::nullopt);
}

TEST(PrinterSnapshot, DeviceStates) {
  struct Case {
    const char* state;
    PrinterActivity activity;
  };
  // Several states can share an activity, as Idle and Motion do. The last three rows show that the
  // whole text must match: neither "idle" nor "WorkPlaying" is accepted, and an unknown state does
  // not fail but gives unknown.
  const std::vector<Case> cases = {
      {"Initial", PrinterActivity::initializing},  {"Idle", PrinterActivity::idle},
      {"Motion", PrinterActivity::idle},           {"Clean", PrinterActivity::cleaning},
      {"Calibration", PrinterActivity::measuring}, {"WorkReady", PrinterActivity::ready},
      {"WorkPlay", PrinterActivity::processing},   {"KnifeCut", PrinterActivity::processing},
      {"WorkRollPause", PrinterActivity::paused},  {"LowPower", PrinterActivity::sleeping},
      {"Upgrade", PrinterActivity::updating},      {"Network", PrinterActivity::wifiSetup},
      {"Error", PrinterActivity::error},           {"idle", PrinterActivity::unknown},
      {"WorkPlaying", PrinterActivity::unknown},   {"", PrinterActivity::unknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(printerActivityFromDeviceState(c.state), c.activity) << c.state;
}

// The cases fix which sign wins. A present DT cartridge comes first, then two heads or a specialty
// cartridge, then one head or a UV cartridge. With none of these the edition is unknown, and an
// absent cartridge does not count.
TEST(PrinterSnapshot, Edition) {
  struct Case {
    const char* what;
    std::vector<Cartridge> cartridges;
    std::size_t heads;
    InkFamily edition;
  };
  const std::vector<Case> cases = {
      {"no cartridge, two heads", {}, 2, InkFamily::specialtyUV},
      {"no cartridge, one head", {}, 1, InkFamily::uv},
      {"nothing", {}, 0, InkFamily::unknown},
      {"only absent cartridges",
       {cartridge(1, 1, "Cyan", InkFamily::dtFabric, false)},
       0,
       InkFamily::unknown},
      {"a DT cartridge beats two heads",
       {cartridge(1, 1, "Cyan", InkFamily::dtFabric)},
       2,
       InkFamily::dtFabric},
      {"two heads beat UV cartridges",
       {cartridge(1, 1, "Cyan", InkFamily::uv)},
       2,
       InkFamily::specialtyUV},
      {"a specialty cartridge, one head",
       {cartridge(2, 1, "Rigid White", InkFamily::specialtyUV)},
       1,
       InkFamily::specialtyUV},
      {"UV cartridges only", {cartridge(1, 1, "Cyan", InkFamily::uv)}, 0, InkFamily::uv},
      {"one head, unknown cartridge",
       {cartridge(1, 1, "UV Z", InkFamily::unknown)},
       1,
       InkFamily::uv},
      {"unknown cartridge, no head",
       {cartridge(1, 1, "UV Z", InkFamily::unknown)},
       0,
       InkFamily::unknown},
  };
  for (const auto& c : cases) {
    PrinterSnapshot snapshot;
    snapshot.cartridges = c.cartridges;
    // The added heads differ in their number alone, so the cases turn on how many there are.
    for (std::size_t i = 0; i < c.heads; ++i)
      snapshot.heads.push_back({static_cast<int>(i + 1), 30, {}});
    EXPECT_EQ(snapshot.edition(), c.edition) << c.what;
  }
}

TEST(PrinterSnapshot, CartridgesOfAFamilyInDisplayOrder) {
  PrinterSnapshot snapshot;
  snapshot.cartridges = {
      cartridge(1, 1, "Varnish", InkFamily::uv), cartridge(1, 2, "White", InkFamily::uv),
      cartridge(1, 3, "Odd", InkFamily::uv),     cartridge(2, 1, "Cyan", InkFamily::uv),
      cartridge(1, 4, "Another", InkFamily::uv), cartridge(1, 5, "Cyan", InkFamily::dtFabric),
      cartridge(2, 2, "Cyan", InkFamily::uv),
  };
  // The family's display order comes before the place: Cyan in 2-1 precedes White in 1-2. Names
  // outside that order follow at the end, and not by alphabet, since Odd comes before Another.
  EXPECT_EQ(names(snapshot.cartridgesIn(InkFamily::uv)),
            (std::vector<std::string>{"Cyan@2-1", "Cyan@2-2", "White@1-2", "Varnish@1-1", "Odd@1-3",
                                      "Another@1-4"}));
  EXPECT_EQ(names(snapshot.cartridgesIn(InkFamily::dtFabric)),
            (std::vector<std::string>{"Cyan@1-5"}));

  // The serials have eight, seven and eight characters, and the one with seven is left out of the
  // result. The accented letter takes two bytes in UTF-8, so that serial is nine bytes long.
  snapshot.cartridges = {cartridge(2, 1, "UV Z", InkFamily::unknown, true, "ABCDEFGH"),
                         cartridge(1, 2, "UV Q", InkFamily::unknown, true, "ABCDEFG"),
                         cartridge(1, 1, "UV X", InkFamily::unknown, false, "\u00C9BCDEFGH")};
  // UV X was added last but comes first, so the result is sorted by place. It is also marked as
  // absent, which does not keep it out here as it does for the edition.
  EXPECT_EQ(names(snapshot.unrecognizedCartridges()),
            (std::vector<std::string>{"UV X@1-1", "UV Z@2-1"}));
}

TEST(PrinterSnapshot, IdentitiesAndWhiteInk) {
  EXPECT_EQ(cartridge(1, 3, "Cyan", InkFamily::uv).id(), "1-3");
  EXPECT_TRUE(cartridge(1, 1, "White", InkFamily::dtFabric).isWhiteInk());
  // Plain White is judged with the family, whereas Rigid White below counts even when the family
  // is unknown.
  EXPECT_FALSE(cartridge(1, 1, "White", InkFamily::uv).isWhiteInk());
  EXPECT_TRUE(cartridge(1, 1, "Rigid White", InkFamily::unknown).isWhiteInk());
  EXPECT_TRUE(cartridge(1, 1, "Flexible White", InkFamily::specialtyUV).isWhiteInk());
  EXPECT_FALSE(cartridge(1, 1, "rigid white", InkFamily::specialtyUV).isWhiteInk());
  // The id joins code and message, and the empty level leaves no gap or extra separator in it.
  EXPECT_EQ((PrinterAlarm{"5027", "", "Waste ink cartridge full"}).id(),
            "5027|Waste ink cartridge full");
}

TEST(PrinterSnapshot, AlarmJSON) {
  const PrinterAlarm alarm{"5027", "warn", "Waste ink cartridge full"};
  // Compared as text, so the order of the members and the lack of spaces are fixed too.
  EXPECT_EQ(alarm.toJSON().jsonText(),
            R"({"code":"5027","level":"warn","message":"Waste ink cartridge full"})");
  EXPECT_EQ(PrinterAlarm::fromJSON(JSONValue::parse(alarm.toJSON().jsonText())), alarm);
  // The message is required, even though an empty text would be accepted for the level.
  EXPECT_THROW(PrinterAlarm::fromJSON(JSONValue::parse(R"({"code": "1", "level": ""})")),
               JSONDecodingError);
  // A code given as a number is refused and not turned into text.
  EXPECT_THROW(
      PrinterAlarm::fromJSON(JSONValue::parse(R"({"code": 1, "level": "", "message": ""})")),
      JSONDecodingError);
}

}  // namespace
}  // namespace tintwell
