/*
 * Checks the records of changed cartridges: their one-line summary, merging them into a list by
 * id, and the JSON form of these records, of known serials and of refill resets. The id holds the
 * colour key, the new serial and the day, so repeated sightings of one change on one day fall
 * together. Fixed cases pin the merge rules, then plainUpsert, a slow reference written here, must
 * agree with upsertCartridgeChanges on random input.
 */
#include "history/cartridge_change_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "../support/instants.hpp"

namespace tintwell {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using test_support::utc;

// Builds an ink change with the id that belongs to it. The old serial is not part of that id, so
// two records that differ only there still merge.
CartridgeChangeRecord inkChange(Instant date, std::string newSerial, std::string oldSerial = "OLD",
                                std::string colorKey = "UC") {
  CartridgeChangeRecord r;
  // Must come before the moves below, which may leave colorKey and newSerial empty.
  r.id = cartridgeChangeId(colorKey, newSerial, date);
  r.date = date;
  r.kind = CartridgeChangeKind::ink;
  r.displayName = "Cyan";
  r.colorKey = std::move(colorKey);
  r.oldSerial = std::move(oldSerial);
  r.newSerial = std::move(newSerial);
  return r;
}

// A serial of more than ten characters is cut to its last ten behind "…": "0123456789X" has eleven
// and loses its "0". Ten or fewer stay whole, and an empty serial leaves its side of the arrow
// blank.
TEST(CartridgeChangeSummary, Cases) {
  CartridgeChangeRecord r;
  struct Case {
    const char* oldSerial;
    const char* newSerial;
    const char* expected;
  } cases[] = {
      {"ABCDEFGHIJ", "0123456789X", "ABCDEFGHIJ → …123456789X"},
      {"", "NEW", " → NEW"},
      // Ten user-perceived characters, more bytes.
      {"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", "N",
       "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301 → N"},
      {"Xe\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", "N",
       "…e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301 → N"},
  };
  for (const auto& c : cases) {
    r.oldSerial = c.oldSerial;
    r.newSerial = c.newSerial;
    EXPECT_EQ(r.changeSummary(), c.expected);
  }
  // The serials of the last case are still set, yet a waste change has a fixed text and ignores
  // them.
  r.kind = CartridgeChangeKind::waste;
  EXPECT_EQ(r.changeSummary(), "Full → removed → installed");
}

TEST(UpsertCartridgeChange, MergeKeepsEarlierDateAndKnownValues) {
  const Instant t = utc(2024, 5, 1, 10);
  // Two hours later than the second record but on the same day, so both get the id
  // "UC|S1|2024-05-01".
  auto first = inkChange(t + hours(2), "S1", "");
  first.displayName = "";
  auto second = inkChange(t, "S1", "OLD");
  second.oldRemainMl = 12.5;
  second.newRemainMl = 125;
  second.displayName = "Cyan";
  std::vector<CartridgeChangeRecord> list = {first};
  // The incoming record is the earlier one, so its date replaces the stored one, and its values
  // fill the blanks.
  EXPECT_FALSE(upsertCartridgeChange(second, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].date, t);
  EXPECT_EQ(list[0].oldSerial, "OLD");
  EXPECT_EQ(list[0].oldRemainMl, 12.5);
  EXPECT_EQ(list[0].newRemainMl, 125);
  EXPECT_EQ(list[0].displayName, "Cyan");

  // This is 12:59:59, later than the stored date, so the date must stay at t this time.
  auto third = inkChange(t - seconds(1) + hours(3), "S1", "OTHER");  // same day, later
  third.oldRemainMl = 1;
  third.newRemainMl = 2;
  third.displayName = "Other";
  // Kind and colour key are changed after the id was built. The id still matches, and the merge
  // must leave both fields of the stored record alone.
  third.kind = CartridgeChangeKind::moist;
  third.colorKey = "moist-1";
  EXPECT_FALSE(upsertCartridgeChange(third, list));
  EXPECT_EQ(list[0].date, t);
  EXPECT_EQ(list[0].oldSerial, "OLD");
  EXPECT_EQ(list[0].oldRemainMl, 12.5);
  EXPECT_EQ(list[0].newRemainMl, 125);
  EXPECT_EQ(list[0].displayName, "Cyan");
  EXPECT_EQ(list[0].kind, CartridgeChangeKind::ink);
  EXPECT_EQ(list[0].colorKey, "UC");
}

TEST(UpsertCartridgeChanges, BatchAndOrder) {
  const Instant t = utc(2024, 5, 1, 10);
  std::vector<CartridgeChangeRecord> list;
  auto a = inkChange(t, "A");
  // The second copy meets the first one within the same batch: one added, one updated.
  EXPECT_EQ(upsertCartridgeChanges({a, a}, list), (CartridgeChangeUpsertStats{1, 1}));
  // B arrives later the same day, then earlier: one record at the earlier date.
  auto stats =
      upsertCartridgeChanges({inkChange(t - minutes(1), "D"), inkChange(t + minutes(1), "B"),
                              inkChange(t, "C"), inkChange(t, "B")},
                             list);
  // D, the later B and C are added; the earlier B updates the B already in the list.
  EXPECT_EQ(stats, (CartridgeChangeUpsertStats{3, 1}));
  std::vector<std::string> ids;
  for (const auto& r : list) ids.push_back(r.id);
  // Newest first, then id descending as text. C, B and A share the date t, and D is a minute
  // older. B stands between C and A only because its merge moved it back to t and the list was
  // sorted again; at its first date it would lead.
  EXPECT_EQ(ids, (std::vector<std::string>{"UC|C|2024-05-01", "UC|B|2024-05-01", "UC|A|2024-05-01",
                                           "UC|D|2024-05-01"}));
  EXPECT_EQ(list[1].date, t);
}

// Holds the required keys only. The two remaining volumes are left out, as both may be missing.
// The date is 2024-05-01 10:00 UTC.
const JSONValue::Object storedChange() {
  return {{"id", JSONValue::string("UC|S1|2024-05-01")},
          {"date", JSONValue::number(1714557600)},
          {"kind", JSONValue::string("ink")},
          {"displayName", JSONValue::string("Cyan")},
          {"colorKey", JSONValue::string("UC")},
          {"oldSerial", JSONValue::string("S0")},
          {"newSerial", JSONValue::string("S1")}};
}

TEST(CartridgeChangeJSON, OptionalRemainValues) {
  auto r = CartridgeChangeRecord::fromJSON(JSONValue::object(storedChange()),
                                           DateCoding::secondsSince1970);
  EXPECT_EQ(r.date, utc(2024, 5, 1, 10));
  EXPECT_EQ(r.oldRemainMl, std::nullopt);
  EXPECT_EQ(r.newRemainMl, std::nullopt);
  JSONValue back = r.toJSON(DateCoding::secondsSince1970);
  // Writing the record back gives exactly the object that was read: a missing volume stays missing
  // and is not written as null.
  EXPECT_EQ(back, JSONValue::object(storedChange()));
  EXPECT_EQ(back.member("oldRemainMl"), nullptr);

  auto o = storedChange();
  // An explicit null reads the same as a missing key.
  o["oldRemainMl"] = JSONValue::null();
  o["newRemainMl"] = JSONValue::number(80.5);
  r = CartridgeChangeRecord::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970);
  EXPECT_EQ(r.oldRemainMl, std::nullopt);
  EXPECT_EQ(r.newRemainMl, 80.5);
  for (auto coding : {DateCoding::secondsSince1970, DateCoding::secondsSince2001}) {
    EXPECT_EQ(CartridgeChangeRecord::fromJSON(r.toJSON(coding), coding), r);
  }
  for (const char* kind : {"ink", "moist", "waste"}) {
    o["kind"] = JSONValue::string(kind);
    EXPECT_EQ(cartridgeChangeKindText(CartridgeChangeRecord::fromJSON(JSONValue::object(o),
                                                                      DateCoding::secondsSince1970)
                                          .kind),
              kind);
  }
}

