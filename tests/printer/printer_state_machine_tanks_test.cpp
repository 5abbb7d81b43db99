// Ink cartridges, their names and percentages, moisturizing-fluid tanks and print heads.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "printer/printer_state_machine.hpp"
#include "state_machine_test_support.hpp"

namespace tintwell {
namespace {

using test_support::at;
using test_support::json;
using test_support::loggedInMachine;

// The result points into the snapshot's own vector, so look a cartridge up again after the machine
// has applied another message. It is null when no cartridge has that path and slot; callers that
// dereference it straight away count on the slot being there.
const Cartridge* findCartridge(const PrinterSnapshot& s, std::int64_t road, std::int64_t slot) {
  for (const Cartridge& c : s.cartridges) {
    if (c.road == road && c.slot == slot) return &c;
  }
  return nullptr;
}

// The comma goes in front of each element after the first, so 3 gives [{},{},{}] and 0 gives a
// valid empty list.
std::string emptyElements(int n) {
  std::string list = "[";
  for (int i = 0; i < n; ++i) list += i == 0 ? "{}" : ",{}";
  return list + "]";
}

// Both keys are present even when a count is 0: inkTanks(6, 0) still carries an empty "inkRoad2"
// list, which is not the same message as one without that key.
std::string inkTanks(int road1, int road2) {
  return R"({"inkRoad1":)" + emptyElements(road1) + R"(,"inkRoad2":)" + emptyElements(road2) + "}";
}

// Holds just the two fields that naming decides, with a defaulted comparison so that whole vectors
// can be checked in one expectation.
struct NameAndFamily {
  std::string name;
  InkFamily family;
  friend bool operator==(const NameAndFamily&, const NameAndFamily&) = default;
};

// Keeps the snapshot's order, so comparing the result also checks the order of the cartridges.
std::vector<NameAndFamily> namesOf(const PrinterSnapshot& s) {
  std::vector<NameAndFamily> names;
  for (const Cartridge& c : s.cartridges) names.push_back({c.name, c.family});
  return names;
}

// The elements are empty objects with neither serial nor name, so the two list lengths are the
// only thing the names can come from.
TEST(PrinterStateMachineCartridges, TwoPathsOfSixUnnamedTakeTheDualUVLayout) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(json(inkTanks(6, 6)), true, at(1));
  // Path 1 fills the first six rows and path 2 the last six. Slots 4 and 6 of path 2 have no ink
  // in the layout, so they fall back to the numbered name and the unknown family.
  const std::vector<NameAndFamily> expected{
      {"Cyan", InkFamily::uv},
      {"Magenta", InkFamily::uv},
      {"Yellow", InkFamily::uv},
      {"Black", InkFamily::uv},
      {"Varnish", InkFamily::uv},
      {"White", InkFamily::uv},
      {"Fluorescent Yellow", InkFamily::specialtyUV},
      {"Fluorescent Red", InkFamily::specialtyUV},
      {"Flexible White", InkFamily::specialtyUV},
      {"Ink path 2 slot 4", InkFamily::unknown},
      {"Rigid White", InkFamily::specialtyUV},
      {"Ink path 2 slot 6", InkFamily::unknown},
  };
  EXPECT_EQ(namesOf(machine.snapshot()), expected);
  // The layout supplies names and families only. An empty element still counts as a present
  // cartridge, with an empty serial and no percentage.
  for (const Cartridge& c : machine.snapshot().cartridges) {
    EXPECT_TRUE(c.exists);
    EXPECT_FALSE(c.isLow);
    EXPECT_EQ(c.serial, "");
    EXPECT_EQ(c.percent, std::nullopt);
  }
}

TEST(PrinterStateMachineCartridges, OtherListLengthsKeepTheDefaultNames) {
  // Each pair misses six plus six in its own way: one list too short, one too long, one empty.
  for (const auto& [road1, road2] : {std::pair{5, 6}, std::pair{6, 7}, std::pair{6, 0}}) {
    SCOPED_TRACE(testing::Message() << road1 << "+" << road2);
    PrinterStateMachine machine = loggedInMachine();
    machine.applyInkTanks(json(inkTanks(road1, road2)), true, at(1));
    ASSERT_EQ(machine.snapshot().cartridges.size(), static_cast<std::size_t>(road1 + road2));
    for (const Cartridge& c : machine.snapshot().cartridges) {
      EXPECT_EQ(c.name, "Ink path " + std::to_string(c.road) + " slot " + std::to_string(c.slot));
      EXPECT_EQ(c.family, InkFamily::unknown);
    }
  }
}

TEST(PrinterStateMachineCartridges, ADTCartridgeSeenBeforeOrNowRulesOutTheDualUVLayout) {
  // Seen now, in the same message.
  PrinterStateMachine machine = loggedInMachine();
  std::string value = inkTanks(6, 6);
  // The first "{}" in the text is slot 1 of path 1, so only that cartridge gets a serial. Its
  // seventh and eighth characters, DW, mark it as a DT ink.
  value.replace(value.find("{}"), 2, R"({"serial":"ABCDEFDW01"})");
  machine.applyInkTanks(json(value), true, at(1));
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 1)->name, "White");
  // Slot 2 has no serial and would be Magenta under the layout. One DT cartridge therefore rules
  // the layout out for the whole message, not just for its own slot.
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 2)->name, "Ink path 1 slot 2");

  // Seen in an earlier message: the store held a DT cartridge before this replacing poll.
  machine.applyInkTanks(json(inkTanks(6, 6)), true, at(2));
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 2)->name, "Ink path 1 slot 2");
  // The replacing poll dropped the serial, so "White" is gone too. That name came from the serial
  // and was not a reported one, which would have survived.
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 1)->name, "Ink path 1 slot 1");

  // With the DT cartridge gone from the store, the next poll takes the layout.
  machine.applyInkTanks(json(inkTanks(6, 6)), true, at(3));
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 2)->name, "Magenta");
}

