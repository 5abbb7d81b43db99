/*
 * Feeds single log lines and job objects to the field parsers and compares the records they
 * return, then runs a short log through the nozzle check parser. The field parsers look at one
 * piece of text at a time, so each case stands alone; parseNozzleChecks carries an open pass from
 * line to line, so the order of its lines matters. Most cases pin down what is dropped, what falls
 * back to a default and which of several matches wins. A missing time stamp is handled differently
 * by different parsers: some use distantPast, while waste samples are left out.
 */
#include "studio_import/main_log_fields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio_import/main_log_parser.hpp"
#include "studio_import/nozzle_inspection_parser.hpp"

namespace tintwell {
namespace {

// Put before a line to date it; a test that leaves it out checks the undated case.
const std::string stamp = "[2024-05-01 10:00:00.000] ";

TEST(MainLogFields, CartridgeObservations) {
  // Four objects give two inks: an empty serial and a missing one both drop the object. The colour
  // key is upper-cased, so 'uc' becomes UC, and double quotes work like single ones.
  const auto inks = parseCartridgeObservations(
      stamp +
      "inkRoad1 [{serial: 'A1', color: 'uc', remain_ml: 12.5}, {serial: '', color: 'UM'}, "
      "{color: 'UY'}, {serial: 'K1', color: \"UK\"}]");
  ASSERT_EQ(inks.size(), 2u);
  EXPECT_EQ(inks[0].colorKey, "UC");
  EXPECT_EQ(inks[0].displayName, "Cyan");
  EXPECT_EQ(inks[0].remainMl, 12.5);
  EXPECT_EQ(inks[0].kind, CartridgeChangeKind::ink);
  EXPECT_EQ(inks[1].serial, "K1");
  EXPECT_EQ(inks[1].remainMl, std::nullopt);

  // A serial and an index without a colour: moisturizing fluid only with "full_ml" in the
  // object or "moisturizing" on the line.
  const std::string bottles = "[{index: 2, serial: 'M2', full_ml: 125}, {index: 3, serial: 'M3'}]";
  // On an inkRoad line just the first bottle passes, as it has full_ml, and its index makes the
  // key moist-2. The same two bottles both pass once the line says moisturizing.
  const auto tank = parseCartridgeObservations(stamp + "inkRoad " + bottles);
  ASSERT_EQ(tank.size(), 1u);
  EXPECT_EQ(tank[0].colorKey, "moist-2");
  EXPECT_EQ(tank[0].displayName, "Moisturizing Fluid 2");
  EXPECT_EQ(tank[0].kind, CartridgeChangeKind::moist);
  EXPECT_EQ(parseCartridgeObservations(stamp + "moisturizing " + bottles).size(), 2u);

  // Only innermost objects count; without a time stamp, the distant past.
  const auto nested = parseCartridgeObservations(
      "inkRoad {serial: 'OUT', color: 'UC', a: {serial: 'IN', color: 'UW'}}");
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].serial, "IN");
  EXPECT_EQ(nested[0].date, distantPast);
}

TEST(MainLogFields, WastePresence) {
  // Keys and values match in any case, a space may stand before the colon and other fields may
  // come first, but exist must be inside the braces. Each match on the line gives its own sample,
  // in line order.
  const auto samples =
      parseWasteTankEvents(stamp + "waste: {exist: false} waste : {x: 1, EXIST: TRUE}");
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_FALSE(samples[0].present);
  EXPECT_TRUE(samples[1].present);
  EXPECT_TRUE(parseWasteTankEvents("waste: {exist: true}").empty());  // undated
  EXPECT_TRUE(parseWasteTankEvents(stamp + "waste: {a: 1} exist: true").empty());
}

TEST(MainLogFields, RemainingInk) {
  // Values that are not positive are passed over rather than ending the search, so 0 and -5 lead
  // on to 120.5.
  EXPECT_EQ(parseRemainMl("inkRoad1 remain_ml: 0, remain_ml: -5, remain_ml:120.5"), 120.5);
  EXPECT_EQ(parseRemainMl("inkRoad1 remain_ml: 0"), std::nullopt);
  EXPECT_EQ(parseRemainMl("moisturizing remain_ml: 40"), std::nullopt);
  // 400 nines are beyond the range of a double, so the figure is refused instead of becoming
  // infinity.
  EXPECT_EQ(parseRemainMl("inkRoad2 remain_ml: " + std::string(400, '9')), std::nullopt);
}

