// Cartridge, fluid-tank and waste-tank changes found in successive snapshots.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model_harness.hpp"

namespace tintwell::model {
namespace {

using namespace std::chrono_literals;
using test_support::ModelHarness;

// Builds a cartridge that counts as present with 100 ml left. The serial decides the colour key:
// its seventh and eighth characters are taken, so AAAAAAUC01 gives UC and AAAAAAUW01 gives UW.
// Serials written for new cases need at least eight characters, or the detector ignores the
// cartridge.
Cartridge cartridge(int road, int slot, std::string serial, std::string name) {
  Cartridge c;
  c.road = road;
  c.slot = slot;
  c.serial = std::move(serial);
  c.name = std::move(name);
  c.exists = true;
  c.remainMl = 100;
  return c;
}

// A fluid tank is keyed by its index and not by its serial, so short serials such as M1 work here
// where they would be ignored for a cartridge. Index 2 gives the key moist-2.
FluidTank tank(int index, std::string serial) {
  FluidTank t;
  t.index = index;
  t.serial = std::move(serial);
  t.exists = true;
  return t;
}

// One snapshot as the detectors see it, with the alarms newly raised in it.
struct Step {
  // The defaults let a case name only what it varies. Leaving out the waste tank gives nullopt,
  // which means the snapshot says nothing about it; that is a different input from false, which
  // means the tank is out.
  Step(std::vector<Cartridge> c = {}, std::vector<FluidTank> f = {},
       std::optional<bool> present = std::nullopt, std::vector<std::string> alarms = {},
       bool reset = false)
      : cartridges(std::move(c)),
        fluids(std::move(f)),
        wasteTankPresent(present),
        newAlarms(std::move(alarms)),
        addressChangedBefore(reset) {}
  std::vector<Cartridge> cartridges;
  std::vector<FluidTank> fluids;
  std::optional<bool> wasteTankPresent;
  std::vector<std::string> newAlarms;
  // When set, the serial baseline is dropped before this step's snapshot is handed over, so the
  // step's cartridges are learned and not compared with the previous step's.
  bool addressChangedBefore = false;
};

struct SwapCase {
  const char* name;
  // Keyed by colour key, with the serial and the optional remaining amount. An empty map stands
  // for a first run, in which the first snapshot can only set the baseline.
  store::KnownCartridgeSerials stored;  // from an earlier run
  std::vector<Step> steps;
  // "colour key: old → new (display name)"
  std::vector<std::string> records;
  // Every case starts with an empty table, so the expected counts are the bare effect of the
  // swaps: one swap leaves -1 and two of the same ink leave -2. An empty table means that no entry
  // was created at all.
  InkStockTable stock;
  std::vector<std::string> notifications;  // "title | body"
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages,
// which then show the case name and not a dump of the object's bytes. It has to stay in the same
// namespace as the type.
void PrintTo(const SwapCase& c, std::ostream* os) {
  *os << c.name;
}

class ChangeDetection : public testing::TestWithParam<SwapCase> {};

// Replays the steps straight into the detectors, without starting the model or its session, then
// compares records, stock, posts and stored serials. Each step is one poll, so the outcome depends
// on what the model remembers from the steps before it.
TEST_P(ChangeDetection, GivesTheExpectedRecordsStockAndNotifications) {
  const auto& c = GetParam();
  ModelHarness h;
  // This has to come before the model is made, because the model reads the known serials while it
  // is constructed. Saved later, they would not take part in the first comparison.
  h.store->saveKnownCartridgeSerials(c.stored);
  auto& model = h.makeModel();
  // The model is not started here and so does not ask for permission itself; the cases that expect
  // a post depend on this line.
  h.notifications.setAuthorized(true);

  // Holds the previous step's waste tank reading, since the detector is given the old and the new
  // value. A sequence of true, false, true produces the calls (nullopt, true), (true, false) and
  // (false, true).
  std::optional<bool> present;
  for (const auto& step : c.steps) {
    // The reset must precede the detection of the same step. Done after it, BBBBBBUC02 in the
    // address change case would first be compared with AAAAAAUC01 and recorded as a swap.
    if (step.addressChangedBefore) model.resetCartridgeSerialBaseline();
    PrinterSnapshot snapshot;
    snapshot.cartridges = step.cartridges;
    snapshot.fluids = step.fluids;
    snapshot.wasteTankPresent = step.wasteTankPresent;
    model.detectCartridgeSwaps(snapshot);
    // Alarms go in before the tank reading of the same step, so the waste detector judges the
    // reading with this step's alarms already counted.
    for (const auto& code : step.newAlarms) model.trackWasteSwapAlarm(code);
    model.detectWasteTankChange(present, step.wasteTankPresent);
    present = step.wasteTankPresent;
    // Steps lie 5 seconds apart, so the four snapshots of the repeated swap case span 15 seconds.
    // That case needs them close together, because the repeat is dropped only as a swap already
    // seen that day.
    h.clock.time += 5s;
  }

  std::vector<std::string> records;
  // The model keeps the newest change first. Walking backwards gives the order in which the swaps
  // happened, which is also the order of the posts and of the expected lists.
  for (auto it = model.cartridgeChanges().rbegin(); it != model.cartridgeChanges().rend(); ++it) {
    // The install serial holds the local time; its exact text is checked below.
    std::string serial = it->newSerial;
    // The prefix has 10 characters and the time adds 6, hence 16. A serial of another length is
    // left as it is and then fails the comparison with the expected record.
    if (serial.starts_with("installed-") && serial.size() == 16) serial = "installed-HHMMSS";
    records.push_back(it->colorKey + ": " + it->oldSerial + " → " + serial + " (" +
                      it->displayName + ")");
  }
  EXPECT_EQ(records, c.records);
  EXPECT_EQ(model.cartridgeInventoryOnHand(), c.stock);
  std::vector<std::string> posts;
  for (const auto& post : h.backend.posts) posts.push_back(post.title + " | " + post.body);
  EXPECT_EQ(posts, c.notifications);
  // The waste sequence always ends idle here, and whatever is known is what is stored.
  EXPECT_FALSE(model.state().wasteSwapSawRemoved.get() && model.state().wasteSwapSawFull.get() &&
               present == true);
  store::KnownCartridgeSerials known;
  // The model's map and the store's map have different value types, so the entries are converted
  // before they are compared. The check covers the remaining amounts as well as the serials.
  for (const auto& [key, entry] : model.state().knownCartridgeSerials.get()) {
    known.emplace(key, KnownCartridgeSerial{entry.serial, entry.remain});
  }
  EXPECT_EQ(h.store->loadKnownCartridgeSerials(), known);
}

// Both serials carry UW at the seventh and eighth characters, so two cartridges on different roads
// share one colour key. A detector that kept a single serial per key would see a swap at every
// poll, as the two serials would take turns in it.
const std::vector<Cartridge> twoWhites = {cartridge(1, 5, "AAAAAAUW01", "White"),
                                          cartridge(2, 5, "BBBBBBUW02", "White")};
const std::vector<Cartridge> twoWhitesOneSwapped = {cartridge(1, 5, "AAAAAAUW01", "White"),
                                                    cartridge(2, 5, "CCCCCCUW03", "White")};

// The second white taken out: the ink poll reports its slot without a serial.
const std::vector<Cartridge> twoWhitesOneOut = {cartridge(1, 5, "AAAAAAUW01", "White"),
                                                cartridge(2, 5, "", "White")};

// Rows without records matter as much as the others: they pin down what must not count as a swap.
// In the shortening case the 14-character serial ABCDEFGHIJKLMN is cut to an ellipsis and its last
// 10 characters in the post, while the record keeps it whole. In the repeated swap case A to B and
// B to A are recorded, but the second A to B is dropped, so the stock stops at -2. Each row's name
// becomes part of the test name and must therefore be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ChangeDetection,
    testing::Values(
        SwapCase{"FirstSnapshotOfTheFirstRunIsTheBaseline",
                 {},
                 {Step{{cartridge(1, 1, "AAAAAAUC01", "Cyan")}, {}, true, {}}},
                 {},
                 {},
                 {}},
        SwapCase{"ReplacedWhileTheApplicationWasClosed",
                 {{"UC", {"AAAAAAUC01", 80.0}}},
                 {Step{{cartridge(1, 1, "BBBBBBUC02", "Cyan")}}},
                 {"UC: AAAAAAUC01 → BBBBBBUC02 (Cyan)"},
                 {{"UV-C", -1}},
                 {"Cyan replaced | AAAAAAUC01 → BBBBBBUC02"}},
        SwapCase{"SerialsAreTrimmedBeforeTheKeyIsTaken",
                 {{"12", {"ABCDEF12XX", std::nullopt}}},
                 {Step{{cartridge(1, 1, " ABCDEF12XY ", "Cyan")}}},
                 {"12: ABCDEF12XX → ABCDEF12XY (Cyan)"},
                 {{"UV-C", -1}},
                 {"Cyan replaced | ABCDEF12XX → ABCDEF12XY"}},
        SwapCase{"SerialsAreCutByCharacterNotByByte",
                 {{"UC", {"ÄÄÄÄÄÄUC01", std::nullopt}}},
                 {Step{{cartridge(1, 1, "ÄÄÄÄÄÄUC02", "Cyan")}}},
                 {"UC: ÄÄÄÄÄÄUC01 → ÄÄÄÄÄÄUC02 (Cyan)"},
                 {{"UV-C", -1}},
                 {"Cyan replaced | ÄÄÄÄÄÄUC01 → ÄÄÄÄÄÄUC02"}},
        SwapCase{"ASevenCharacterSerialIsIgnored",
                 {},
                 {Step{{cartridge(1, 1, "AAAAAUC", "Cyan")}},
                  Step{{cartridge(1, 1, "BBBBBUC", "Cyan")}}},
                 {},
                 {},
                 {}},
        SwapCase{"AFluidTankIsTrackedByItsIndex",
                 {},
                 {Step{{}, {tank(2, "M1")}}, Step{{}, {tank(2, "M2")}}},
                 {"moist-2: M1 → M2 (Moisturizing Fluid 2)"},
                 {{"moist", -1}},
                 {"Moisturizing Fluid 2 replaced | M1 → M2"}},
        SwapCase{
            "AnUnnamedCartridgeIsNamedAfterItsCode",
            {},
            {Step{{cartridge(1, 2, "AAAAAAUM01", "")}}, Step{{cartridge(1, 2, "AAAAAAUM02", "")}}},
            {"UM: AAAAAAUM01 → AAAAAAUM02 (Magenta)"},
            {{"UV-M", -1}},
            {"Magenta replaced | AAAAAAUM01 → AAAAAAUM02"}},
        SwapCase{"ALongOldSerialIsShortenedInTheBody",
                 {},
                 {Step{{}, {tank(1, "ABCDEFGHIJKLMN")}}, Step{{}, {tank(1, "XYZ123")}}},
                 {"moist-1: ABCDEFGHIJKLMN → XYZ123 (Moisturizing Fluid 1)"},
                 {{"moist", -1}},
                 {"Moisturizing Fluid 1 replaced | \u2026EFGHIJKLMN → XYZ123"}},
        SwapCase{"AMissingCartridgeKeepsItsSerialUntilItComesBack",
                 {},
                 {Step{{cartridge(1, 1, "AAAAAAUC01", "Cyan"),
                        cartridge(1, 2, "AAAAAAUM01", "Magenta")}},
                  Step{{cartridge(1, 2, "AAAAAAUM01", "Magenta")}},
                  Step{{cartridge(1, 1, "BBBBBBUC02", "Cyan"),
                        cartridge(1, 2, "AAAAAAUM01", "Magenta")}}},
                 {"UC: AAAAAAUC01 → BBBBBBUC02 (Cyan)"},
                 {{"UV-C", -1}},
                 {"Cyan replaced | AAAAAAUC01 → BBBBBBUC02"}},
        SwapCase{
            "SwappedAndSwappedBack",
            {},
            {Step{{cartridge(1, 1, "AAAAAAUC01", "Cyan")}},
             Step{{cartridge(1, 1, "BBBBBBUC02", "Cyan")}},
             Step{{cartridge(1, 1, "AAAAAAUC01", "Cyan")}},
             Step{{cartridge(1, 1, "AAAAAAUC01", "Cyan")}}},
            {"UC: AAAAAAUC01 → BBBBBBUC02 (Cyan)", "UC: BBBBBBUC02 → AAAAAAUC01 (Cyan)"},
            {{"UV-C", -2}},
            {"Cyan replaced | AAAAAAUC01 → BBBBBBUC02", "Cyan replaced | BBBBBBUC02 → AAAAAAUC01"}},
        SwapCase{
            "TheSameSwapSeenAgainTheSameDayIsNoNews",
            {},
            {Step{{cartridge(1, 1, "AAAAAAUC01", "Cyan")}},
             Step{{cartridge(1, 1, "BBBBBBUC02", "Cyan")}},
             Step{{cartridge(1, 1, "AAAAAAUC01", "Cyan")}},
             Step{{cartridge(1, 1, "BBBBBBUC02", "Cyan")}}},
            {"UC: AAAAAAUC01 → BBBBBBUC02 (Cyan)", "UC: BBBBBBUC02 → AAAAAAUC01 (Cyan)"},
            {{"UV-C", -2}},
            {"Cyan replaced | AAAAAAUC01 → BBBBBBUC02", "Cyan replaced | BBBBBBUC02 → AAAAAAUC01"}},
        SwapCase{
            "WasteTankFullRemovedAndInstalled",
            {},
            {Step{{}, {}, true, {"5027"}}, Step{{}, {}, false, {" 5028 "}}, Step{{}, {}, true, {}}},
            {"waste: full → installed-HHMMSS (Waste ink cartridge)"},
            {{"waste", -1}},
            {"Waste ink cartridge replaced | Full → removed → installed"}},
        SwapCase{"WasteTankRemovedWithoutFullIsNothing",
                 {},
                 {Step{{}, {}, false, {"5028"}}, Step{{}, {}, true, {}}},
                 {},
                 {},
                 {}},
        SwapCase{"WasteTankOutAndInWithoutAlarmsIsNothing",
                 {},
                 {Step{{}, {}, true, {}}, Step{{}, {}, false, {}}, Step{{}, {}, true, {}}},
                 {},
                 {},
                 {}},
        SwapCase{"TwoWhitesOfOneCodeWithOneSwapped",
                 {},
                 {Step{twoWhites}, Step{twoWhites}, Step{twoWhites}, Step{twoWhitesOneSwapped},
                  Step{twoWhitesOneSwapped}, Step{twoWhitesOneSwapped}},
                 {"UW: BBBBBBUW02 → CCCCCCUW03 (White)"},
                 {{"UV-W", -1}},
                 {"White replaced | BBBBBBUW02 → CCCCCCUW03"}},
        SwapCase{"ASecondWhiteComingAndGoingIsNoChange",
                 {},
                 {Step{{cartridge(1, 5, "AAAAAAUW01", "White")}}, Step{twoWhites}, Step{twoWhites},
                  Step{{cartridge(1, 5, "AAAAAAUW01", "White")}},
                  Step{{cartridge(1, 5, "DDDDDDUW04", "White")}}},
                 {"UW: AAAAAAUW01 → DDDDDDUW04 (White)"},
                 {{"UV-W", -1}},
                 {"White replaced | AAAAAAUW01 → DDDDDDUW04"}},
        SwapCase{"ASharedSlotThatReadsEmptyKeepsItsSerial",
                 {},
                 {Step{twoWhites}, Step{twoWhitesOneOut}, Step{twoWhitesOneOut},
                  Step{twoWhitesOneSwapped}, Step{twoWhitesOneSwapped}},
                 {"UW: BBBBBBUW02 → CCCCCCUW03 (White)"},
                 {{"UV-W", -1}},
                 {"White replaced | BBBBBBUW02 → CCCCCCUW03"}},
        SwapCase{"ASharedSlotMissingFromTheSnapshotKeepsItsSerial",
                 {},
                 {Step{twoWhites}, Step{{cartridge(1, 5, "AAAAAAUW01", "White")}},
                  Step{twoWhitesOneSwapped}},
                 {"UW: BBBBBBUW02 → CCCCCCUW03 (White)"},
                 {{"UV-W", -1}},
                 {"White replaced | BBBBBBUW02 → CCCCCCUW03"}},
        SwapCase{"TheSameCartridgeBackInASharedSlotIsNoChange",
                 {},
                 {Step{twoWhites}, Step{twoWhitesOneOut}, Step{twoWhites}, Step{twoWhites}},
                 {},
                 {},
                 {}},
        SwapCase{"TheOtherSharedSlotSwappedWhileOneReadsEmpty",
                 {},
                 {Step{twoWhites}, Step{twoWhitesOneOut},
                  Step{{cartridge(1, 5, "DDDDDDUW04", "White"), cartridge(2, 5, "", "White")}},
                  Step{{cartridge(1, 5, "DDDDDDUW04", "White"),
                        cartridge(2, 5, "BBBBBBUW02", "White")}}},
                 {"UW: AAAAAAUW01 → DDDDDDUW04 (White)"},
                 {{"UV-W", -1}},
                 {"White replaced | AAAAAAUW01 → DDDDDDUW04"}},
        SwapCase{"ANewWhiteIsComparedWithWhatItsOwnSlotHeld",
                 {},
                 {Step{twoWhites}, Step{{cartridge(1, 5, "AAAAAAUW01", "White")}},
                  Step{{cartridge(2, 5, "CCCCCCUW03", "White")}}},
                 {"UW: BBBBBBUW02 → CCCCCCUW03 (White)"},
                 {{"UV-W", -1}},
                 {"White replaced | BBBBBBUW02 → CCCCCCUW03"}},
        SwapCase{"AnAddressChangeTakesANewBaseline",
                 {},
                 {Step{{cartridge(1, 1, "AAAAAAUC01", "Cyan")}},
                  Step{{cartridge(1, 1, "BBBBBBUC02", "Cyan")}, {}, std::nullopt, {}, true}},
                 {},
                 {},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same swap as the printer reports it, through the session's snapshots: two whites of one
// ink, one taken out for a while (its slot reads without a serial), a new one put in.
TEST(SharedKeySwap, IsRecordedStockedAndAnnouncedThroughTheSession) {
  ModelHarness h;
  h.store->saveHost("10.0.0.2");
  // Starting from 3 and not from an empty table shows that the swap subtracts one from the stored
  // count; the expected result is 2.
  h.store->saveCartridgeInventoryOnHand({{"UV-W", 3}});
  // Permission is arranged before the start, because the model asks for it while starting and
  // takes session events only after the answer.
  h.allowNotifications();
  auto& model = h.startModel();
  // Marks the printer as reachable in both the link phase and the flag, so that the cartridges
  // arrive as a reading from a live connection.
  const auto snapshot = [](std::vector<Cartridge> cartridges) {
    PrinterSnapshot s;
    s.link = LinkPhase::reachable;
    s.reachable = true;
    s.cartridges = std::move(cartridges);
    return s;
  };
  h.receive(snapshot(twoWhites));
  // Goes further than the shared constant: the slot also reports that nothing exists there and has
  // no remaining amount. The serial BBBBBBUW02 must be remembered through this too.
  std::vector<Cartridge> out = twoWhitesOneOut;
  out[1].exists = false;
  out[1].remainMl.reset();
  // Three empty readings cover 90 seconds, so the old serial has to outlast several polls and not
  // just one. None of them may produce a record.
  for (int poll = 0; poll < 3; ++poll) {
    h.receive(snapshot(out));
    h.clock.time += 30s;
  }
  h.receive(snapshot(twoWhitesOneSwapped));
  // The second delivery repeats the first. It must not record the swap again, take another
  // cartridge from stock or post a second notification.
  h.receive(snapshot(twoWhitesOneSwapped));

  // An assertion that stops the test, since the lines below index the first element. The same
  // holds for the check on the posts.
  ASSERT_EQ(model.cartridgeChanges().size(), 1U);
  EXPECT_EQ(model.cartridgeChanges()[0].colorKey, "UW");
  EXPECT_EQ(model.cartridgeChanges()[0].oldSerial, "BBBBBBUW02");
  EXPECT_EQ(model.cartridgeChanges()[0].newSerial, "CCCCCCUW03");
  EXPECT_EQ(h.store->loadCartridgeChanges(), model.cartridgeChanges());
  EXPECT_EQ(model.inventoryCount(CartridgeInventoryKey::uvW), 2);
  EXPECT_EQ(h.store->loadCartridgeInventoryOnHand(), (InkStockTable{{"UV-W", 2}}));
  ASSERT_EQ(h.backend.posts.size(), 1U);
  EXPECT_EQ(h.backend.posts[0].title, "White replaced");
  EXPECT_EQ(h.backend.posts[0].body, "BBBBBBUW02 → CCCCCCUW03");
}

// The waste record's serial holds the local time; the table above names it by its shape.
TEST(WasteTankChange, TheRecordCarriesTheInstallTime) {
  ModelHarness h;
  auto& model = h.makeModel();
  model.trackWasteSwapAlarm("5027");
  model.trackWasteSwapAlarm("5028");
  // The earlier reading is unknown, and going from unknown to present counts as an installation
  // once both alarms have been tracked. No reading of false is needed in between.
  model.detectWasteTankChange(std::nullopt, true);
  ASSERT_EQ(model.cartridgeChanges().size(), 1U);
  // The expected record is built from the harness clock, which has not moved since the detection.
  // Advancing it between the two would change the time in the serial and break the equality.
  EXPECT_EQ(model.cartridgeChanges()[0], wasteTankChangeRecord(h.clock.time));
  // Both marks are cleared once the change is recorded, so the next time a tank appears it needs a
  // full new sequence of alarms to count.
  EXPECT_FALSE(model.state().wasteSwapSawFull.get());
  EXPECT_FALSE(model.state().wasteSwapSawRemoved.get());
}

TEST(WasteTankChange, ATankAlreadyInPlaceIsNoInstall) {
  ModelHarness h;
  auto& model = h.makeModel();
  model.trackWasteSwapAlarm("5027");
  model.trackWasteSwapAlarm("5028");
  // Present before and present after is no transition, even with both alarms tracked. The mark for
  // the removal stays set, so the sequence is still open for a later reading.
  model.detectWasteTankChange(true, true);
  EXPECT_TRUE(model.cartridgeChanges().empty());
  EXPECT_TRUE(model.state().wasteSwapSawRemoved.get());
}

TEST(ChangeDetectionInput, BytesThatAreNoTextNeitherCrashNorStopTheNextSnapshot) {
  ModelHarness h;
  auto& model = h.makeModel();
  PrinterSnapshot snapshot;
  // None of the first seven bytes forms valid UTF-8: the last of them opens a two-byte sequence
  // that the letter U does not continue. The empty name also sends the model to the serial's code
  // for a display name.
  snapshot.cartridges = {cartridge(1, 1, std::string("\xff\xfe\xfd\xfc\xfb\xfa\xc3UC01"), "")};
  // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  // As the index goes into the tank's key, this tries the extreme value there, along with a serial
  // that is a lone lead byte.
  snapshot.fluids = {tank(-2147483647 - 1, "\xc3")};
  model.detectCartridgeSwaps(snapshot);
  // Only the last character differs, so this pass compares two malformed serials with each other,
  // where the first pass merely stored one.
  snapshot.cartridges[0].serial = "\xff\xfe\xfd\xfc\xfb\xfa\xc3UC02";
  model.detectCartridgeSwaps(snapshot);
  // The cartridge is now readable, while the malformed tank stays in the snapshot. Detection has
  // to cope with both side by side.
  snapshot.cartridges = {cartridge(1, 1, "AAAAAAUC01", "Cyan")};
  model.detectCartridgeSwaps(snapshot);
  EXPECT_TRUE(model.state().cartridgeSerialBaselineReady.get());
}

TEST(KnownSerials, OnlyAChangedMapIsWrittenAndAFailedWriteIsRetried) {
  ModelHarness h;
  auto& model = h.makeModel();
  PrinterSnapshot snapshot;
  snapshot.cartridges = {cartridge(1, 1, "AAAAAAUC01", "Cyan")};
  // The first detection stores the map before any write is logged, so the log below starts from a
  // known, already saved state.
  model.detectCartridgeSwaps(snapshot);

  // Opens the same database file beside the store. Triggers belong to the schema in the file, so
  // those created here also fire for the store's own writes.
  test_support::RawDatabase raw(h.store->database().path());
  raw.execute("CREATE TABLE write_log (k TEXT)");
  // Both operations are logged, since a settings write may add a row or update the existing one.
  for (const char* op : {"INSERT", "UPDATE"}) {
    raw.execute(std::string("CREATE TRIGGER log_") + op + " AFTER " + op +
                " ON settings BEGIN INSERT INTO write_log VALUES (NEW.key); END");
  }
  auto writes = [&] {
    return raw.rows("SELECT k FROM write_log WHERE k = 'knownCartridgeSerials'").size();
  };
  // An identical snapshot gives an identical map, so nothing may reach the settings table under
  // this key.
  model.detectCartridgeSwaps(snapshot);
  EXPECT_EQ(writes(), 0U);

  // The key has a row by now, so saving it is an update, and the trigger makes that statement
  // fail.
  raw.execute(
      "CREATE TRIGGER refuse BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'no'); END");
  // The serial stays the same; a new remaining amount alone makes the map differ and calls for a
  // write.
  snapshot.cartridges[0].remainMl = 90;
  model.detectCartridgeSwaps(snapshot);
  // After the refused write memory and store disagree: the model holds 90 while the file still has
  // 100. The model must not treat its new map as saved.
  EXPECT_EQ(model.state().knownCartridgeSerials.get().at("UC").remain, 90.0);
  EXPECT_EQ(h.store->loadKnownCartridgeSerials().at("UC").remainMl, 100.0);

  raw.execute("DROP TRIGGER refuse");
  model.detectCartridgeSwaps(
      snapshot);  // the same snapshot: the map still differs from the stored one
  EXPECT_EQ(h.store->loadKnownCartridgeSerials().at("UC").remainMl, 90.0);
}

}  // namespace
}  // namespace tintwell::model
