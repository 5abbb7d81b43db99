/*
 * Checks how single maintenance observations are folded into one lasting snapshot, and how both
 * are read from and written to JSON. Printer data goes through the lenient readers jsonInt and
 * jsonDate, which give nothing for input they can't use, while stored records go through fromJSON,
 * which throws on a wrong type or a missing required key. Both record types carry a
 * MaintenanceValues, and merge brings the observation's values into the snapshot's. The stored
 * form is compared key by key and in two date codings.
 */
#include "history/maintenance_snapshot.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tintwell {
namespace {

// The result is dereferenced unchecked, so callers must pass seconds that fit an Instant.
Instant at(double unixSeconds) {
  return *instantFromUnixSeconds(unixSeconds);
}

// A merge never lowers a counter or moves a date back: the larger count and the later date win,
// and an absent side loses to a present one. An observed 5 against a stored 7 therefore leaves 7.
TEST(MaintenanceSnapshot, MergeKeepsLargestCountersAndLatestDates) {
  struct Case {
    std::optional<std::int64_t> stored, observed, expected;
  };
  const std::vector<Case> counters = {
      {std::nullopt, 5, 5},
      {7, 5, 7},
      {7, std::nullopt, 7},
      {7, 7, 7},
      {3, 9, 9},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : counters) {
    MaintenanceSnapshot snapshot;
    snapshot.values.head2FlashCleanCount = c.stored;
    MaintenanceObservation observation;
    observation.values.head2FlashCleanCount = c.observed;
    snapshot.merge(observation);
    EXPECT_EQ(snapshot.values.head2FlashCleanCount, c.expected);
  }

  MaintenanceSnapshot snapshot;
  snapshot.values.inkPadCleanedAt = at(100);
  snapshot.values.wiperBladeCleanedAt = at(300);
  snapshot.values.wiperBladeReplacedAt = at(50);
  // Local dates are kept apart from observed ones: the merge brings inkPadCleanedAt to 200 and
  // leaves this one at 10.
  snapshot.localInkPadCleanedAt = at(10);
  MaintenanceObservation observation;
  observation.values.inkPadCleanedAt = at(200);      // later: replaces
  observation.values.wiperBladeCleanedAt = at(250);  // earlier: ignored
  observation.values.inkPadReplacedAt = at(20);      // fills
  observation.source = MaintenanceSource::studio;
  observation.observedAt = at(400);
  snapshot.merge(observation);
  EXPECT_EQ(snapshot.values.inkPadCleanedAt, at(200));
  EXPECT_EQ(snapshot.values.wiperBladeCleanedAt, at(300));
  EXPECT_EQ(snapshot.values.inkPadReplacedAt, at(20));
  EXPECT_EQ(snapshot.values.wiperBladeReplacedAt, at(50));  // absent never clears
  EXPECT_EQ(snapshot.localInkPadCleanedAt, at(10));
  EXPECT_EQ(snapshot.lastSource, MaintenanceSource::studio);
  EXPECT_EQ(snapshot.lastSyncedAt, at(400));

  // An observation without values still records where and when.
  MaintenanceObservation empty;
  empty.observedAt = at(500);
  snapshot.merge(empty);
  // The source goes back to live because a new observation starts with that value and only its
  // time was set here.
  EXPECT_EQ(snapshot.lastSource, MaintenanceSource::live);
  EXPECT_EQ(snapshot.lastSyncedAt, at(500));
  EXPECT_EQ(snapshot.values.inkPadCleanedAt, at(200));
}

// Emptiness depends on values and local dates; knowing when and from where the last sync came
// doesn't fill a snapshot.
TEST(MaintenanceSnapshot, EmptinessAndValues) {
  MaintenanceSnapshot snapshot;
  EXPECT_TRUE(snapshot.isEmpty());
  snapshot.lastSource = MaintenanceSource::live;
  snapshot.lastSyncedAt = at(1);
  EXPECT_TRUE(snapshot.isEmpty());
  snapshot.localWiperBladeReplacedAt = at(2);
  EXPECT_FALSE(snapshot.isEmpty());

  MaintenanceObservation observation;
  observation.observedAt = at(3);
  EXPECT_FALSE(observation.hasAnyValue());
  EXPECT_EQ(observation.totalCleanCount(), 0);
  // A counter that is present with value 0 counts as a value; presence matters, not size.
  observation.values.head1DeepCleanCount = 0;
  EXPECT_TRUE(observation.hasAnyValue());
  MaintenanceObservation dated;
  dated.values.wiperBladeReplacedAt = at(4);
  EXPECT_TRUE(dated.hasAnyValue());

  observation.values.head1StandardCleanCount = 4;
  observation.values.head2DeepCleanCount = 5;
  EXPECT_EQ(observation.totalCleanCount(), 9);
  // The total stops at the 64 bit maximum, since 4 + 0 + 5 plus max would overflow. The sums of a
  // counter sample become absent in that case instead.
  observation.values.head2FlashCleanCount = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(observation.totalCleanCount(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(laterDate(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(laterDate(at(1), std::nullopt), at(1));
  EXPECT_EQ(laterDate(at(1), at(2)), at(2));
}

// Numbers are cut toward zero, so -12.7 gives -12, not -13. Text must be a whole decimal integer
// with at most a sign: "+42" passes, " 42" and "4.2" don't. Booleans, null and lists give no
// value.
TEST(MaintenanceSnapshot, ReadsIntegersFromPrinterJSON) {
  // "min" is the lowest 64 bit value and still fits. "two63" is one above the highest and must be
  // refused, both as number and as text, not clamped or wrapped.
  const JSONValue config = JSONValue::parse(R"({
    "int": 12, "float": 12.0, "fraction": 12.7, "negativeFraction": -12.7,
    "text": "42", "plus": "+42", "minus": "-7", "decimalText": "4.2", "spaced": " 42",
    "empty": "", "letters": "abc", "yes": true, "nothing": null, "list": [1],
    "huge": 1e20, "min": -9223372036854775808, "two63": 9223372036854775808,
    "bigText": "9223372036854775808"})");
  struct Case {
    const char* key;
    std::optional<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {"int", 12},
      {"float", 12},
      {"fraction", 12},
      {"negativeFraction", -12},
      {"text", 42},
      {"plus", 42},
      {"minus", -7},
      {"decimalText", std::nullopt},
      {"spaced", std::nullopt},
      {"empty", std::nullopt},
      {"letters", std::nullopt},
      {"yes", std::nullopt},
      {"nothing", std::nullopt},
      {"list", std::nullopt},
      {"huge", std::nullopt},
      {"min", std::numeric_limits<std::int64_t>::min()},
      {"two63", std::nullopt},
      {"bigText", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonInt(config, c.key), c.expected) << c.key;
  // Keys are looked up in objects, so "0" doesn't pick the first element of an array.
  EXPECT_EQ(jsonInt(JSONValue::array({JSONValue::number(1)}), "0"), std::nullopt);
  EXPECT_EQ(jsonInt(JSONValue::object(), "int"), std::nullopt);
}

// Numbers from 1000000000000 up are taken as milliseconds, smaller ones as seconds. So
// 1000000000000 / 1000 gives the same instant as 1000000000, while 999999999999, one below the
// limit, stays a count of seconds far in the future.
TEST(MaintenanceSnapshot, ReadsDatesFromPrinterJSON) {
  // Zero and negative numbers mean no date. A value that is infinite or doesn't fit an Instant
  // gives nothing either: "1e400" exceeds what a double holds, and 1e300 is too large even after
  // division by 1000.
  const JSONValue config = JSONValue::parse(R"({
    "seconds": 1000000000, "millis": 1000000000000, "almost": 999999999999,
    "fraction": 1000000000.25, "zero": 0, "negative": -5, "text": "1000000000",
    "letters": "soon", "infText": "inf", "hugeText": "1e400", "hugeMillis": 1e300,
    "spaced": " 1000000000", "flag": true})");
  struct Case {
    const char* key;
    std::optional<Instant> expected;
  };
  const std::vector<Case> cases = {
      {"seconds", at(1e9)},
      {"millis", at(1e9)},
      {"almost", at(999999999999)},
      {"fraction", at(1000000000.25)},
      {"zero", std::nullopt},
      {"negative", std::nullopt},
      {"text", at(1e9)},
      {"letters", std::nullopt},
      {"infText", std::nullopt},
      {"hugeText", std::nullopt},
      {"hugeMillis", std::nullopt},
      {"spaced", std::nullopt},
      {"flag", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonDate(config, c.key), c.expected) << c.key;
}

TEST(MaintenanceSnapshot, JSONFormsRoundTripInBothDateCodings) {
  MaintenanceObservation observation;
  observation.values.head1StandardCleanCount = 12;
  // The highest 64 bit value has no exact double, so it comes back intact only if integers are
  // written and parsed without passing through one.
  observation.values.head2DeepCleanCount = std::numeric_limits<std::int64_t>::max();
  // Microseconds that aren't round show whether a date keeps its full precision in both codings,
  // whose zero points lie 978307200 s apart.
  observation.values.inkPadReplacedAt = instantFromUnixMicroseconds(1'700'000'000'654321);
  observation.source = MaintenanceSource::studio;
  observation.observedAt = at(1'700'000'100);

  MaintenanceSnapshot snapshot;
  snapshot.merge(observation);
  snapshot.localWiperBladeCleanedAt = at(1'600'000'000.5);

  for (const auto coding : {DateCoding::secondsSince2001, DateCoding::secondsSince1970}) {
    // Goes through the written text and back, so that number formatting is tested too and not just
    // the in-memory form.
    const auto reparse = [](const JSONValue& json) { return JSONValue::parse(json.jsonText()); };
    EXPECT_EQ(MaintenanceObservation::fromJSON(reparse(observation.toJSON(coding)), coding),
              observation);
    EXPECT_EQ(MaintenanceSnapshot::fromJSON(reparse(snapshot.toJSON(coding)), coding), snapshot);
    EXPECT_EQ(MaintenanceSnapshot::fromJSON(MaintenanceSnapshot().toJSON(coding), coding),
              MaintenanceSnapshot());
  }
  const JSONValue json = observation.toJSON(DateCoding::secondsSince1970);
  // Two counters, one date, the source and the time of observation make five keys; absent fields
  // add none, not even as null.
  EXPECT_EQ(json.objectValue()->size(), 5u);
  EXPECT_EQ(*json.member("source")->stringValue(), "studio");
  EXPECT_EQ(MaintenanceObservation::stringValue(MaintenanceObservation::CodingKeys::observedAt),
            "observedAt");
  EXPECT_EQ(MaintenanceSnapshot::codingKey("localInkPadReplacedAt"),
            MaintenanceSnapshot::CodingKeys::localInkPadReplacedAt);
  EXPECT_EQ(MaintenanceSnapshot::codingKey("source"), std::nullopt);
}

// Stored settings and backups hold every field at the top level of the record's object,
// under the field's own name; these texts are that form, to the key.
TEST(MaintenanceSnapshot, StoredFormsKeepEveryFieldAtTheTopLevel) {
  // Each field has its own value, so swapped keys show up against the fixed text. A round trip
  // alone would miss a swap made in both directions.
  MaintenanceObservation observation;
  observation.values.head1StandardCleanCount = 1;
  observation.values.head1FlashCleanCount = 2;
  observation.values.head1DeepCleanCount = 3;
  observation.values.head2StandardCleanCount = 4;
  observation.values.head2FlashCleanCount = 5;
  observation.values.head2DeepCleanCount = 6;
  observation.values.inkPadCleanedAt = at(1'700'000'001);
  observation.values.inkPadReplacedAt = at(1'700'000'002);
  observation.values.wiperBladeCleanedAt = at(1'700'000'003);
  observation.values.wiperBladeReplacedAt = at(1'700'000'004.5);
  observation.source = MaintenanceSource::studio;
  observation.observedAt = at(1'700'000'010);
  const JSONValue observationForm = JSONValue::parse(R"({
    "head1StandardCleanCount": 1, "head1FlashCleanCount": 2, "head1DeepCleanCount": 3,
    "head2StandardCleanCount": 4, "head2FlashCleanCount": 5, "head2DeepCleanCount": 6,
    "inkPadCleanedAt": 1700000001, "inkPadReplacedAt": 1700000002,
    "wiperBladeCleanedAt": 1700000003, "wiperBladeReplacedAt": 1700000004.5,
    "source": "studio", "observedAt": 1700000010})");
  EXPECT_EQ(observation.toJSON(DateCoding::secondsSince1970), observationForm);
  EXPECT_EQ(MaintenanceObservation::fromJSON(observationForm, DateCoding::secondsSince1970),
            observation);

  MaintenanceSnapshot snapshot;
  snapshot.values.head1StandardCleanCount = 11;
  snapshot.values.head1FlashCleanCount = 12;
  snapshot.values.head1DeepCleanCount = 13;
  snapshot.values.head2StandardCleanCount = 14;
  snapshot.values.head2FlashCleanCount = 15;
  snapshot.values.head2DeepCleanCount = 16;
  snapshot.values.inkPadCleanedAt = at(1'600'000'001);
  snapshot.values.inkPadReplacedAt = at(1'600'000'002);
  snapshot.values.wiperBladeCleanedAt = at(1'600'000'003);
  snapshot.values.wiperBladeReplacedAt = at(1'600'000'004);
  snapshot.localInkPadCleanedAt = at(1'600'000'005);
  snapshot.localInkPadReplacedAt = at(1'600'000'006);
  snapshot.localWiperBladeCleanedAt = at(1'600'000'007);
  snapshot.localWiperBladeReplacedAt = at(1'600'000'008);
  snapshot.lastSource = MaintenanceSource::live;
  snapshot.lastSyncedAt = at(1'600'000'009);
  const JSONValue snapshotForm = JSONValue::parse(R"({
    "head1StandardCleanCount": 11, "head1FlashCleanCount": 12, "head1DeepCleanCount": 13,
    "head2StandardCleanCount": 14, "head2FlashCleanCount": 15, "head2DeepCleanCount": 16,
    "inkPadCleanedAt": 1600000001, "inkPadReplacedAt": 1600000002,
    "wiperBladeCleanedAt": 1600000003, "wiperBladeReplacedAt": 1600000004,
    "localInkPadCleanedAt": 1600000005, "localInkPadReplacedAt": 1600000006,
    "localWiperBladeCleanedAt": 1600000007, "localWiperBladeReplacedAt": 1600000008,
    "lastSource": "live", "lastSyncedAt": 1600000009})");
  EXPECT_EQ(snapshot.toJSON(DateCoding::secondsSince1970), snapshotForm);
  EXPECT_EQ(MaintenanceSnapshot::fromJSON(snapshotForm, DateCoding::secondsSince1970), snapshot);

  // An absent field leaves its key out; the others stay where they are.
  snapshot.values.head1DeepCleanCount.reset();
  snapshot.values.wiperBladeCleanedAt.reset();
  // Starts from a copy of the full form, so the comparison also shows that the other keys and
  // their values are unchanged.
  JSONValue::Object partial = *snapshotForm.objectValue();
  partial.erase("head1DeepCleanCount");
  partial.erase("wiperBladeCleanedAt");
  EXPECT_EQ(snapshot.toJSON(DateCoding::secondsSince1970), JSONValue::object(partial));
  EXPECT_EQ(MaintenanceSnapshot::fromJSON(JSONValue::object(partial), DateCoding::secondsSince1970),
            snapshot);
}

// read takes one function for counts and one for dates and calls them with the field name as key.
// Both functions add to the same list, so the check pins the order, six counts and then four
// dates, and shows that no field is asked for twice.
TEST(MaintenanceValues, ReadAsksForEachFieldByItsName) {
  std::vector<std::string> asked;
  const MaintenanceValues values = MaintenanceValues::read(
      [&](std::string_view key) -> std::optional<std::int64_t> {
        asked.emplace_back(key);
        if (key == "head2DeepCleanCount") return 7;
        return std::nullopt;
      },
      [&](std::string_view key) -> std::optional<Instant> {
        asked.emplace_back(key);
        if (key == "wiperBladeCleanedAt") return at(9);
        return std::nullopt;
      });
  const std::vector<std::string> keys = {"head1StandardCleanCount", "head1FlashCleanCount",
                                         "head1DeepCleanCount",     "head2StandardCleanCount",
                                         "head2FlashCleanCount",    "head2DeepCleanCount",
                                         "inkPadCleanedAt",         "inkPadReplacedAt",
                                         "wiperBladeCleanedAt",     "wiperBladeReplacedAt"};
  EXPECT_EQ(asked, keys);
  MaintenanceValues expected;
  expected.head2DeepCleanCount = 7;
  expected.wiperBladeCleanedAt = at(9);
  EXPECT_EQ(values, expected);
}

// Stored records are read more strictly than printer data: the count "3" as text is an error here,
// though jsonInt takes "42". Unknown keys such as "other" are passed over.
TEST(MaintenanceSnapshot, DecodingRejectsMissingOrUnknownSources) {
  const auto decodeObservation = [](const char* text) {
    return MaintenanceObservation::fromJSON(JSONValue::parse(text), DateCoding::secondsSince2001);
  };
  const auto observation = decodeObservation(
      R"({"source": "live", "observedAt": 0, "head1FlashCleanCount": 3, "other": "x"})");
  EXPECT_EQ(observation.values.head1FlashCleanCount, 3);
  // In this coding 0 is the start of 2001 in UTC, which is 978307200 in Unix seconds.
  EXPECT_EQ(observation.observedAt, at(978307200));

  struct Case {
    const char* json;
    const char* message;
  };
  // Messages are compared to the letter, so a change of wording in the decoder needs a change
  // here.
  const std::vector<Case> cases = {
      {R"({"observedAt": 0})", R"(maintenance observation: "source" is missing)"},
      {R"({"source": "live"})", R"(maintenance observation: "observedAt" is missing)"},
      {R"({"source": "cloud", "observedAt": 0})",
       R"(maintenance observation: "source" is neither "live" nor "studio")"},
      {R"({"source": "live", "observedAt": 0, "head1DeepCleanCount": "3"})",
       R"(maintenance observation: "head1DeepCleanCount" is not an integer)"},
  };
  for (const auto& c : cases) {
    try {
      decodeObservation(c.json);
      // Reached only if nothing was thrown; without it, a text that decodes by mistake would pass
      // unnoticed.
      ADD_FAILURE() << "decoded " << c.json;
    } catch (const JSONDecodingError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  EXPECT_THROW(MaintenanceSnapshot::fromJSON(JSONValue::parse(R"({"lastSource": "LIVE"})"),
                                             DateCoding::secondsSince2001),
               JSONDecodingError);
  // In a snapshot the source is optional and null counts as absent, so the result equals a new
  // snapshot. A source that is present must still match by exact case, as "LIVE" above shows.
  EXPECT_EQ(MaintenanceSnapshot::fromJSON(JSONValue::parse(R"({"lastSource": null})"),
                                          DateCoding::secondsSince2001),
            MaintenanceSnapshot());
}

}  // namespace
}  // namespace tintwell