TEST(MainLogFields, JobRecords) {
  const auto job = parseJobRecord(
      "{id: 'T1', status: 'Finished', finishTime: 0, updatedAt: 500, timeUse: 999, "
      "inkUsedUl: '[1, 2]', cleanInkUsedUl: '[x]', moistUsedUl: '[]'}");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->status, "FINISHED");
  EXPECT_EQ(job->name, "");
  // A finishTime of 0 counts as unset and updatedAt takes its place: 500 milliseconds, which is
  // 500'000 microseconds.
  EXPECT_EQ(job->finishTime, instantFromUnixMicroseconds(500'000));
  EXPECT_EQ(job->processingTime, 0);
  // A short list is filled up with zeros to twelve places. One that cannot be read, '[x]', gives
  // zeros throughout.
  EXPECT_EQ(job->inkUsedUl, (InkAmounts{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(job->cleanInkUsedUl, InkAmounts{});
  // An empty list still means that the field was there, hence twelve zeros; the job without the
  // field below gives nullopt.
  EXPECT_EQ(job->moistUsedUl, std::vector<double>(12, 0.0));
  EXPECT_FALSE(job->inkIsEstimate);
  const auto plain =
      parseJobRecord("{id: 'T2', status: 'failed', pdFileNum: 4, totalPrintPass: 9}");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->finishTime, std::nullopt);
  EXPECT_EQ(plain->pdFileNum, 4);
  EXPECT_EQ(plain->moistUsedUl, std::nullopt);
  // No record comes from an empty id, a status such as PRINTING that is not an end state, or a
  // missing status.
  EXPECT_EQ(parseJobRecord("{id: '', status: 'FINISHED'}"), std::nullopt);
  EXPECT_EQ(parseJobRecord("{id: 'T3', status: 'PRINTING'}"), std::nullopt);
  EXPECT_EQ(parseJobRecord("{id: 'T4'}"), std::nullopt);
  // The single-quoted form anywhere wins: a parent id is taken for the id.
  EXPECT_EQ(parseJobRecord("{id: \"own\", parentid: 'p', status: 'FINISHED'}")->taskID, "p");
}

TEST(MainLogFields, AlarmPayloads) {
  // The quoted payload runs from the first opening separator to the last "', true", so an earlier
  // "', true" stays inside it.
  EXPECT_EQ(alarmInfoPayload("Alarm info: ', '[1]', true, x ', '[2]', true"),
            "[1]', true, x ', '[2]");
  EXPECT_EQ(alarmInfoPayload("Alarm info:\",\"[3]\", true"), "[3]");
  // A bare payload is the first balanced array after the label: the [0] before it is ignored, and
  // the bracket inside the string closes nothing.
  EXPECT_EQ(alarmInfoPayload("[0] Alarm info: list [\"]\", [4]] tail"), "[\"]\", [4]]");
  EXPECT_EQ(alarmInfoPayload("Alarm info: [1"), std::nullopt);
  EXPECT_EQ(alarmInfoPayload("Alarm info: none"), std::nullopt);

  const auto records = parseAlarmInfoLine(
      stamp +
      "Alarm info: [{\"level\":3,\"info\":{\"code\":5027}},{\"info\":{\"message\":\" \"}},"
      "{\"level\":\"warn\",\"info\":{\"code\":\"E1\",\"message\":\"Door open\"}},"
      "{\"level\":1.5,\"info\":{\"code\":1e300}}]");
  // Two of four objects remain. The second has no code and a blank message, and the fourth has a
  // code of 1e300, too large for an integer. A code alone is enough for the first, whose title is
  // found from 5027.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].code, "5027");
  EXPECT_EQ(records[0].level, "3");
  EXPECT_EQ(records[0].message, "");
  EXPECT_EQ(records[0].title, "Waste ink cartridge full");
  EXPECT_EQ(records[1].code, "E1");
  EXPECT_EQ(records[1].title, "");
  // Not all objects, not JSON, or an escaped line feed that the unescaping makes raw: nothing.
  EXPECT_TRUE(parseAlarmInfoLine(stamp + "Alarm info: [{\"info\":{\"code\":1}}, 2]").empty());
  EXPECT_TRUE(parseAlarmInfoLine(stamp + "Alarm info: [{\"info\":{\"code\":1}}").empty());
  EXPECT_TRUE(parseAlarmInfoLine(
                  stamp + "Alarm info: ', '[{\"info\":{\"code\":1,\"message\":\"a\\nb\"}}]', true")
                  .empty());
  // Unlike a waste sample, an undated alarm is kept.
  EXPECT_EQ(parseAlarmInfoLine("Alarm info: [{\"info\":{\"code\":1}}]").at(0).date, distantPast);
}

TEST(MainLogFields, DispatchAlarms) {
  const auto quoted = parseDispatchAlarmLine(
      stamp + "AlarmInfo step:dispatch alarmCode: '5105', title: \"Low\", level: \"info\"");
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->code, "5105");
  EXPECT_EQ(quoted->title, "Low");
  EXPECT_EQ(quoted->level, "info");
  // The id joins code and time stamp, so the same code at another time gets another id.
  EXPECT_EQ(quoted->id, "5105||2024-05-01T10:00:00.000");
  // The step, a code and a title that is not empty are all required; a missing level just gives an
  // empty string.
  EXPECT_EQ(parseDispatchAlarmLine(stamp + "AlarmInfo step:dispatch alarmCode: 1 title: ''"),
            std::nullopt);
  EXPECT_EQ(parseDispatchAlarmLine(stamp + "AlarmInfo step:dispatch title: 'x'"), std::nullopt);
  EXPECT_EQ(parseDispatchAlarmLine(stamp + "AlarmInfo alarmCode: 1 title: 'x'"), std::nullopt);
  EXPECT_EQ(
      parseDispatchAlarmLine(stamp + "AlarmInfo step:dispatch alarmCode: 1 title: 'x'")->level, "");
}

TEST(NozzleInspection, Details) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"head: 2, x", "Head 2"},
      {"{head: 02}", "Head 2"},
      {"head: +3 y", "Head 3"},
      {"head: 0,", "Print head inspection"},
      {"head: -1,", "Print head inspection"},
      {"head: x}", "Print head inspection"},
      {"head: ,", "Print head inspection"},
      {"head: 99999999999999999999,", "Print head inspection"},
      {"no head", "Print head inspection"},
  };
  // A leading zero or plus sign is accepted. Zero, negative numbers, text and a number past 64
  // bits all fall back to the general wording.
  for (const auto& [line, detail] : cases) EXPECT_EQ(headInspectionDetail(line), detail) << line;
  // The marker includes the opening quote, so the value starts right after it. An empty value
  // gives nullopt, but one without its end mark runs to the end of the line.
  EXPECT_EQ(fieldAfter("action: '", "action: 'start'", "'"), "start");
  EXPECT_EQ(fieldAfter("action: '", "action: ''", "'"), std::nullopt);
  EXPECT_EQ(fieldAfter("action: '", "action: 'open", "'"), "open");
}

