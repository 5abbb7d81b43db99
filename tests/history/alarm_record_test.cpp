/*
 * Checks the alarm side of the history: the text for a code, the title and summary line shown for
 * an alarm, merging alarms into a list, and the JSON form. Hand-made lists pin the merge rules one
 * at a time. Then plainUpsertAlarms, a slow reference written here, and upsertAlarms get the same
 * random input and must agree on the counts, the fields and the order. Both change the list in
 * place, so each works on its own copy.
 */
#include "history/alarm_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "../support/instants.hpp"

namespace tintwell {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;
using test_support::utc;

// A code is trimmed before the lookup, and an unknown or empty one gives nullopt, not an empty
// text. The size is pinned, so a new table entry needs a new count here.
TEST(AlarmMessages, TableAndTrimmedLookup) {
  EXPECT_EQ(alarmMessages().size(), 19u);
  EXPECT_EQ(alarmMessage("5027"), "Waste ink cartridge full");
  EXPECT_EQ(alarmMessage(" 5027\n"), "Waste ink cartridge full");
  EXPECT_EQ(alarmMessage("5140"), "Ink cartridge not in place");
  EXPECT_EQ(alarmMessage("9999"), std::nullopt);
  EXPECT_EQ(alarmMessage(""), std::nullopt);
}

// A title of nullopt and an empty title are separate inputs, hence the optional. The pointers own
// nothing: strings such as len17 must live as long as the cases that point into them.
struct TitleCase {
  const char* code;
  const char* message;
  std::optional<const char*> title;
  const char* expected;
};

// The base is the given title, else the table text, else "Alarm" with the code. The message is
// trimmed and added after " · ", unless the base is only the code fallback, when the message
// replaces it: "9999" with "Door open" gives "Door open", not "Alarm 9999 · Door open".
TEST(AlarmDisplayTitle, Cases) {
  const std::string len17 = "ink low on head 2";   // 17 characters with spaces
  const std::string len18 = "ink low on head 22";  // 18
  // As long as len18 but without a space. It is still added as a detail, so length alone does not
  // make a message long.
  const std::string nospace18 = "INKLOWONHEADTWO222";
  // The cases below sit right on the limit between 17 and 18. The asserts stop the test if an
  // edited literal slips off it.
  ASSERT_EQ(len17.size(), 17u);
  ASSERT_EQ(len18.size(), 18u);
  const TitleCase cases[] = {
      {"5027", "", std::nullopt, "Waste ink cartridge full"},
      {"5027\n", "", std::nullopt, "Waste ink cartridge full"},
      {"5105", "UV White ink low", std::nullopt, "Insufficient UV White ink · UV White ink low"},
      {"9999", "", std::nullopt, "Alarm 9999"},
      {" 9999 ", "", std::nullopt, "Alarm  9999 "},  // the fallback keeps the code as passed
      {"", "", std::nullopt, "Alarm"},
      {"", "  ", "", "Alarm"},
      {"9999", "  Door open \n", std::nullopt, "Door open"},
      // 17 characters with a space are not long.
      {"9999", len17.c_str(), std::nullopt, len17.c_str()},
      {"5027", len17.c_str(), std::nullopt, "Waste ink cartridge full · ink low on head 2"},
      {"9999", len17.c_str(), "Head", "Head · ink low on head 2"},
      // 18 with a space: the whole result without a title, no detail with one.
      {"9999", len18.c_str(), std::nullopt, len18.c_str()},
      {"5027", len18.c_str(), std::nullopt, len18.c_str()},
      {"5027", len18.c_str(), "Head", "Head"},
      {"5027", nospace18.c_str(), std::nullopt, "Waste ink cartridge full · INKLOWONHEADTWO222"},
      // A title of spaces is no title.
      {"5027", "", "   ", "Waste ink cartridge full"},
      {"5027", "x", " Own title ", "Own title · x"},
      // A message the base already holds, in any case, adds nothing.
      {"5027", "WASTE INK", std::nullopt, "Waste ink cartridge full"},
      {"5027", "cartridge full", std::nullopt, "Waste ink cartridge full"},
      {"5027", "Full", "Tank full", "Tank full"},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> title;
    // Set only when the case has a title; building a string_view from a missing one is not
    // possible, and nullopt has to reach the function as it is.
    if (c.title) title = *c.title;
    EXPECT_EQ(alarmDisplayTitle(c.code, c.message, title), c.expected)
        << "code '" << c.code << "' message '" << c.message << "'";
  }
}

TEST(AlarmDisplayTitle, CountsUserPerceivedCharacters) {
  // 17 characters, 18 code points: "e" and a combining accent are one character.
  const std::string m = "cafe\u0301 ink low head";
  // Counting code points would give 18, and the table text would be gone from the result.
  EXPECT_EQ(alarmDisplayTitle("5027", m, std::nullopt), "Waste ink cartridge full · " + m);
  // The added "x" makes 18 characters with spaces, so the message becomes the whole result.
  EXPECT_EQ(alarmDisplayTitle("5027", m + "x", std::nullopt), m + "x");
}

// The line is the upper-cased level and the code, joined by " · ", with an empty part left out and
// "Alarm" when both are empty. Message and title never show, even when they are all there is. The
// code is not trimmed here, unlike in the table lookup.
TEST(AlarmSummaryLine, Cases) {
  EXPECT_EQ(alarmSummaryLine("", "", "m", "t"), "Alarm");
  EXPECT_EQ(alarmSummaryLine("", "warn", "", std::nullopt), "WARN");
  EXPECT_EQ(alarmSummaryLine("5027", "error", "ignored", "ignored"), "ERROR · 5027");
  EXPECT_EQ(alarmSummaryLine(" 5027", "", "", std::nullopt), " 5027");
  // Upper-casing follows Unicode and may lengthen the text: "ß" becomes "SS", which a conversion
  // byte by byte would miss.
  EXPECT_EQ(alarmSummaryLine("1", "straße", "", std::nullopt), "STRASSE · 1");
}

// Takes the message before the level, while AlarmRecord::make takes the level first. Both are
// strings, so a swapped pair would compile without a warning.
AlarmRecord alarm(Instant date, std::string code, std::string message = "", std::string level = "",
                  std::string title = "") {
  return AlarmRecord::make(date, std::move(code), std::move(level), std::move(message),
                           std::move(title));
}

// Two alarms with one code are the same alarm when at most three seconds apart, in either
// direction. The cases one microsecond inside and outside the limit show that the distance is not
// rounded to whole seconds or milliseconds first. The messages differ throughout, so they play no
// part in the match.
TEST(UpsertAlarm, ThreeSecondWindowIsInclusive) {
  const Instant t = utc(2024, 5, 1, 10, 0, 30, 123000);
  struct Case {
    microseconds offset;
    bool appended;
  } cases[] = {
      {seconds(3), false},         {-seconds(3), false},           {milliseconds(3001), true},
      {-milliseconds(3001), true}, {microseconds(2999999), false}, {microseconds(3000001), true},
  };
  for (const auto& c : cases) {
    // A new list for each case, since the call changes it and a leftover record could match the
    // next one.
    std::vector<AlarmRecord> list = {alarm(t, "5027", "full")};
    bool appended = upsertAlarm(alarm(t + c.offset, "5027", "other"), list);
    EXPECT_EQ(appended, c.appended) << c.offset.count();
    EXPECT_EQ(list.size(), c.appended ? 2u : 1u);
  }
}

TEST(UpsertAlarm, SameIdMergesWhateverTheDates) {
  auto stored = alarm(utc(2024, 5, 1, 10), "5027", "full");
  auto incoming = alarm(utc(2024, 6, 1, 10), "9999", "other", "error", "Title");
  // The shared id is all that ties the two records: the codes differ and the dates are a month
  // apart.
  incoming.id = stored.id;
  std::vector<AlarmRecord> list = {stored};
  EXPECT_FALSE(upsertAlarm(incoming, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].date, stored.date);
  EXPECT_EQ(list[0].code, "5027");
  EXPECT_EQ(list[0].message, "full");  // kept: it was not empty
  EXPECT_EQ(list[0].level, "error");   // filled: it was
  EXPECT_EQ(list[0].title, "Title");
}

// The first incoming alarm fills the empty message and title, but the level stays "warn" and the
// stored id and date stay too. The second comes a second earlier and still does not move the date,
// and its message is dropped because that field is now filled.
TEST(UpsertAlarm, MergeFillsOnlyEmptyFields) {
  const Instant t = utc(2024, 5, 1, 10);
  std::vector<AlarmRecord> list = {alarm(t, "5027", "", "warn", "")};
  const std::string id = list[0].id;
  EXPECT_FALSE(upsertAlarm(alarm(t + seconds(1), "5027", "new message", "error", "T"), list));
  EXPECT_EQ(list[0].id, id);
  EXPECT_EQ(list[0].date, t);
  EXPECT_EQ(list[0].message, "new message");
  EXPECT_EQ(list[0].level, "warn");
  EXPECT_EQ(list[0].title, "T");
  EXPECT_FALSE(upsertAlarm(alarm(t - seconds(1), "5027", "third", "", ""), list));
  EXPECT_EQ(list[0].message, "new message");
  // The code is compared exactly.
  EXPECT_TRUE(upsertAlarm(alarm(t, "5027 ", ""), list));
}

// The second alarm finds the one added just before it, two seconds away, so the batch counts one
// added and one updated. An implementation that searched only the list as it was at the start
// would add both.
TEST(UpsertAlarms, BatchMergesIntoItself) {
  std::vector<AlarmRecord> list;
  const Instant t = utc(2024, 5, 1, 10);
  auto stats = upsertAlarms({alarm(t, "5027"), alarm(t + seconds(2), "5027", "m")}, list);
  EXPECT_EQ(stats, (AlarmUpsertStats{1, 1}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].message, "m");
  EXPECT_EQ(upsertAlarms({}, list), (AlarmUpsertStats{0, 0}));
}

TEST(UpsertAlarms, OrderIsNewestFirstThenIdDescending) {
  const Instant t = utc(2024, 5, 1, 10);
  std::vector<AlarmRecord> list;
  // Three alarms share one instant and come out as 3, 20, 1. Ids are compared as text, where "3"
  // is above "20"; as numbers, 20 would lead.
  upsertAlarms({alarm(t, "1"), alarm(t + seconds(10), "2"), alarm(t, "3"), alarm(t, "20")}, list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].code, "2");
  EXPECT_EQ(list[1].code, "3");
  EXPECT_EQ(list[2].code, "20");
  EXPECT_EQ(list[3].code, "1");
}

