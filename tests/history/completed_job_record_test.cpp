/*
 * Exercises one printed job's record through its life: built from a printer's task object, written
 * to JSON and read back, merged with a second report of the same job, and sorted for display. Most
 * tests fill a record through the small helpers, call one operation and compare fields or whole
 * records with ==. Input from the printer is treated leniently, so a bad value leaves a field
 * empty, while input from stored JSON is strict and throws an error that names the field.
 */
#include "history/completed_job_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tintwell {
namespace {

using namespace std::chrono_literals;

// Unwraps the optional without a check, so callers must pass seconds inside the supported date
// range; an empty optional here would be undefined behaviour.
Instant at(double unixSeconds) {
  return *instantFromUnixSeconds(unixSeconds);
}

// Pads with zeros to 12 values, and cuts anything longer. It yields a vector because moistUsedUl
// is an optional vector, unlike the two fixed-size ink arrays that amounts() fills.
std::vector<double> slots(std::vector<double> leading) {
  leading.resize(12, 0.0);
  return leading;
}

// The array starts zeroed, so unlisted slots are 0. std::copy does not check the target's size: a
// list of more than 12 values would write past the end.
InkAmounts amounts(const std::vector<double>& leading) {
  InkAmounts out{};
  std::copy(leading.begin(), leading.end(), out.begin());
  return out;
}

// Joins parsing and conversion. An empty result means the JSON was readable but described no
// finished job.
std::optional<CompletedJobRecord> fromTaskText(std::string_view json) {
  return CompletedJobRecord::fromTask(JSONValue::parse(json));
}

TEST(CompletedJobRecord, FromTaskObjects) {
  // Each field here takes a different route: the status has the other spelling, the name has outer
  // whitespace, finishTime is zero, and the two ink arrays hold the same values once as text and
  // once as a real array. Unknown keys such as "extra" are ignored.
  const auto record = fromTaskText(R"({
    "id": " T1 ", "status": "canceled", "name": "  Logo \n", "processingMode": "UV_PRINT",
    "createdAt": 1700000000000, "finishTime": 0, "updatedAt": 1700000060500,
    "processingTime": 12.5, "timeUse": 1999, "estimateTime": 70, "totalPrintPass": 4,
    "inkUsedUl": "[1.5, 2, 3]", "cleanInkUsedUl": [1.5, 2, 3], "extra": true})");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->taskID, " T1 ");  // the id stays as the printer sent it
  EXPECT_EQ(record->status, "CANCELLED");
  EXPECT_EQ(record->name, "Logo");
  EXPECT_EQ(record->processingMode, "UV_PRINT");
  EXPECT_EQ(record->createdAt, at(1700000000));
  // A finishTime of 0 counts as not set, so updatedAt stands in. Task times are in milliseconds:
  // 1700000060500 / 1000 = 1700000060.5 seconds, with the half second kept.
  EXPECT_EQ(record->finishTime, at(1700000060.5));
  EXPECT_EQ(record->processingTime, 1);  // 12.5 is no integer: timeUse / 1000
  EXPECT_EQ(record->estimateTime, 70);
  // The task has no pdFileNum, so totalPrintPass supplies the value.
  EXPECT_EQ(record->pdFileNum, 4);
  EXPECT_EQ(record->inkUsedUl, amounts({1.5, 2, 3}));
  EXPECT_EQ(record->cleanInkUsedUl, amounts({1.5, 2, 3}));
  // Absence is kept for moistUsedUl, whereas a missing inkUsedUl or cleanInkUsedUl becomes twelve
  // zeros, as the sparse task below shows for print ink.
  EXPECT_EQ(record->moistUsedUl, std::nullopt);
  EXPECT_FALSE(record->inkIsEstimate);