// The seventh and eighth characters form the ink code and whatever follows is ignored, so
// "ABCDEFUK123" reads as UK. With fewer than eight characters there is no code, and the name is
// built from the path and slot passed in.
TEST(PrinterStateMachineCartridges, InkIdentityFromSerial) {
  struct Case {
    const char* serial;
    InkIdentity identity;
  };
  // An unlisted second letter keeps its family and shows the letter ("UV Z", "DT Q"), while an
  // unlisted first letter gives "Code XQ"; lower case is not matched. The accented serial is split
  // into two literals because B to F are hex digits that the \xA9 escape would otherwise swallow.
  // Counted in bytes, its code would read FU instead of UC.
  const Case cases[] = {
      {"ABCDEFUK123", {InkFamily::uv, "Black"}},
      {"ABCDEFUH", {InkFamily::specialtyUV, "Fluorescent Yellow"}},
      {"ABCDEFUD", {InkFamily::specialtyUV, "Rigid White"}},
      {"ABCDEFUZ", {InkFamily::specialtyUV, "UV Z"}},
      {"ABCDEFDW", {InkFamily::dtFabric, "White"}},
      {"ABCDEFDS", {InkFamily::dtFabric, "White"}},
      {"ABCDEFDQ", {InkFamily::dtFabric, "DT Q"}},
      {"ABCDEFXQ", {InkFamily::unknown, "Code XQ"}},
      {"ABCDEFuk", {InkFamily::unknown, "Code uk"}},
      {"ABCDEFU", {InkFamily::unknown, "Ink path 2 slot 4"}},
      {"", {InkFamily::unknown, "Ink path 2 slot 4"}},
      // Characters, not bytes: an accented letter counts once.
      {"\xC3\xA9"
       "BCDEFUC",
       {InkFamily::uv, "Cyan"}},
      {"ABCDEFU\xC3\xA9", {InkFamily::specialtyUV, "UV \xC3\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(inkIdentity(c.serial, 2, 4), c.identity);
  }
}

// A serial of seven characters is too short to name the ink, yet the snapshot still shows it as
// received. An empty serial behaves like a missing one.
TEST(PrinterStateMachineCartridges, SerialNamesTheCartridge) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(
      json(R"({"inkRoad1":[{"serial":"ABCDEFUK123"},{"serial":"ABCDEFU"},{"serial":""}]})"), true,
      at(1));
  const std::vector<NameAndFamily> expected{{"Black", InkFamily::uv},
                                            {"Ink path 1 slot 2", InkFamily::unknown},
                                            {"Ink path 1 slot 3", InkFamily::unknown}};
  EXPECT_EQ(namesOf(machine.snapshot()), expected);
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 1)->serial, "ABCDEFUK123");
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 2)->serial, "ABCDEFU");
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 3)->serial, "");
}