TEST(AlarmJSON, RoundTripsInBothCodings) {
  auto r = alarm(utc(2024, 5, 1, 10, 0, 0, 250000), "5027", "full", "error", "Title");
  for (auto coding : {DateCoding::secondsSince1970, DateCoding::secondsSince2001}) {
    JSONValue j = r.toJSON(coding);
    ASSERT_TRUE(j.member("title"));
    EXPECT_EQ(AlarmRecord::fromJSON(j, coding), r);
  }
  auto empty = alarm(utc(2024, 5, 1), "1");
  // An empty title is written as an empty string, not left out.
  EXPECT_EQ(*empty.toJSON(DateCoding::secondsSince1970).member("title"), JSONValue::string(""));
  EXPECT_DOUBLE_EQ(*empty.toJSON(DateCoding::secondsSince1970).member("date")->numberValue(),
                   1714521600.0);
  // The two codings differ only in their starting point: 978307200 seconds lie between the start
  // of 1970 and the start of 2001, both UTC.
  EXPECT_DOUBLE_EQ(*empty.toJSON(DateCoding::secondsSince2001).member("date")->numberValue(),
                   1714521600.0 - 978307200.0);
}

// A valid record with just the four keys that the test below removes in turn, so a failure there
// comes from the one key taken out.
JSONValue::Object storedAlarm() {
  return {{"date", JSONValue::number(1714557630.5)},  // 2024-05-01 10:00:30.5 UTC
          {"code", JSONValue::string("5027")},
          {"level", JSONValue::string("error")},
          {"message", JSONValue::string("full")}};
}