  // The smallest useful task: only an id and a final status are needed to get a record. The
  // one-element moist array is still padded to 12 slots.
  const auto sparse = fromTaskText(R"({"id": "T2", "status": "Finished", "finishTime": 0,
                                       "updatedAt": 1500, "moistUsedUl": [5]})");
  ASSERT_TRUE(sparse);
  EXPECT_EQ(sparse->status, "FINISHED");
  EXPECT_EQ(sparse->name, "");
  EXPECT_EQ(sparse->finishTime, at(1.5));
  EXPECT_EQ(sparse->createdAt, std::nullopt);
  EXPECT_EQ(sparse->processingTime, std::nullopt);
  EXPECT_EQ(sparse->inkUsedUl, amounts({}));
  EXPECT_EQ(sparse->moistUsedUl, slots({5}));
}

TEST(CompletedJobRecord, OnlyTasksThatEndedMakeRecords) {
  // Three kinds of input give no record: an id that is missing, empty or not a string, a status
  // that is missing, not a string or not final, and JSON that is not an object. The number 42 is
  // not converted to text.
  for (const char* json : {
           R"({"id": "", "status": "FINISHED"})",
           R"({"id": 42, "status": "FINISHED"})",
           R"({"status": "FINISHED"})",
           R"({"id": "T", "status": "PRINTING"})",
           R"({"id": "T"})",
           R"({"id": "T", "status": 1})",
           R"(["id", "T"])",
           R"("T")",
           R"({})",
       }) {
    EXPECT_FALSE(fromTaskText(json)) << json;
  }
  // The final statuses are matched without regard to case, and both spellings of cancelled count.
  for (const char* status : {"FINISHED", "failed", "Canceled", "CANCELLED"}) {
    const std::string json = std::string(R"({"id": "T", "status": ")") + status + "\"}";
    EXPECT_TRUE(fromTaskText(json)) << status;
  }
}

TEST(CompletedJobRecord, HostileTaskValuesLeaveFieldsAbsent) {
  // The id and status are valid, so the record must still be made; each other value is wrong in
  // its own way. Fields with a fallback get a bad fallback too, such as finishTime -5 with
  // updatedAt as text, or pdFileNum 1e308 with totalPrintPass as text, so neither source can fill
  // them.
  const auto record = fromTaskText(R"({
    "id": "T", "status": "FAILED", "name": 7, "processingMode": ["x"],
    "createdAt": 1e300, "finishTime": -5, "updatedAt": "1500",
    "processingTime": 1e19, "timeUse": -9.3e18, "estimateTime": true,
    "pdFileNum": 1e308, "totalPrintPass": "4",
    "inkUsedUl": "[1e400, nan, -inf, 2]", "cleanInkUsedUl": {"a": 1}, "moistUsedUl": "[x]"})");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "");
  EXPECT_EQ(record->processingMode, std::nullopt);
  EXPECT_EQ(record->createdAt, std::nullopt);
  EXPECT_EQ(record->finishTime, std::nullopt);
  // Both sources lie outside a signed 64-bit integer, which spans about -9.22e18 to 9.22e18: 1e19
  // is too large and -9.3e18 too small. The range must be checked before converting, because
  // casting such a double to an integer is undefined.
  EXPECT_EQ(record->processingTime, std::nullopt);
  EXPECT_EQ(record->estimateTime, std::nullopt);
  EXPECT_EQ(record->pdFileNum, std::nullopt);
  // Values that are not finite turn into 0 but keep their place, so the 2 stays in the fourth
  // slot. 1e400 is beyond what a double can hold and is treated the same way.
  EXPECT_EQ(record->inkUsedUl, amounts({0, 0, 0, 2}));
  EXPECT_EQ(record->cleanInkUsedUl, amounts({}));
  // Text that cannot be read as an array counts as absent here, while the unreadable
  // cleanInkUsedUl above falls back to zeros.
  EXPECT_EQ(record->moistUsedUl, std::nullopt);

  // This value just fits into 64 bits, so it is accepted and divided: -9.2e18 / 1000 = -9.2e15. A
  // negative duration is passed on as it is.
  const auto timeUse = fromTaskText(R"({"id": "T", "status": "FAILED", "timeUse": -9.2e18})");
  ASSERT_TRUE(timeUse);
  EXPECT_EQ(timeUse->processingTime, -9200000000000000);
}