TEST(PrinterStateMachineCartridges, CanonicalInkName) {
  struct Case {
    const char* reported;
    const char* name;
  };
  // Outer spaces are trimmed, and short codes match in either case, with or without a "UV-" or
  // "UV_" prefix. The prefix comes off "UV Cyan" but stays on "uv mystery", and text that is not
  // recognised keeps its spelling and case, as "cyan" does.
  const Case cases[] = {
      {" uv_fw ", "Flexible White"},
      {"UV-RW", "Rigid White"},
      {"rw", "Rigid White"},
      {"uv-fr", "Fluorescent Red"},
      {"FY", "Fluorescent Yellow"},
      {"c", "Cyan"},
      {"UV_M", "Magenta"},
      {"y", "Yellow"},
      {"UV-K", "Black"},
      {"w", "White"},
      {"UV-V", "Varnish"},
      {"UV Cyan", "Cyan"},
      {"DT-White", "White"},
      {" Cyan ink ", "Cyan ink"},
      {"Mystery", "Mystery"},
      {"uv mystery", "uv mystery"},
      {"cyan", "cyan"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    EXPECT_EQ(canonicalInkName(c.reported), c.name);
  }
}

// A name sent by the printer ranks above one derived from the serial and is carried across
// replacing polls. Serial and family are not carried over.
TEST(PrinterStateMachineCartridges, AReportedNameOutlivesSerialsAndReplacingPolls) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(json(R"({"inkRoad1":[{"name":" uv_fw "}]})"), true, at(1));
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 1)->name, "Flexible White");

  // A serial that would say Black sets the family but not the name.
  machine.applyInkTanks(json(R"({"inkRoad1":[{"serial":"ABCDEFUK"}]})"), true, at(2));
  const Cartridge* c = findCartridge(machine.snapshot(), 1, 1);
  EXPECT_EQ(c->name, "Flexible White");
  EXPECT_EQ(c->family, InkFamily::uv);
  EXPECT_EQ(c->serial, "ABCDEFUK");

  machine.applyInkTanks(json(R"({"inkRoad1":[{}]})"), true, at(3));
  // The pointer is fetched again because the poll has rebuilt the cartridges since the last
  // lookup.
  c = findCartridge(machine.snapshot(), 1, 1);
  EXPECT_EQ(c->name, "Flexible White");
  // The replacing poll emptied everything else.
  EXPECT_EQ(c->serial, "");
  EXPECT_EQ(c->family, InkFamily::unknown);
  // Store keys are path and slot joined by an underscore. The reported name is stored in its
  // canonical form, not as the " uv_fw " that was sent.
  EXPECT_EQ(machine.cartridgeStore().at("1_1").reportedName, "Flexible White");

  // A new reported name replaces the old one.
  machine.applyInkTanks(json(R"({"inkRoad1":[{"name":"UV-C"}]})"), false, at(4));
  EXPECT_EQ(findCartridge(machine.snapshot(), 1, 1)->name, "Cyan");
}

// The percentage is the remaining share of the full amount, rounded to one decimal and capped at
// 100. It needs a remaining amount that is not negative and a full amount above zero; otherwise it
// is left unset, not shown as 0.
TEST(PrinterStateMachineCartridges, Percentage) {
  struct Case {
    const char* amounts;
    std::optional<double> percent;
    std::optional<double> remainMl;
  };
  // 130 of 125 would be 104 and is capped, and 0.04 of 125 is 0.032, which rounds to 0.0. A
  // negative or textual remaining amount is dropped altogether, while a bad full amount costs only
  // the percentage. In the last row the division overflows to infinity and the cap still gives
  // 100.
  const Case cases[] = {
      {R"("remain_ml":62.5,"full_ml":125)", 50.0, 62.5},
      {R"("remain_ml":130,"full_ml":125)", 100.0, 130.0},
      {R"("remain_ml":0.04,"full_ml":125)", 0.0, 0.04},
      {R"("remain_ml":1,"full_ml":3)", 33.3, 1.0},
      {R"("remain_ml":10,"full_ml":0)", std::nullopt, 10.0},
      {R"("remain_ml":-1,"full_ml":125)", std::nullopt, std::nullopt},
      {R"("remain_ml":10,"full_ml":-125)", std::nullopt, 10.0},
      {R"("remain_ml":10)", std::nullopt, 10.0},
      {R"("remain_ml":"10","full_ml":125)", std::nullopt, std::nullopt},
      {R"("remain_ml":1e308,"full_ml":1e-308)", 100.0, 1e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amounts);
    // A new machine for each case keeps the amounts of the previous case from merging into this
    // one.
    PrinterStateMachine machine = loggedInMachine();
    machine.applyInkTanks(json(std::string(R"({"inkRoad1":[{)") + c.amounts + "}]}"), true, at(1));
    const Cartridge* cartridge = findCartridge(machine.snapshot(), 1, 1);
    ASSERT_NE(cartridge, nullptr);
    EXPECT_EQ(cartridge->percent, c.percent);
    EXPECT_EQ(cartridge->remainMl, c.remainMl);
  }
}

