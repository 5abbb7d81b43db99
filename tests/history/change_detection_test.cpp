/*
 * Checks how cartridge changes are found in past observations. One part compares the serials seen
 * in each slot over time; the other looks for a waste tank that was full, then removed, then
 * installed, using events taken from alarms and presence samples. Both sort their input by time
 * first, so many cases list it out of order on purpose, and both give CartridgeChangeRecords.
 */
#include <gtest/gtest.h>

#include "../support/instants.hpp"
#include "history/cartridge_serial_diff.hpp"
#include "history/waste_tank_change_detector.hpp"

namespace tintwell {
namespace {

using std::chrono::seconds;
using test_support::utc;
namespace Diff = CartridgeSerialDiff;
namespace Waste = WasteTankChangeDetector;

// Mid-morning UTC, so the small second offsets of the serial tests stay within one day, which is
// part of a record's id.
const Instant t0 = utc(2024, 5, 1, 10);

Diff::Observation seen(int second, std::string serial, std::optional<double> ml = std::nullopt,
                       std::string key = "UC") {
  return {t0 + seconds(second),     std::move(key), std::move(serial), ml,
          CartridgeChangeKind::ink, "Cyan"};
}

// Shortens each record to "slot:old>new", so a case can state its expected changes and their order
// in one line.
std::vector<std::string> serialPairs(const std::vector<CartridgeChangeRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.colorKey + ":" + r.oldSerial + ">" + r.newSerial);
  return out;
}

// The last serial is remembered per slot, and a different one gives a change. A, B, A thus gives
// two changes, while the first sighting of a slot gives none as there is nothing to compare with.
// Serials are trimmed, and a blank one is skipped without clearing what is remembered. Equal dates
// are ordered by slot key, then by the listing.
TEST(CartridgeSerialDiff, Sequences) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<Diff::Observation> observations;
    V expected;
  } cases[] = {
      {"A, B, A", {seen(0, "A"), seen(1, "B"), seen(2, "A")}, V{"UC:A>B", "UC:B>A"}},
      {"input order does not matter",
       {seen(2, "A"), seen(0, "A"), seen(1, "B")},
       V{"UC:A>B", "UC:B>A"}},
      {"same instant: listed first is remembered first", {seen(0, "A"), seen(0, "B")}, V{"UC:A>B"}},
      {"same instant, other listing", {seen(0, "B"), seen(0, "A")}, V{"UC:B>A"}},
      {"spaces around a serial", {seen(0, "A"), seen(1, "  A \n")}, V{}},
      {"white space only is skipped", {seen(0, "A"), seen(1, " \t"), seen(2, "A")}, V{}},
      {"distinct slots",
       {seen(0, "A", {}, "UC"), seen(1, "B", {}, "UM"), seen(2, "C", {}, "UY")},
       V{}},
      {"slot keys exact", {seen(0, "A", {}, "UC"), seen(1, "B", {}, "uc")}, V{}},
      {"equal dates ordered by slot key",
       {seen(0, "B", {}, "UM"), seen(0, "A", {}, "UC"), seen(1, "C", {}, "UM"),
        seen(1, "D", {}, "UC")},
       V{"UC:A>D", "UM:B>C"}},
      {"first sighting only", {seen(0, "A")}, V{}},
      {"nothing", {}, V{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(serialPairs(Diff::changes(c.observations)), c.expected) << c.name;
  }
}

TEST(CartridgeSerialDiff, RecordFieldsAndLatestOldVolume) {
  // The old volume is the last one seen for the old serial, 40.5 and not 100. The new serial is
  // trimmed before it goes into the record and its id.
  auto found =
      Diff::changes({seen(0, "OLD", 100.0), seen(60, "OLD", 40.5), seen(120, " NEW ", 125.0)});
  ASSERT_EQ(found.size(), 1u);
  const auto& r = found[0];
  EXPECT_EQ(r.id, "UC|NEW|2024-05-01");
  EXPECT_EQ(r.date, t0 + seconds(120));
  EXPECT_EQ(r.kind, CartridgeChangeKind::ink);
  EXPECT_EQ(r.displayName, "Cyan");
  EXPECT_EQ(r.oldSerial, "OLD");
  EXPECT_EQ(r.newSerial, "NEW");
  EXPECT_EQ(r.oldRemainMl, 40.5);
  EXPECT_EQ(r.newRemainMl, 125.0);
}

Waste::Event full(int s) {
  return {Waste::Event::Kind::full, t0 + seconds(s)};
}
Waste::Event removed(int s) {
  return {Waste::Event::Kind::removed, t0 + seconds(s)};
}
Waste::Event installed(int s) {
  return {Waste::Event::Kind::installed, t0 + seconds(s)};
}

// The sequences compare dates only; the other fields are covered by the test for the whole record.
std::vector<Instant> dates(const std::vector<CartridgeChangeRecord>& records) {
  std::vector<Instant> out;
  for (const auto& r : records) out.push_back(r.date);
  return out;
}

// A removal counts only after a full tank, and an installation completes the change only after
// both; the record then takes the installation's date and the flags are cleared. An installation
// too early gives nothing but leaves "full" set, and a repeated "full" does not undo a removal.
// Within one instant the order is full, removed, installed, however they are listed.
TEST(WasteTankChanges, Sequences) {
  using D = std::vector<Instant>;
  struct Case {
    const char* name;
    std::vector<Waste::Event> events;
    D expected;
  } cases[] = {
      {"full, removed, installed", {full(0), removed(10), installed(20)}, D{t0 + seconds(20)}},
      {"one instant, listed in order", {full(5), removed(5), installed(5)}, D{t0 + seconds(5)}},
      {"one instant, listed backwards", {installed(5), removed(5), full(5)}, D{t0 + seconds(5)}},
      {"one instant, mixed", {removed(5), installed(5), full(5)}, D{t0 + seconds(5)}},
      {"full, installed: nothing", {full(0), installed(10)}, D{}},
      {"full, installed, removed, installed",
       {full(0), installed(10), removed(20), installed(30)},
       D{t0 + seconds(30)}},
      {"removed before full", {removed(0), full(10), installed(20)}, D{}},
      {"second installed finds the flags cleared",
       {full(0), removed(10), installed(20), installed(30)},
       D{t0 + seconds(20)}},
      {"repeated full", {full(0), removed(10), full(15), installed(20)}, D{t0 + seconds(20)}},
      {"no time limit",
       {full(0), removed(86400 * 40), installed(86400 * 80)},
       D{t0 + seconds(86400 * 80)}},
      {"two sequences",
       {full(0), removed(1), installed(2), full(3), removed(4), installed(5)},
       D{t0 + seconds(2), t0 + seconds(5)}},
      {"installed alone", {installed(0)}, D{}},
  };
  for (const auto& c : cases) EXPECT_EQ(dates(Waste::changes(c.events)), c.expected) << c.name;
}

TEST(WasteTankChanges, RecordIsTheWasteRecord) {
  auto found = Waste::changes({full(0), removed(1), installed(2)});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], wasteTankChangeRecord(t0 + seconds(2)));
}