TEST(CompletedJobRecord, StatusHelpers) {
  EXPECT_TRUE(isTerminalJobStatus("cancelled"));
  EXPECT_FALSE(isTerminalJobStatus("FINISH"));
  EXPECT_EQ(canonicalJobStatus("canceled"), "CANCELLED");
  // Statuses that are not final are upper-cased too; this function does not reject them, which is
  // the task of isTerminalJobStatus.
  EXPECT_EQ(canonicalJobStatus("paused"), "PAUSED");
  // NaN and infinity become 0, but negative amounts stay. The result has exactly 12 slots, whether
  // the input was shorter or, as in the next check, longer.
  EXPECT_EQ(normalizedInkSlots({std::nan(""), -1}), slots({0, -1}));
  EXPECT_EQ(normalizedInkSlots(std::vector<double>(14, 1.0)), std::vector<double>(12, 1.0));
  EXPECT_EQ(normalizedInkSlots({std::numeric_limits<double>::infinity()}), slots({}));
  EXPECT_EQ(processingModeLabel("uv_print"), "UV Flatbed");
  EXPECT_EQ(processingModeLabel("NOZZLE_CHECK"), "Calibration");
  // An unknown mode still gets a general label; only an empty or absent mode gives none, so a
  // caller can tell "not known to us" from "not reported".
  EXPECT_EQ(processingModeLabel("LASER"), "Other");
  EXPECT_EQ(processingModeLabel(""), std::nullopt);
  EXPECT_EQ(processingModeLabel(std::nullopt), std::nullopt);
  // Outer whitespace and case are ignored, but the rest must match in full: a longer id, or one
  // with two letters swapped, is an ordinary task.
  EXPECT_TRUE(isIgnoredTaskID("  TaskNoQueue "));
  EXPECT_FALSE(isIgnoredTaskID("taskNoQueue2"));
  EXPECT_FALSE(isIgnoredTaskID(""));
  EXPECT_FALSE(isIgnoredTaskID("tasknoqueu"));
  // The Kelvin sign lower-cases to "k": an id of another length in bytes may still be one.
  EXPECT_TRUE(isIgnoredTaskID("tas\u212Anoqueue"));
  EXPECT_FALSE(isIgnoredTaskID("tas\u212Anoqueue2"));
}

TEST(CompletedJobRecord, Queries) {
  CompletedJobRecord record;
  record.taskID = "T";
  EXPECT_FALSE(record.hasInkData());
  EXPECT_EQ(record.jobInterval(), std::nullopt);
  // Moist ink alone does not count as ink data, so this must not turn hasInkData() true.
  record.moistUsedUl = slots({5});
  EXPECT_FALSE(record.hasInkData());
  record.cleanInkUsedUl = amounts({0, 3});
  EXPECT_TRUE(record.hasInkData());
  record.inkUsedUl = amounts({1, 2});
  // Print ink is 1 + 2 = 3 and cleaning ink 0 + 3 = 3, which makes 6. The 5 in moistUsedUl is left
  // out.
  EXPECT_EQ(record.inkTotals(), (InkTotals{6, 3}));

  record.finishTime = at(100);
  // With a single date known, it serves as both start and end, so the interval has no length. Only
  // a record without either date has no interval.
  EXPECT_EQ(record.jobInterval(), (JobInterval{at(100), at(100)}));
  record.createdAt = at(40);
  EXPECT_EQ(record.jobInterval(), (JobInterval{at(40), at(100)}));
  record.createdAt = at(140);  // created after it finished: the interval is one point
  EXPECT_EQ(record.jobInterval(), (JobInterval{at(140), at(140)}));
}

// Sets the optional fields as well as the required ones, with values that are easily damaged in
// storage: a character outside ASCII, times with single microseconds, ink in the last slot and an
// amount as small as 1e-7.
CompletedJobRecord fullRecord() {
  CompletedJobRecord record;
  record.taskID = "T-7";
  record.name = "Mug \u00B7 42";
  record.status = "FINISHED";
  record.processingMode = "ROTATE_ATTACHMENT";
  // The last six digits are microseconds, so this is 1700000000.123456 in Unix seconds.
  record.createdAt = instantFromUnixMicroseconds(1'700'000'000'123456);
  record.finishTime = instantFromUnixMicroseconds(1'700'000'600'000001);
  record.processingTime = 600;
  record.estimateTime = 580;
  record.pdFileNum = 3;
  record.inkUsedUl = amounts({1.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-7});
  record.cleanInkUsedUl = amounts({0, 250});
  record.moistUsedUl = slots({10, 20});
  record.inkIsEstimate = true;
  return record;
}