// Hiding happens in the snapshot only. The store keeps the amounts, so they can return without
// being sent again.
TEST(PrinterStateMachineCartridges, AnAbsentCartridgeKeepsItsAmountsHidden) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(json(R"({"inkRoad1":[{"exist":false,"remain_ml":80,"full_ml":125}]})"),
                        true, at(1));
  const Cartridge* c = findCartridge(machine.snapshot(), 1, 1);
  EXPECT_FALSE(c->exists);
  EXPECT_EQ(c->percent, std::nullopt);
  EXPECT_EQ(c->remainMl, std::nullopt);
  EXPECT_EQ(c->fullMl, std::nullopt);
  EXPECT_EQ(machine.cartridgeStore().at("1_1").remain, 80.0);
  EXPECT_EQ(machine.cartridgeStore().at("1_1").full, 125.0);

  // This message merges and carries no amounts. The 64 percent comes from the stored 80 and 125.
  machine.applyInkTanks(json(R"({"inkRoad1":[{"exist":true}]})"), false, at(2));
  c = findCartridge(machine.snapshot(), 1, 1);
  EXPECT_TRUE(c->exists);
  EXPECT_EQ(c->percent, 64.0);
  EXPECT_EQ(c->remainMl, 80.0);
  EXPECT_EQ(c->fullMl, 125.0);
}

// Only the number 1 marks a cartridge as low; the text "1" does not.
TEST(PrinterStateMachineCartridges, LevelOneIsLow) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(json(R"({"inkRoad1":[{"level":1},{"level":2},{"level":"1"}]})"), true,
                        at(1));
  EXPECT_TRUE(findCartridge(machine.snapshot(), 1, 1)->isLow);
  EXPECT_FALSE(findCartridge(machine.snapshot(), 1, 2)->isLow);
  EXPECT_FALSE(findCartridge(machine.snapshot(), 1, 3)->isLow);
}

// The slot is the position in the list plus one, and elements that are not objects still use up
// their position. Skipping them would move the serial in fourth place to slot 1.
TEST(PrinterStateMachineCartridges, ElementsTakeTheSlotOfTheirPosition) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(json(R"({"inkRoad2":[1,"x",null,{"serial":"ABCDEFUC"},[],{"name":"K"}]})"),
                        true, at(1));
  ASSERT_EQ(machine.snapshot().cartridges.size(), 6u);
  EXPECT_EQ(findCartridge(machine.snapshot(), 2, 4)->name, "Cyan");
  EXPECT_EQ(findCartridge(machine.snapshot(), 2, 6)->name, "Black");
  EXPECT_EQ(findCartridge(machine.snapshot(), 2, 1)->name, "Ink path 2 slot 1");
  // An element that is not an object is treated like an empty one: a present cartridge with the
  // default name.
  EXPECT_TRUE(findCartridge(machine.snapshot(), 2, 1)->exists);
}

// Eleven slots are needed to tell numeric order from text order, since "1_10" sorts before "1_2"
// as text. Path 2 also comes first in the message, so the order sent cannot produce the expected
// result.
TEST(PrinterStateMachineCartridges, OrderedByRoadThenSlotNumerically) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(json(R"({"inkRoad2":[{}],"inkRoad1":)" + emptyElements(11) + "}"), true,
                        at(1));
  std::vector<std::pair<std::int64_t, std::int64_t>> order;
  for (const Cartridge& c : machine.snapshot().cartridges) order.emplace_back(c.road, c.slot);
  std::vector<std::pair<std::int64_t, std::int64_t>> expected;
  for (int slot = 1; slot <= 11; ++slot) expected.emplace_back(1, slot);
  expected.emplace_back(2, 1);
  EXPECT_EQ(order, expected);
}