TEST(WasteTankEvents, FromAlarmsAndPresence) {
  auto alarm = [](int s, std::string code) {
    return AlarmRecord::make(t0 + seconds(s), std::move(code), "", "");
  };
  // Code 5027 becomes a full event and 5028 a removed one, with spaces around the code ignored.
  // Other codes, such as 5105, give no event.
  std::vector<AlarmRecord> alarms = {alarm(30, "5028"), alarm(10, "5027\n"), alarm(20, "5105"),
                                     alarm(40, " 5027")};
  // In time order these are present at 50, absent at 60, present at 70, absent at 80 and present
  // at 90. Only a step from absent to present gives an installed event, so 70 and 90 count. A step
  // to absent gives none: removals come from the alarms.
  std::vector<Waste::PresenceSample> presence = {{t0 + seconds(70), true},
                                                 {t0 + seconds(50), true},
                                                 {t0 + seconds(60), false},
                                                 {t0 + seconds(80), false},
                                                 {t0 + seconds(90), true}};
  auto events = Waste::events(alarms, presence);
  // Events from both sources come back as one list ordered by time.
  std::vector<Waste::Event> expected = {removed(30), full(10), full(40), installed(70),
                                        installed(90)};
  EXPECT_EQ(events, expected);

  // The first sample never counts; present throughout gives nothing.
  EXPECT_TRUE(Waste::events({}, {{t0, true}, {t0 + seconds(1), true}}).empty());
  EXPECT_TRUE(Waste::events({}, {{t0, false}}).empty());
  auto once = Waste::events({}, {{t0, true}, {t0 + seconds(1), false}, {t0 + seconds(2), true}});
  EXPECT_EQ(once, std::vector<Waste::Event>{installed(2)});
  // Samples of one instant keep their listed order.
  auto tie = Waste::events({}, {{t0, false}, {t0, true}, {t0, false}});
  // Reads as absent, present, absent, which holds one step to present. Sorted any other way, the
  // step could vanish.
  EXPECT_EQ(tie, std::vector<Waste::Event>{installed(0)});
}

}  // namespace
}  // namespace tintwell
