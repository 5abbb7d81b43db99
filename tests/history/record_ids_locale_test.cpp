// Ids and date keys of history records carry local times; these run once per test zone.
#include <gtest/gtest.h>

#include "base/local_date.hpp"
#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/cartridge_serial_diff.hpp"
#include "history/waste_tank_change_detector.hpp"
#include "support/instants.hpp"
#include "support/local_settings.hpp"

namespace tintwell {
namespace {

using test_support::utc;
using namespace std::chrono_literals;

// One expected text per test zone. here() gives the Berlin text when that zone is set and the
// Kolkata text otherwise, so these tests must run in one of the two.
struct Expected {
  std::string berlin;
  std::string kolkata;
  const std::string& here() const { return test::inZone("Europe/Berlin") ? berlin : kolkata; }
};

// The start of a local day as an instant, which lets a test hold in both zones. The day must be a
// valid one, since the result is dereferenced unchecked.
Instant dayStart(int y, int m, int d) {
  return *startOfLocalDay(LocalDate{y, m, d});
}

// The text is local time without an offset: Berlin is one hour ahead of UTC in winter and two in
// summer, Kolkata five and a half all year. Two instants an hour apart can therefore share one
// text in Berlin's autumn change.
TEST(AlarmTimestamp, LocalTimeWithTruncatedMilliseconds) {
  struct Case {
    Instant at;
    Expected text;
  } cases[] = {
      {utc(2024, 1, 15, 11, 0, 30, 123000), {"2024-01-15T12:00:30.123", "2024-01-15T16:30:30.123"}},
      // The fraction is cut, never rounded up into the next second.
      {utc(2024, 7, 15, 11, 0, 30, 999600), {"2024-07-15T13:00:30.999", "2024-07-15T16:30:30.999"}},
      {utc(2024, 12, 31, 22, 59, 59, 999999),
       {"2024-12-31T23:59:59.999", "2025-01-01T04:29:59.999"}},
      {utc(2024, 12, 31, 18, 29, 59, 999999),
       {"2024-12-31T19:29:59.999", "2024-12-31T23:59:59.999"}},
      {utc(2024, 12, 31, 23, 0, 0), {"2025-01-01T00:00:00.000", "2025-01-01T04:30:00.000"}},
      // Spring forward in Berlin: 02:00 local does not exist.
      {utc(2024, 3, 31, 0, 59, 59, 1000), {"2024-03-31T01:59:59.001", "2024-03-31T06:29:59.001"}},
      {utc(2024, 3, 31, 1, 0, 0), {"2024-03-31T03:00:00.000", "2024-03-31T06:30:00.000"}},
      // Fall back: 02:30 happens twice in Berlin.
      {utc(2024, 10, 27, 0, 30, 0), {"2024-10-27T02:30:00.000", "2024-10-27T06:00:00.000"}},
      {utc(2024, 10, 27, 1, 30, 0), {"2024-10-27T02:30:00.000", "2024-10-27T07:00:00.000"}},
      // Before 1970.
      {utc(1969, 12, 31, 22, 59, 59, 500), {"1969-12-31T23:59:59.000", "1970-01-01T04:29:59.000"}},
  };
  // Before 1970 the count since the epoch is negative, and the cut must still go to the earlier
  // millisecond. 22:59:59.0005 UTC lies 3600.9995 s before the epoch and gives .000; cutting
  // toward zero would leave 3600.999 s and give .001.
  for (const auto& c : cases) EXPECT_EQ(alarmTimestampString(c.at), c.text.here());
}

// The id joins code, message and local timestamp with bars. The message goes in with its blanks,
// while level and title play no part.
TEST(AlarmRecord, IdRule) {
  auto r = AlarmRecord::make(utc(2024, 7, 15, 11, 0, 30, 123000), "5027", "error", " full ", "T");
  const Expected stamp{"2024-07-15T13:00:30.123", "2024-07-15T16:30:30.123"};
  EXPECT_EQ(r.id, "5027| full |" + stamp.here());
  EXPECT_EQ(r.title, "T");
}

TEST(AlarmJSON, MissingOrForeignIdIsRebuiltInTheCurrentZone) {
  JSONValue::Object o = {{"date", JSONValue::number(1714557630.5)},  // 2024-05-01 10:00:30.5 UTC
                         {"code", JSONValue::string("5027")},
                         {"level", JSONValue::string("error")},
                         {"message", JSONValue::string("full")}};
  const Expected stamp{"2024-05-01T12:00:30.500", "2024-05-01T15:30:30.500"};
  // Same form as the id of a new record, with the stamp taken from the date field. An id rebuilt
  // this way depends on the zone in which the record is read.
  const std::string rebuilt = "5027|full|" + stamp.here();
  auto r = AlarmRecord::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970);
  EXPECT_EQ(r.title, "");
  EXPECT_EQ(r.id, rebuilt);