TEST(PrinterStateMachineCartridges, OnlyAResponseWithAListReplacesTheCartridges) {
  const std::string poll = R"({"inkRoad1":[{"serial":"ABCDEFUC","remain_ml":100,"full_ml":125}],)"
                           R"("inkRoad2":[{"name":"FW"},{}]})";
  // Without a list there is nothing to rebuild from: the cartridges stay as they were, and the
  // response still counts as an answer.
  for (const char* response : {"{}", R"({"inkRoad1":{},"inkRoad2":null})",
                               R"({"inkRoad1":"6","other":[{}]})", "[]", R"("inkRoad1")", "null"}) {
    SCOPED_TRACE(response);
    PrinterStateMachine machine = loggedInMachine();
    machine.applyInkTanks(json(poll), true, at(1));
    // These are copies, taken so that the next message cannot change what it is compared with.
    const auto cartridges = machine.snapshot().cartridges;
    const auto store = machine.cartridgeStore();
    ASSERT_EQ(cartridges.size(), 3u);
    machine.applyInkTanks(json(response), true, at(2));
    EXPECT_EQ(machine.snapshot().cartridges, cartridges);
    EXPECT_EQ(machine.cartridgeStore(), store);
    // Both times move on although no cartridge changed, so a response without a list still shows
    // that the printer is answering.
    EXPECT_EQ(machine.snapshot().lastSuccessfulCheck, at(2));
    EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(2));
  }

  // One list is enough to replace the whole store, and an empty list says there are none.
  struct Case {
    const char* response;
    std::size_t cartridges;
  } cases[] = {
      {R"({"inkRoad2":[{}]})", 1},
      {R"({"inkRoad1":[]})", 0},
      {R"({"inkRoad1":[],"inkRoad2":[]})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.response);
    PrinterStateMachine machine = loggedInMachine();
    machine.applyInkTanks(json(poll), true, at(1));
    // The poll left one cartridge on path 1 and two on path 2. A response listing only path 2
    // clears path 1 as well, which leaves one in total.
    machine.applyInkTanks(json(c.response), true, at(2));
    EXPECT_EQ(machine.snapshot().cartridges.size(), c.cartridges);
    EXPECT_EQ(machine.cartridgeStore().size(), c.cartridges);
  }
}

TEST(PrinterStateMachineCartridges, ASingleTankReportChangesOneSlot) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(
      json(R"({"inkRoad1":[{"serial":"ABCDEFUC","remain_ml":100,"full_ml":125},)"
           R"({"serial":"ABCDEFUM"},{"serial":"ABCDEFUY","remain_ml":100,"full_ml":125}]})"),
      true, at(1));
  // Set after the poll, so that the check on the status text below shows whether the tank report
  // overwrites it.
  machine.setLink(LinkPhase::reachable, "still here");
  // Route and tank are counted from 0 here, so 0 and 2 mean path 1, slot 3. Only the remaining
  // amount is sent; the full amount of 125 stays from the poll and makes 50 ml 40 percent.
  machine.applyInkTankStatus(0, 2, json(R"({"route":0,"tank_id":2,"remain_ml":50})"), at(2));
  const PrinterSnapshot& s = machine.snapshot();
  ASSERT_EQ(s.cartridges.size(), 3u);
  EXPECT_EQ(findCartridge(s, 1, 3)->remainMl, 50.0);
  EXPECT_EQ(findCartridge(s, 1, 3)->percent, 40.0);
  EXPECT_EQ(findCartridge(s, 1, 3)->name, "Yellow");
  EXPECT_EQ(findCartridge(s, 1, 1)->remainMl, 100.0);
  EXPECT_EQ(findCartridge(s, 1, 2)->name, "Magenta");
  EXPECT_EQ(s.lastSensorUpdate, at(2));
  // A pushed report updates the sensor time but does not count as a successful check, so this
  // stays at the time of the poll.
  EXPECT_EQ(s.lastSuccessfulCheck, at(1));
  EXPECT_EQ(s.statusMessage, "still here");

  // A report about a slot nothing listed makes a new cartridge there.
  machine.applyInkTankStatus(1, 5, json(R"({"name":"RW"})"), at(3));
  EXPECT_EQ(findCartridge(machine.snapshot(), 2, 6)->name, "Rigid White");
}