TEST(CompletedJobRecord, JSONRoundTripsInBothDateCodings) {
  for (const auto coding : {DateCoding::secondsSince2001, DateCoding::secondsSince1970}) {
    const CompletedJobRecord record = fullRecord();
    const JSONValue json = record.toJSON(coding);
    // Going through text also tests how numbers are printed: a double written with too few digits
    // would come back different and break the equality, above all for the microsecond dates.
    EXPECT_EQ(CompletedJobRecord::fromJSON(JSONValue::parse(json.jsonText()), coding), record);

    CompletedJobRecord minimal;
    minimal.taskID = "T";
    minimal.status = "FAILED";
    const JSONValue minimalJSON = minimal.toJSON(coding);
    // Absent optional fields are left out of the object instead of being written as null, so the
    // count shows that no extra key appears.
    EXPECT_EQ(minimalJSON.objectValue()->size(), 6u);  // 3 texts, 2 ink arrays, the flag
    EXPECT_EQ(CompletedJobRecord::fromJSON(minimalJSON, coding), minimal);
  }
  const JSONValue json = fullRecord().toJSON(DateCoding::secondsSince2001);
  // The two codings differ by the 978307200 seconds between the starts of 1970 and 2001. The
  // comparison is exact, so the conversion has to give the very double that this subtraction
  // gives.
  EXPECT_EQ(*json.member("createdAt")->numberValue(), 1'700'000'000.123456 - 978307200);
  EXPECT_EQ(*fullRecord().toJSON(DateCoding::secondsSince1970).member("createdAt")->numberValue(),
            1'700'000'000.123456);
  EXPECT_EQ(CompletedJobRecord::rawValue(CompletedJobRecord::CodingKeys::cleanInkUsedUl),
            "cleanInkUsedUl");
  EXPECT_EQ(CompletedJobRecord::codingKey("moistUsedUl"),
            CompletedJobRecord::CodingKeys::moistUsedUl);
  // Stored records use "taskID"; "id" is the key of the printer's task object and is not a key of
  // the stored form.
  EXPECT_EQ(CompletedJobRecord::codingKey("id"), std::nullopt);
}

TEST(CompletedJobRecord, DecodingFillsDefaultsAndRejectsBadRecords) {
  const auto decode = [](std::string_view text) {
    return CompletedJobRecord::fromJSON(JSONValue::parse(text), DateCoding::secondsSince1970);
  };
  // Shows what the reader forgives: null for an optional field, a thirteenth ink value, which is
  // dropped, unknown keys, and 12.0 for an integer. An empty moist array is read as twelve zeros,
  // not as absent.
  const auto lenient = decode(R"({"taskID": "T", "name": "", "status": "FINISHED",
      "processingMode": null, "inkUsedUl": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13],
      "moistUsedUl": [], "unknown": 1, "processingTime": 12.0})");
  EXPECT_EQ(lenient.processingMode, std::nullopt);
  EXPECT_EQ(lenient.inkUsedUl.size(), 12u);
  EXPECT_EQ(lenient.cleanInkUsedUl, amounts({}));
  EXPECT_EQ(lenient.moistUsedUl, slots({}));
  EXPECT_EQ(lenient.processingTime, 12);
  EXPECT_FALSE(lenient.inkIsEstimate);

  struct Case {
    const char* json;
    const char* message;
  };
  // The exact message is part of what is tested. A null in a required field is reported as
  // missing, not as the wrong type, and one bad element rejects a whole ink array, unlike in a
  // printer's task.
  const std::vector<Case> cases = {
      {R"({"name": "", "status": "FINISHED"})", R"(completed job: "taskID" is missing)"},
      {R"({"taskID": "T", "status": "FINISHED"})", R"(completed job: "name" is missing)"},
      {R"({"taskID": "T", "name": "", "status": null})", R"(completed job: "status" is missing)"},
      {R"({"taskID": 5, "name": "", "status": "F"})", R"(completed job: "taskID" is not a string)"},
      {R"({"taskID": "T", "name": "", "status": "F", "processingTime": 1.5})",
       R"(completed job: "processingTime" is not an integer)"},
      {R"({"taskID": "T", "name": "", "status": "F", "createdAt": "x"})",
       R"(completed job: "createdAt" is not a number)"},
      {R"({"taskID": "T", "name": "", "status": "F", "finishTime": 1e300})",
       R"(completed job: "finishTime" is not a date in the supported range)"},
      {R"({"taskID": "T", "name": "", "status": "F", "inkUsedUl": [1, "2"]})",
       R"(completed job: "inkUsedUl" holds a value that is not a number)"},
      {R"({"taskID": "T", "name": "", "status": "F", "inkIsEstimate": 1})",
       R"(completed job: "inkIsEstimate" is not a Boolean)"},
      {R"([])", "completed job: not a JSON object"},
  };
  for (const auto& c : cases) {
    try {
      decode(c.json);
      // Reached only if decoding succeeds. Without this line, a case that wrongly decodes would
      // pass in silence.
      ADD_FAILURE() << "decoded " << c.json;
    } catch (const JSONDecodingError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(CompletedJobRecord, MergeFillsAndKeepsTheLargerOrLater) {
  CompletedJobRecord stored;
  stored.taskID = "T";
  stored.name = "Logo";
  stored.status = "FAILED";
  stored.processingMode = "";
  stored.finishTime = at(200);
  stored.processingTime = 50;
  stored.pdFileNum = 2;
  stored.moistUsedUl = slots({1});

  // Each field meets the stored one under a different rule: createdAt and estimateTime fill gaps,
  // processingMode replaces an empty text, finishTime is earlier than the stored 200, and
  // pdFileNum is larger than the stored 2 yet must not replace it.
  CompletedJobRecord incoming;
  incoming.taskID = "T";
  incoming.name = "T";  // a name equal to the task id only fills an empty name
  incoming.status = "FINISHED";
  incoming.processingMode = "UV_PRINT";
  incoming.createdAt = at(100);
  incoming.finishTime = at(150);
  incoming.processingTime = 50;
  incoming.estimateTime = 9;
  incoming.pdFileNum = 5;
  incoming.moistUsedUl = slots({});

  // Merging changes the record in place, so each scenario starts from a copy and leaves stored
  // unchanged for the next.
  CompletedJobRecord merged = stored;
  merged.merge(incoming);
  EXPECT_EQ(merged.name, "Logo");
  EXPECT_EQ(merged.status, "FINISHED");
  EXPECT_EQ(merged.processingMode, "UV_PRINT");
  EXPECT_EQ(merged.createdAt, at(100));
  EXPECT_EQ(merged.finishTime, at(200));
  EXPECT_EQ(merged.processingTime, 50);
  EXPECT_EQ(merged.estimateTime, 9);
  EXPECT_EQ(merged.pdFileNum, 2);
  EXPECT_EQ(merged.moistUsedUl, slots({1}));  // an all-zero array never replaces one

  CompletedJobRecord unnamed = stored;
  unnamed.name = "";
  unnamed.merge(incoming);
  EXPECT_EQ(unnamed.name, "T");

  CompletedJobRecord other = incoming;
  other.taskID = "U";
  CompletedJobRecord untouched = stored;
  // Records with different task ids are not mixed: the call returns without changing anything.
  untouched.merge(other);
  EXPECT_EQ(untouched, stored);

  // This array has a non-zero slot, so it replaces the stored one as a whole; slots are not
  // combined, or the first would still be 1. The empty status leaves FINISHED in place.
  incoming.moistUsedUl = slots({0, 4});
  incoming.status = "";
  merged.merge(incoming);
  EXPECT_EQ(merged.moistUsedUl, slots({0, 4}));
  EXPECT_EQ(merged.status, "FINISHED");
}

TEST(CompletedJobRecord, MeasuredInkDisplacesEstimates) {
  const auto withInk = [](std::vector<double> print, std::vector<double> clean, bool estimate) {
    CompletedJobRecord record;
    record.taskID = "T";
    record.inkUsedUl = amounts(std::move(print));
    record.cleanInkUsedUl = amounts(std::move(clean));
    record.inkIsEstimate = estimate;
    return record;
  };
  struct Case {
    const char* what;
    CompletedJobRecord source, target, expected;
  };
  // Measured ink beats an estimate whatever the amounts: 10 replaces 500 and also clears the
  // estimated cleaning of 7. Between two of a kind, the larger total wins and a tie keeps the
  // target: 5 + 5 equals 10, while 5 + 6 = 11 is more. An estimate brings only its print ink, so
  // its cleaning values 9 and 4 are not taken over.
  const std::vector<Case> cases = {
      {"measured over a larger estimate", withInk({10}, {}, false), withInk({500}, {7}, true),
       withInk({10}, {}, false)},
      {"estimate over a smaller measurement", withInk({500}, {}, true), withInk({10}, {}, false),
       withInk({10}, {}, false)},
      {"larger estimate over estimate, cleaning kept", withInk({600}, {9}, true),
       withInk({500}, {7}, true), withInk({600}, {7}, true)},
      {"equal measured totals keep the target", withInk({5}, {5}, false), withInk({10}, {}, false),
       withInk({10}, {}, false)},
      {"larger measurement", withInk({5}, {6}, false), withInk({10}, {}, false),
       withInk({5}, {6}, false)},
      {"estimate fills a job without ink", withInk({3}, {4}, true), withInk({}, {}, false),
       withInk({3}, {}, true)},
      {"a source without ink changes nothing", withInk({}, {}, false), withInk({}, {2}, true),
       withInk({}, {2}, true)},
  };
  for (const auto& c : cases) {
    CompletedJobRecord target = c.target;
    // The source comes first and stays unchanged; the target is modified, which is why the loop
    // works on a copy of the table's entry.
    mergeInkData(c.source, target);
    EXPECT_EQ(target, c.expected) << c.what;
  }
}

TEST(CompletedJobRecord, ListOrder) {
  const auto job = [](std::string id, std::optional<double> finish, std::optional<double> created) {
    CompletedJobRecord record;
    record.taskID = std::move(id);
    if (finish) record.finishTime = at(*finish);
    if (created) record.createdAt = at(*created);
    return record;
  };
  // Newest come first, by finishTime, or by createdAt where that is absent. So c counts as 20 and
  // leads, while d counts as 10 although it was created at 30. Equal dates go by id in descending
  // order, and undated jobs come last.
  std::vector<CompletedJobRecord> list = {job("a", std::nullopt, std::nullopt),
                                          job("b", 10, std::nullopt),
                                          job("z", std::nullopt, std::nullopt),
                                          job("c", std::nullopt, 20),
                                          job("d", 10, 30),
                                          job("b", 10, 5)};
  sortCompletedJobs(list);
  std::vector<std::string> ids;
  // The plus sign marks records with a creation date. It tells the two "b" records apart, which
  // tie on date and id and stay in the order they had in the input.
  for (const auto& record : list) ids.push_back(record.taskID + (record.createdAt ? "+" : ""));
  EXPECT_EQ(ids, (std::vector<std::string>{"c+", "d+", "b", "b+", "z", "a"}));
  EXPECT_TRUE(jobSortsBefore(job("caf\u00E9", 1, {}), job("cafe", 1, {})));
  // The accented letter is one code point on the left and a letter plus combining accent on the
  // right. Compared byte by byte they would differ; here they count as the same id, so neither
  // needs to go first.
  EXPECT_FALSE(jobSortsBefore(job("caf\u00E9", 1, {}), job("cafe\u0301", 1, {})));
}

}  // namespace
}  // namespace tintwell