  o["id"] = JSONValue::null();
  o["title"] = JSONValue::null();
  EXPECT_EQ(AlarmRecord::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970), r);
  // A stored id is kept only if it holds a capital T, the letter between date and time in a stamp;
  // a lower-case one isn't enough.
  o["id"] = JSONValue::string("no capital letter t here");
  EXPECT_EQ(AlarmRecord::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970).id, rebuilt);
  // A stored id with a "T" stays, even when it does not follow the rule.
  o["id"] = JSONValue::string("anything with a T");
  EXPECT_EQ(AlarmRecord::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970).id,
            "anything with a T");
}

// Day key and serial both use local time: 21:59 UTC on June 30 is 23:59 that day in Berlin but
// 03:29 on July 1 in Kolkata, whose midnight falls at 18:30 UTC. The serial holds no date, so by
// itself it can't tell two days apart.
TEST(DayKeyString, LocalDaysAroundMidnightAndDaylightSaving) {
  struct Case {
    Instant at;
    Expected day;
    Expected waste;
  } cases[] = {
      {utc(2024, 6, 30, 21, 59),
       {"2024-06-30", "2024-07-01"},
       {"installed-235900", "installed-032900"}},
      {utc(2024, 6, 30, 22, 1),
       {"2024-07-01", "2024-07-01"},
       {"installed-000100", "installed-033100"}},
      {utc(2024, 1, 15, 18, 29, 59),
       {"2024-01-15", "2024-01-15"},
       {"installed-192959", "installed-235959"}},
      {utc(2024, 1, 15, 18, 30),
       {"2024-01-15", "2024-01-16"},
       {"installed-193000", "installed-000000"}},
      // Berlin's spring-forward day is 23 hours long: 23:00 UTC to 22:00 UTC.
      {utc(2024, 3, 30, 23, 0),
       {"2024-03-31", "2024-03-31"},
       {"installed-000000", "installed-043000"}},
      {utc(2024, 3, 31, 1, 0),
       {"2024-03-31", "2024-03-31"},
       {"installed-030000", "installed-063000"}},
      {utc(2024, 3, 31, 21, 59, 59),
       {"2024-03-31", "2024-04-01"},
       {"installed-235959", "installed-032959"}},
      {utc(2024, 3, 31, 22, 0),
       {"2024-04-01", "2024-04-01"},
       {"installed-000000", "installed-033000"}},
      // Fall back: 02:30:05 happens twice in Berlin, and both give one serial.
      {utc(2024, 10, 27, 0, 30, 5),
       {"2024-10-27", "2024-10-27"},
       {"installed-023005", "installed-060005"}},
      {utc(2024, 10, 27, 1, 30, 5),
       {"2024-10-27", "2024-10-27"},
       {"installed-023005", "installed-070005"}},
      {utc(2024, 10, 27, 22, 59, 59),
       {"2024-10-27", "2024-10-28"},
       {"installed-235959", "installed-042959"}},
      {utc(2024, 10, 27, 23, 0),
       {"2024-10-28", "2024-10-28"},
       {"installed-000000", "installed-043000"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dayKeyString(c.at), c.day.here());
    EXPECT_EQ(wasteTankInstallSerial(c.at), c.waste.here());
  }
}

CartridgeChangeRecord inkChange(Instant date, std::string newSerial) {
  CartridgeChangeRecord r;
  // Must come before newSerial is moved from below, since the move may leave the parameter without
  // its text.
  r.id = cartridgeChangeId("UC", newSerial, date);
  r.date = date;
  r.colorKey = "UC";
  r.oldSerial = "OLD";
  r.newSerial = std::move(newSerial);
  return r;
}

TEST(CartridgeChangeIds, OneChangePerLocalDay) {
  // 23:59 and 00:01 local time are different days.
  auto late = inkChange(dayStart(2024, 7, 1) - 1min, "S1");
  auto early = inkChange(dayStart(2024, 7, 1) + 1min, "S1");
  EXPECT_EQ(late.id, "UC|S1|2024-06-30");
  EXPECT_EQ(early.id, "UC|S1|2024-07-01");
  std::vector<CartridgeChangeRecord> list;
  // The first figure counts records added, the second those whose id was already there, as the {1,
  // 1} below shows for two records with one id.
  EXPECT_EQ(upsertCartridgeChanges({late, early}, list), (CartridgeChangeUpsertStats{2, 0}));

  // The first and the last half hour of the day the clocks change are one day, though in
  // Berlin they lie 22 hours apart in spring and 24 in autumn.
  for (LocalDate day : {LocalDate{2024, 3, 31}, LocalDate{2024, 10, 27}}) {
    list.clear();
    auto a = inkChange(*startOfLocalDay(day) + 30min, "S2");
    // Counts back from the start of the next day, because adding 24 hours would miss the end of a
    // day of 23 or 25 hours.
    auto b = inkChange(*startOfLocalDay(addingDays(day, 1)) - 30min, "S2");
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(upsertCartridgeChanges({b, a}, list), (CartridgeChangeUpsertStats{1, 1}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].date, a.date);
    if (test::inZone("Europe/Berlin")) {
      // The day is 23 or 25 hours long, less half an hour at each end. Kolkata's clocks don't
      // change on these days, so the check is for Berlin only.
      EXPECT_EQ(b.date - a.date, day.month == 3 ? 22h : 24h);
    }
  }
}

// The id takes its middle part from the serial and its end from the local day. 08:05:09.7 UTC
// gives 100509 in Berlin: the serial drops the fraction, the date field keeps it.
TEST(CartridgeChangeRecord, WasteRecord) {
  auto r = wasteTankChangeRecord(utc(2024, 7, 15, 8, 5, 9, 700000));
  const Expected local{"installed-100509", "installed-133509"};
  const std::string serial = local.here();
  EXPECT_EQ(r.id, "waste|" + serial + "|2024-07-15");
  EXPECT_EQ(r.date, utc(2024, 7, 15, 8, 5, 9, 700000));
  EXPECT_EQ(r.kind, CartridgeChangeKind::waste);
  EXPECT_EQ(r.displayName, "Waste ink cartridge");
  EXPECT_EQ(r.colorKey, "waste");
  EXPECT_EQ(r.oldSerial, "full");
  EXPECT_EQ(r.newSerial, serial);
  EXPECT_EQ(r.oldRemainMl, std::nullopt);
  EXPECT_EQ(r.newRemainMl, std::nullopt);
  EXPECT_EQ(r.changeSummary(), "Full → removed → installed");
}

TEST(ChangeDetection, RecordsCarryLocalDays) {
  namespace Diff = CartridgeSerialDiff;
  namespace Waste = WasteTankChangeDetector;
  const Instant midnight = dayStart(2024, 5, 2);
  Diff::Observation a{midnight - 1h,         "moist-1", "M1", {}, CartridgeChangeKind::moist,
                      "Moisturizing Fluid 1"};
  Diff::Observation b{midnight + 1h,         "moist-1", "M2", {}, CartridgeChangeKind::moist,
                      "Moisturizing Fluid 1"};
  // The observations are passed newest first, and the change from M1 to M2 is still found. It is
  // dated by the first sight of M2, an hour after midnight; M1 itself gives no record.
  auto found = Diff::changes({b, a});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, "moist-1|M2|2024-05-02");

  // The three events give one record, dated by the install. Full and removed fall on the day
  // before, so taking either date would put 2024-05-01 in the id.
  auto waste = Waste::changes({{Waste::Event::Kind::full, midnight - 2h},
                               {Waste::Event::Kind::removed, midnight - 1h},
                               {Waste::Event::Kind::installed, midnight + 5s}});
  ASSERT_EQ(waste.size(), 1u);
  EXPECT_EQ(waste[0].id, "waste|installed-000005|2024-05-02");
}

}  // namespace
}  // namespace tintwell