// Reports count from 0 and accept 0 to 31; paths, slots and tank indexes inside the machine count
// from 1 and accept 1 to 32. The extreme values matter because adding one to the largest 64-bit
// integer would overflow, so the range has to be checked first.
TEST(PrinterStateMachineCartridges, OutOfRangePrinterNumbersMakeNoEntries) {
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t small = std::numeric_limits<std::int64_t>::min();
  PrinterStateMachine machine = loggedInMachine();
  using Numbers = std::vector<std::pair<std::int64_t, std::int64_t>>;
  for (const auto& [route, tank] :
       Numbers{{-1, 0}, {0, -1}, {32, 0}, {0, 32}, {big, 0}, {0, big}, {small, small}}) {
    machine.applyInkTankStatus(route, tank, json(R"({"remain_ml":5})"), at(1));
  }
  for (const auto& [road, slot] : Numbers{{0, 1}, {1, 0}, {33, 1}, {1, 33}, {big, big}}) {
    machine.upsertCartridge(road, slot, json("{}"), std::nullopt, false);
  }
  for (const std::int64_t index : std::vector<std::int64_t>{0, -1, 33, big, small}) {
    machine.upsertFluid(index, json("{}"));
  }
  // Besides numbers out of range, this covers an index too large for a 64-bit integer, one sent as
  // text and one that is missing. None of them may fall back to tank 1.
  for (const char* report :
       {R"({"index":-1})", R"({"index":32})", R"({"index":9223372036854775807})",
        R"({"index":1e300})", R"({"index":"0"})", R"({})"}) {
    machine.applyMoistureTankStatus(json(report), at(1));
  }
  // Each element has a valid temperature, so the path number is the only reason to refuse it.
  machine.applyHeadParams(
      json(R"([{"ink_road":0,"temp":30},{"ink_road":33,"temp":30},{"ink_road":-5,"temp":30},)"
           R"({"ink_road":9223372036854775807,"temp":30,"work_state":1}])"),
      false, at(2));
  EXPECT_TRUE(machine.cartridgeStore().empty());
  EXPECT_TRUE(machine.fluidStore().empty());
  EXPECT_TRUE(machine.headTemps().empty());
  EXPECT_TRUE(machine.headStates().empty());
  EXPECT_TRUE(machine.snapshot().cartridges.empty());
  // Only the head list counted as a message; the refused reports stamped nothing.
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(2));

  // The edges of the range are accepted.
  machine.applyInkTankStatus(31, 31, json("{}"), at(3));
  machine.upsertFluid(32, json("{}"));
  machine.applyMoistureTankStatus(json(R"({"index":31})"), at(3));
  machine.applyHeadParams(json(R"([{"ink_road":32,"temp":30}])"), false, at(3));
  EXPECT_EQ(machine.cartridgeStore().count("32_32"), 1u);
  // Index 32 in the direct call and index 31 in the report are the same tank, so the store holds
  // one entry.
  EXPECT_EQ(machine.fluidStore().size(), 1u);
  EXPECT_EQ(machine.headTemps().count(32), 1u);
}

// A list that is too long is cut off, not refused: the first 32 of the 40 elements are kept, for
// cartridges and fluid tanks alike.
TEST(PrinterStateMachineCartridges, ListsLongerThanThePrinterNumbersStopAtSlot32) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(json(R"({"inkRoad1":)" + emptyElements(40) + "}"), true, at(1));
  EXPECT_EQ(machine.snapshot().cartridges.size(), 32u);
  machine.applyFluidTanks(json(R"({"moisturizing":)" + emptyElements(40) + "}"), true, at(1));
  EXPECT_EQ(machine.snapshot().fluids.size(), 32u);
}

