/*
 * Checks how a job event puts a job's name in place of the task id at the start of its detail, and
 * how events are written to JSON and read back. The tests build their events with one helper that
 * fixes the id, date and title, so the cases differ just in detail, task id and kind. The decoding
 * test writes its JSON by hand instead, to reach missing, null and malformed members that the
 * encoder would not produce.
 */
#include "printer/job_event.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tintwell {
namespace {

// The quarter second in the date is exact in binary, so the date can be compared for equality
// after going through JSON as a number.
JobEvent event(std::string detail, std::optional<std::string> taskID = std::nullopt,
               EventKind kind = EventKind::job) {
  JobEvent e;
  e.id = *UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  e.date = *instantFromUnixSeconds(1'700'000'000.25);
  e.title = "Job started";
  e.detail = std::move(detail);
  e.kind = kind;
  e.taskID = std::move(taskID);
  return e;
}

TEST(JobEvent, TakesTheJobNameForTheTaskID) {
  // T7 has an empty name, which must not replace the id. A is also the first letter of "Apples",
  // which tests that a bare prefix is not taken for an id.
  const JobNames names = {{"T42", "Mug"}, {"T7", ""}, {"A", "Apple"}};
  JobEvent started = event("T42 \u00B7 Started");
  EXPECT_TRUE(started.applyJobName(names));
  EXPECT_EQ(started.detail, "Mug \u00B7 Started");
  EXPECT_EQ(started.taskID, "T42");
  EXPECT_FALSE(started.applyJobName(names));
  EXPECT_EQ(started.detail, "Mug \u00B7 Started");

  struct Case {
    const char* what;
    JobEvent before;
    bool changed;
    std::string detail;
    std::optional<std::string> taskID;
  };
  // In the split character row U+0301 is a combining accent. It joins the last space of the
  // separator into one character, so the separator is not found whole and the detail stays as it
  // was.
  const std::vector<Case> cases = {
      {"bare id", event("T42"), true, "Mug", "T42"},
      {"id given", event("T42 \u00B7 x", "T42"), true, "Mug \u00B7 x", "T42"},
      {"empty name", event("T7"), false, "T7", std::nullopt},
      {"unknown id", event("T9 \u00B7 x"), false, "T9 \u00B7 x", std::nullopt},
      {"alerts stay", event("T42", std::nullopt, EventKind::alert), false, "T42", std::nullopt},
      {"empty detail", event(""), false, "", std::nullopt},
      {"empty key", event(" \u00B7 x"), false, " \u00B7 x", std::nullopt},
      // The id is filled in even when the detail does not start with it.
      {"other detail", event("Started T42", "T42"), false, "Started T42", "T42"},
      {"prefix without separator", event("Apples", "A"), false, "Apples", "A"},
      // The separator must end between characters.
      {"split character", event("A \u00B7 \u0301x", "A"), false, "A \u00B7 \u0301x", "A"},
  };
  for (const auto& c : cases) {
    // The call alters the event, so it works on a copy of the constant case.
    JobEvent e = c.before;
    EXPECT_EQ(e.applyJobName(names), c.changed) << c.what;
    EXPECT_EQ(e.detail, c.detail) << c.what;
    EXPECT_EQ(e.taskID, c.taskID) << c.what;
  }
  JobEvent noTaskButDetail = event("T42 \u00B7 Started", std::nullopt);
  noTaskButDetail.detail = "T9";
  EXPECT_FALSE(noTaskButDetail.applyJobName(names));
}

TEST(JobEvent, JSONRoundTripsInBothDateCodings) {
  for (const auto coding : {DateCoding::secondsSince2001, DateCoding::secondsSince1970}) {
    for (const JobEvent& e :
         {event("T1 \u00B7 x", "T1"), event("Mug", std::nullopt, EventKind::alert)}) {
      // Goes through the text and not just the value in memory, so writing and parsing the numbers
      // and strings is covered too.
      const JSONValue json = JSONValue::parse(e.toJSON(coding).jsonText());
      EXPECT_EQ(JobEvent::fromJSON(json, coding), e);
    }
  }
  const JSONValue json = event("x").toJSON(DateCoding::secondsSince1970);
  EXPECT_EQ(*json.member("id")->stringValue(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(*json.member("kind")->stringValue(), "job");
  // A missing task id is left out of the object, not written as null.
  EXPECT_EQ(json.member("taskID"), nullptr);
  EXPECT_EQ(*json.member("date")->numberValue(), 1'700'000'000.25);
}

TEST(JobEvent, DecodingTheKind) {
  // The kind argument is pasted in after the detail, so it brings its own comma and can also carry
  // another member, as the taskID case does.
  const auto decode = [](std::string_view title, std::string_view kind) {
    std::string text = R"({"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "date": 10, "title": ")";
    text += title;
    text += R"(", "detail": "d")";
    text += kind;
    text += "}";
    return JobEvent::fromJSON(JSONValue::parse(text), DateCoding::secondsSince2001);
  };
  // Without a kind, or with null, the title decides: "Alarm" gives an alert and "Job failed" a
  // job. A kind that is present wins over the title.
  EXPECT_EQ(decode("Alarm", "").kind, EventKind::alert);
  EXPECT_EQ(decode("Alarm", R"(, "kind": null)").kind, EventKind::alert);
  EXPECT_EQ(decode("Job failed", "").kind, EventKind::job);
  EXPECT_EQ(decode("Alarm", R"(, "kind": "job")").kind, EventKind::job);
  // 2001 began at Unix second 978307200, so a date of 10 in this coding is 978307210.
  EXPECT_EQ(decode("x", "").date, *instantFromUnixSeconds(978307210));
  // An unknown kind is an error; it does not fall back to the title as a missing one does.
  EXPECT_THROW(decode("x", R"(, "kind": "other")"), JSONDecodingError);
  EXPECT_THROW(decode("x", R"(, "taskID": 5)"), JSONDecodingError);
  // Each text breaks one thing: a missing id, a malformed id, then a missing date, title and
  // detail.
  for (const char* bad :
       {R"({"date": 1, "title": "t", "detail": "d"})",
        R"({"id": "not-a-uuid", "date": 1, "title": "t", "detail": "d"})",
        R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "title": "t", "detail": "d"})",
        R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "date": 1, "detail": "d"})",
        R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "date": 1, "title": "t"})"}) {
    EXPECT_THROW(JobEvent::fromJSON(JSONValue::parse(bad), DateCoding::secondsSince2001),
                 JSONDecodingError)
        << bad;
  }
}

}  // namespace
}  // namespace tintwell