TEST(CartridgeChangeJSON, BadStoredRecordsFailClearly) {
  for (const char* key :
       {"id", "date", "kind", "displayName", "colorKey", "oldSerial", "newSerial"}) {
    auto o = storedChange();
    o.erase(key);
    EXPECT_THROW(
        CartridgeChangeRecord::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970),
        JSONDecodingError)
        << key;
  }
  // The kind is matched exactly: another case, an unknown word and an empty text are all refused,
  // with an error that names the field.
  for (const char* kind : {"Ink", "cartridge", ""}) {
    auto o = storedChange();
    o["kind"] = JSONValue::string(kind);
    try {
      CartridgeChangeRecord::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970);
      ADD_FAILURE() << kind;
    } catch (const JSONDecodingError& e) {
      EXPECT_NE(std::string(e.what()).find("kind"), std::string::npos) << e.what();
    }
  }
  auto o = storedChange();
  // An optional value must still have the right type when it is there; the text "80" is not
  // converted to a number.
  o["newRemainMl"] = JSONValue::string("80");
  EXPECT_THROW(CartridgeChangeRecord::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970),
               JSONDecodingError);
}

TEST(KnownCartridgeSerialJSON, RoundTripAndRequiredSerial) {
  KnownCartridgeSerial k{"S1", std::nullopt};
  JSONValue j = k.toJSON();
  // An unknown volume is left out of the JSON, while a record without its serial is refused.
  EXPECT_EQ(j.member("remainMl"), nullptr);
  EXPECT_EQ(KnownCartridgeSerial::fromJSON(j), k);
  k.remainMl = 42;
  EXPECT_EQ(KnownCartridgeSerial::fromJSON(k.toJSON()), k);
  EXPECT_THROW(
      KnownCartridgeSerial::fromJSON(JSONValue::object({{"remainMl", JSONValue::number(1)}})),
      JSONDecodingError);
}