TEST(PrinterStateMachineFluids, TanksWasteAndReplacing) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyFluidTanks(
      json(R"({"moisturizing":[{"exist":true,"remain_ml":80,"full_ml":125,"serial":"M1"},)"
           R"({"exist":false,"remain_ml":20,"full_ml":125}],"waste":{"exist":true,"level":2}})"),
      true, at(1));
  // The first tank's 80 of 125 gives 64 percent. The absent second tank has no percentage but
  // keeps its amounts, unlike an absent cartridge, whose amounts the snapshot hides.
  std::vector<FluidTank> expected(2);
  expected[0].index = 1;
  expected[0].percent = 64.0;
  expected[0].exists = true;
  expected[0].serial = "M1";
  expected[0].remainMl = 80.0;
  expected[0].fullMl = 125.0;
  expected[1].index = 2;
  expected[1].exists = false;
  expected[1].remainMl = 20.0;  // kept even though the tank is absent
  expected[1].fullMl = 125.0;
  EXPECT_EQ(machine.snapshot().fluids, expected);
  EXPECT_EQ(machine.snapshot().wasteTankPresent, true);
  EXPECT_EQ(machine.snapshot().wasteTankFull, true);

  // Without a "moisturizing" list even a replacing poll keeps the stored tanks.
  machine.applyFluidTanks(json(R"({"waste":{"level":0}})"), true, at(2));
  EXPECT_EQ(machine.snapshot().fluids, expected);
  EXPECT_EQ(machine.snapshot().wasteTankFull, false);

  // A replacing list starts the store again.
  machine.applyFluidTanks(json(R"({"moisturizing":[{"serial":"M9"}]})"), true, at(3));
  ASSERT_EQ(machine.snapshot().fluids.size(), 1u);
  EXPECT_EQ(machine.snapshot().fluids[0].serial, "M9");
  EXPECT_TRUE(machine.snapshot().fluids[0].exists);
  // The new list gave no amounts, so the 80 ml stored earlier must not show through.
  EXPECT_EQ(machine.snapshot().fluids[0].remainMl, std::nullopt);

  // A pushed tank list merges.
  machine.applyFluidTanks(json(R"({"moisturizing":[{"remain_ml":10},{"remain_ml":-3}]})"), false,
                          at(4));
  ASSERT_EQ(machine.snapshot().fluids.size(), 2u);
  EXPECT_EQ(machine.snapshot().fluids[0].serial, "M9");
  EXPECT_EQ(machine.snapshot().fluids[0].remainMl, 10.0);
  // The second element creates tank 2, but its negative amount is discarded and not stored as 0.
  EXPECT_EQ(machine.snapshot().fluids[1].remainMl, std::nullopt);
}

TEST(PrinterStateMachineFluids, MoistureTankReport) {
  PrinterStateMachine machine = loggedInMachine();
  // The report's index counts from 0, so 0 is the tank shown as 1.
  machine.applyMoistureTankStatus(json(R"({"index":0,"remain_ml":62.5,"full_ml":125})"), at(1));
  ASSERT_EQ(machine.snapshot().fluids.size(), 1u);
  EXPECT_EQ(machine.snapshot().fluids[0].index, 1);
  EXPECT_EQ(machine.snapshot().fluids[0].percent, 50.0);
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(1));
  EXPECT_EQ(machine.snapshot().lastSuccessfulCheck, std::nullopt);

  // A full copy, so the comparison also proves that a report without an index leaves the time
  // stamps alone.
  const PrinterSnapshot before = machine.snapshot();
  machine.applyMoistureTankStatus(json(R"({"remain_ml":1})"), at(2));
  EXPECT_EQ(machine.snapshot(), before);
}