TEST(NozzleInspection, Rules) {
  const auto at = [](int second) {
    return "[2024-05-01 12:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) +
           ".000] ";
  };
  const std::string pause = "[calibration-print-pause] 'step:firmware-pause' status: 'accepted'";
  const std::string clean = "[calibration-print-clean] 'step:clean' status: 'accepted'";
  // Seconds 0 and 1 come before any pass and give no event; the start at second 2 opens pass 1.
  // The line at second 3 fits both the pause and the detection start, and the pause must win. The
  // finish at second 5 names another task, so pass 1 stays open for the resume at second 6.
  const std::string text =
      at(0) + pause + "\n" +  // no pass
      at(1) + clean + "\n" +  // no pass
      at(2) + "'step:processEvent', {taskId: 'taskNoQueue', action: 'start'}\n" + at(3) + pause +
      " => NozzleInspection 'phase:detect' status: 'start'\n" +  // pause rule
      at(4) + clean + "\n" + at(5) +
      "'step:processEvent', {taskId: 'other', action: 'finish'}\n" +  // not ours
      at(6) + "'step:processEvent', {taskId: 'taskNoQueue', action: 'resume'}\n";
  const auto result = parseNozzleChecks(text);
  std::vector<std::string> titles;
  for (const auto& e : result.events) titles.push_back(e.title + ": " + e.detail);
  // Seven lines give four events, all of pass 1.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Nozzle check started: Pass 1", "Nozzle check paused: Pass 1",
                                      "Nozzle check cleaning: Print head cleaning \xC2\xB7 Pass 1",
                                      "Nozzle check resumed: Pass 1"}));
  EXPECT_TRUE(result.jobs.empty());
}

}  // namespace
}  // namespace tintwell