TEST(CartridgeRefillResetJSON, AllKeysRequired) {
  CartridgeRefillReset reset{"UV-C", utc(2024, 5, 1), 125};
  for (auto coding : {DateCoding::secondsSince1970, DateCoding::secondsSince2001}) {
    EXPECT_EQ(CartridgeRefillReset::fromJSON(reset.toJSON(coding), coding), reset);
  }
  for (const char* key : {"tankKey", "date", "startingMl"}) {
    // The object is copied with auto because the JSON value it comes from is a temporary that ends
    // with this statement; a reference would dangle.
    auto o = *reset.toJSON(DateCoding::secondsSince1970).objectValue();
    o.erase(key);
    EXPECT_THROW(CartridgeRefillReset::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970),
                 JSONDecodingError)
        << key;
  }
}

// The plain form of the merge: a search and a stable sort per record.
CartridgeChangeUpsertStats plainUpsert(const std::vector<CartridgeChangeRecord>& incoming,
                                       std::vector<CartridgeChangeRecord>& list) {
  CartridgeChangeUpsertStats stats;
  for (const auto& r : incoming) {
    // Only the id decides, with no time window as for alarms. Where the stored list holds an id
    // twice, the first one takes the merge.
    auto it = std::find_if(list.begin(), list.end(), [&](auto& s) { return s.id == r.id; });
    if (it != list.end()) {
      // Keeps the earlier date. This can move the record in the order, so the sort below is needed
      // after a merge as well as after an addition.
      it->date = std::min(it->date, r.date);
      if (it->oldSerial.empty() && !r.oldSerial.empty()) it->oldSerial = r.oldSerial;
      // Tests whether a volume is known, not whether it is zero: a stored 0 is kept, and only
      // nullopt is filled.
      if (!it->oldRemainMl) it->oldRemainMl = r.oldRemainMl;
      if (!it->newRemainMl) it->newRemainMl = r.newRemainMl;
      if (it->displayName.empty()) it->displayName = r.displayName;
      ++stats.updated;
    } else {
      list.push_back(r);
      ++stats.added;
    }
    std::stable_sort(list.begin(), list.end(), cartridgeChangeSortsBefore);
  }
  return stats;
}

TEST(UpsertCartridgeChanges, SameResultAsPlainMergeOnRandomInput) {
  std::mt19937 rng(11);
  const Instant base = utc(2024, 5, 1, 10);
  std::uniform_int_distribution<int> serial(0, 5), minute(0, 8), pick(0, 9);
  auto randomChange = [&] {
    // Six serials within nine minutes of one day give few distinct ids, so most batches of some
    // size hold repeats with different dates.
    auto r = inkChange(base + minutes(minute(rng)), "S" + std::to_string(serial(rng)),
                       pick(rng) < 3 ? "" : "O" + std::to_string(pick(rng)));
    if (pick(rng) < 3) r.displayName = "";
    if (pick(rng) < 4) r.oldRemainMl = pick(rng);
    if (pick(rng) < 4) r.newRemainMl = pick(rng);
    // Stored data may hold duplicate ids; give some records ids that tie with others.
    if (pick(rng) == 0) r.id = "UC|S0|2024-05-01";
    return r;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<CartridgeChangeRecord> stored;
    for (int i = 0; i < round % 15; ++i) stored.push_back(randomChange());
    // Every third round keeps the stored list unsorted, so the merge has to cope with such a list
    // as well.
    if (round % 3 != 0) sortCartridgeChanges(stored);
    std::vector<CartridgeChangeRecord> batch;
    for (int i = 0; i < 1 + round % 25; ++i) batch.push_back(randomChange());
    auto expected = stored;
    auto expectedStats = plainUpsert(batch, expected);
    auto actual = stored;
    // An assert, so the test ends at the first round that differs and names it; the fixed seed
    // lets that round be repeated.
    ASSERT_EQ(upsertCartridgeChanges(batch, actual), expectedStats) << "round " << round;
    ASSERT_EQ(actual, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace tintwell