TEST(PrinterStateMachineHeads, HeadsByInkPath) {
  PrinterStateMachine machine = loggedInMachine();
  // The list may come bare, as here, or under "printer_head_param". Path 2 is sent first, yet the
  // snapshot sorts by path; 41.26 is rounded to 41.3.
  machine.applyHeadParams(
      json(R"([{"ink_road":2,"temp":41.26,"work_state":1},{"ink_road":1,"temp":39.9}])"), true,
      at(1));
  std::vector<PrintHead> expected(2);
  expected[0].road = 1;
  expected[0].celsius = 39.9;
  expected[1].road = 2;
  expected[1].celsius = 41.3;
  expected[1].workState = 1;
  EXPECT_EQ(machine.snapshot().heads, expected);

  // An empty object holds no head list: nothing changes, not even the time stamps.
  const PrinterSnapshot before = machine.snapshot();
  // Cartridge polls differ here: a response without any ink list still moves their time stamps.
  machine.applyHeadParams(json("{}"), true, at(2));
  machine.applyHeadParams(json(R"({"printer_head_param":{}})"), true, at(2));
  EXPECT_EQ(machine.snapshot(), before);

  // A pushed list merges; elements without both keys are skipped whole.
  machine.applyHeadParams(
      json(
          R"({"printer_head_param":[{"ink_road":1,"work_state":3},{"ink_road":1,"temp":"40"},)"
          R"({"ink_road":3,"temp":20.04,"work_state":2.5},{"ink_road":1,"temp":38,"work_state":4},)"
          R"({"ink_road":1,"temp":37.25}]})"),
      false, at(3));
  // For path 1 the element without a temperature and the one with a textual temperature are
  // skipped, so work state 3 is not taken. Then 38 with state 4 applies, and 37.25 replaces only
  // the temperature, rounding up to 37.3.
  expected[0].celsius = 37.3;
  expected[0].workState = 4;
  // Path 3 is new. Its work state of 2.5 is not a whole number and is dropped, but the temperature
  // in the same element is still used.
  PrintHead third;
  third.road = 3;
  third.celsius = 20.0;
  expected.push_back(third);
  EXPECT_EQ(machine.snapshot().heads, expected);
  EXPECT_EQ(machine.snapshot().lastSensorUpdate, at(3));

  // A replacing poll forgets heads it does not list.
  machine.applyHeadParams(json(R"({"printer_head_param":[{"ink_road":2,"temp":30}]})"), true,
                          at(4));
  ASSERT_EQ(machine.snapshot().heads.size(), 1u);
  EXPECT_EQ(machine.snapshot().heads[0].road, 2);
  // Path 2 had work state 1 before. The replacing poll did not repeat it, so it is unset again.
  EXPECT_EQ(machine.snapshot().heads[0].workState, std::nullopt);
}

TEST(PrinterStateMachineReports, DeviceInfoReportFeedsEveryPart) {
  PrinterStateMachine machine = loggedInMachine();
  machine.applyInkTanks(json(R"({"inkRoad1":[{"serial":"ABCDEFUC"},{"serial":"ABCDEFUM"}]})"), true,
                        at(1));
  // The ink lists in this report merge: the empty first element keeps slot 1 as Cyan, and slot 2
  // stays Magenta while gaining 25 of 125, or 20 percent. Fluids, climate and heads sit at the top
  // level, and the humidity key is spelled "humity".
  machine.applyDeviceInfoReport(
      json(R"({"ink_tanks":{"inkRoad1":[{},{"remain_ml":25,"full_ml":125}]},)"
           R"("moisturizing":[{"remain_ml":100,"full_ml":125}],"waste":{"exist":true},)"
           R"("temp":22.25,"humity":40,"printer_head_param":[{"ink_road":1,"temp":35}],)"
           R"("airPurifierRunTime":77})"),
      at(2));
  const PrinterSnapshot& s = machine.snapshot();
  ASSERT_EQ(s.cartridges.size(), 2u);
  EXPECT_EQ(s.cartridges[0].name, "Cyan");
  EXPECT_EQ(s.cartridges[1].name, "Magenta");
  EXPECT_EQ(s.cartridges[1].percent, 20.0);
  ASSERT_EQ(s.fluids.size(), 1u);
  EXPECT_EQ(s.fluids[0].percent, 80.0);
  EXPECT_EQ(s.wasteTankPresent, true);
  EXPECT_EQ(s.ambientCelsius, 22.3);
  EXPECT_EQ(s.ambientHumidity, 40.0);
  ASSERT_EQ(s.heads.size(), 1u);
  EXPECT_EQ(s.airPurifierSeconds, 77);
  // Unlike a single tank report, a device report counts as a successful check and moves both
  // times.
  EXPECT_EQ(s.lastSuccessfulCheck, at(2));
  EXPECT_EQ(s.lastSensorUpdate, at(2));

  // Without "ink_tanks" the fluids and climate still apply and the cartridges stay.
  machine.applyDeviceInfoReport(json(R"({"temp":30})"), at(3));
  EXPECT_EQ(machine.snapshot().ambientCelsius, 30.0);
  EXPECT_EQ(machine.snapshot().cartridges.size(), 2u);
  EXPECT_EQ(machine.snapshot().fluids.size(), 1u);
}

}  // namespace
}  // namespace tintwell