// A missing key must be named in the error and called missing. The text matters, so the test
// catches the exception itself; ADD_FAILURE is reached only when nothing was thrown.
TEST(AlarmJSON, BadStoredRecordsFailClearly) {
  for (const char* key : {"date", "code", "level", "message"}) {
    auto o = storedAlarm();
    o.erase(key);
    try {
      AlarmRecord::fromJSON(JSONValue::object(o), DateCoding::secondsSince1970);
      ADD_FAILURE() << key;
    } catch (const JSONDecodingError& e) {
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
  }
  // Replaces one value in an otherwise valid record, so no other field can be the reason for the
  // error.
  auto mistyped = [](const char* key, JSONValue v) {
    auto o = storedAlarm();
    o[key] = std::move(v);
    return JSONValue::object(o);
  };
  EXPECT_THROW(AlarmRecord::fromJSON(mistyped("date", JSONValue::string("2024")),
                                     DateCoding::secondsSince1970),
               JSONDecodingError);
  EXPECT_THROW(AlarmRecord::fromJSON(mistyped("code", JSONValue::number(5027)),
                                     DateCoding::secondsSince1970),
               JSONDecodingError);
  EXPECT_THROW(
      AlarmRecord::fromJSON(mistyped("title", JSONValue::number(1)), DateCoding::secondsSince1970),
      JSONDecodingError);
  // 1e300 is a valid JSON number but no possible date. It must be refused before it is converted
  // to an instant, where it would overflow.
  EXPECT_THROW(AlarmRecord::fromJSON(mistyped("date", JSONValue::number(1e300)),
                                     DateCoding::secondsSince1970),
               JSONDecodingError);
  EXPECT_THROW(AlarmRecord::fromJSON(JSONValue::array(), DateCoding::secondsSince1970),
               JSONDecodingError);
}

// The plain form of the merge: a search and a stable sort per record.
AlarmUpsertStats plainUpsertAlarms(const std::vector<AlarmRecord>& incoming,
                                   std::vector<AlarmRecord>& list) {
  AlarmUpsertStats stats;
  for (const auto& r : incoming) {
    // The id is searched through the whole list first, so an equal id further down beats an equal
    // code and near date further up.
    auto it = std::find_if(list.begin(), list.end(), [&](auto& s) { return s.id == r.id; });
    if (it == list.end()) {
      // Takes the first match in list order, not the nearest in time. With stored alarms at 0 s
      // and 5 s, newest first, an incoming one at 2 s merges into the one at 5 s, although 0 s is
      // closer.
      it = std::find_if(list.begin(), list.end(), [&](auto& s) {
        auto d = s.date - r.date;
        return s.code == r.code && d <= seconds(3) && d >= -seconds(3);
      });
    }
    if (it != list.end()) {
      // Only empty fields are filled. Date, code and id stay, so a merge never moves a record in
      // the order.
      if (it->level.empty()) it->level = r.level;
      if (it->message.empty()) it->message = r.message;
      if (it->title.empty()) it->title = r.title;
      ++stats.updated;
    } else {
      list.push_back(r);
      ++stats.added;
    }
    // Sorted after each record, not once at the end: the next search takes the first match, so its
    // result depends on the order now. A list passed in unsorted is therefore searched as it
    // stands for the first record only. The stable sort keeps records that compare equal in their
    // earlier order.
    std::stable_sort(list.begin(), list.end(), alarmSortsBefore);
  }
  return stats;
}

TEST(UpsertAlarms, SameResultAsPlainMergeOnRandomInput) {
  std::mt19937 rng(7);
  const Instant base = utc(2024, 5, 1, 10);
  auto randomAlarm = [&] {
    std::uniform_int_distribution<int> code(0, 4), msg(0, 3), ms(0, 40000), pick(0, 9);
    const char* messages[] = {"", "a", "b", "c"};
    // Dates fall on half seconds, as the integer division rounds down (2999 becomes 2500). With
    // five codes within 40 seconds, near matches and gaps of exactly three seconds come up often.
    AlarmRecord r =
        AlarmRecord::make(base + milliseconds(ms(rng) / 500 * 500),
                          std::to_string(5020 + code(rng)), pick(rng) < 5 ? "" : "warn",
                          messages[msg(rng)], pick(rng) < 7 ? "" : "t" + std::to_string(pick(rng)));
    // About one record in ten gets one of three shared ids, which gives id matches across codes
    // and dates, and duplicate ids in the stored list.
    if (pick(rng) == 0) r.id = "shared-id-" + std::to_string(pick(rng) % 3);
    return r;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<AlarmRecord> stored;
    int n = round % 20;
    for (int i = 0; i < n; ++i) stored.push_back(randomAlarm());
    // Every third round, starting with round 0, keeps the stored list unsorted, so upsertAlarms
    // must agree with the reference on such a list too.
    if (round % 3 != 0) std::stable_sort(stored.begin(), stored.end(), alarmSortsBefore);
    std::vector<AlarmRecord> batch;
    for (int i = 0; i < 1 + round % 30; ++i) batch.push_back(randomAlarm());

    auto expected = stored;
    auto expectedStats = plainUpsertAlarms(batch, expected);
    auto actual = stored;
    auto stats = upsertAlarms(batch, actual);
    ASSERT_EQ(stats, expectedStats) << "round " << round;
    ASSERT_EQ(actual, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace tintwell
