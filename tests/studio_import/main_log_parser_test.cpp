#include "studio_import/main_log_parser.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "history/ink_slots.hpp"
#include "reference_reading.hpp"
#include "studio_log_fixture.hpp"

namespace tintwell {
namespace {

// The text scanned in pieces of whole lines cut at the given line feeds.
StudioLogTextResult scanInPieces(std::string_view text, const std::vector<std::size_t>& cuts,
                                 const UUIDSource& ids) {
  // One scanner takes all the pieces in text order. Whatever a later line needs from an earlier
  // one, such as the last date seen, has to survive in it from call to call.
  StudioLogScanner scanner(ids);
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    scanner.scan(text.substr(from, cut - from));
    from = cut;
  }
  // The rest after the last cut; it is empty if the cut fell on the final line feed.
  scanner.scan(text.substr(from));
  // Finishing consumes the scanner, so nothing may be scanned afterwards.
  return std::move(scanner).finish();
}

std::vector<std::size_t> randomCuts(std::string_view text, std::mt19937& random) {
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Cuts just behind about one line feed in four, so no line is ever split between pieces. The
    // positions rise, which the subtraction in scanInPieces depends on.
    if (text[i] == '\n' && random() % 4 == 0) cuts.push_back(i + 1);
  }
  return cuts;
}

TEST(MainLogParser, OnePassMatchesTheReferenceOnTheFixture) {
  const std::string text = fixture::read("main_all_kinds.log");
  ASSERT_FALSE(text.empty());
  // Each run is given an id source of its own, so that ids handed out in one run cannot shift
  // those of the next and make equal results look different.
  const auto expected = reference::parseStudioLogText(text, reference::countingIDs());
  EXPECT_EQ(parseStudioLogText(text, reference::countingIDs()), expected);
  // The fixed seed gives the same cuts on every run, so a failure can be repeated.
  std::mt19937 random(3);
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(scanInPieces(text, randomCuts(text, random), reference::countingIDs()), expected);
  }
  // The parts on their own.
  EXPECT_EQ(parseMainLog(text), expected.main);
  EXPECT_EQ(parseAlarms(text), expected.main.alarms);
  EXPECT_EQ(parseNozzleChecks(text, reference::countingIDs()), expected.nozzleChecks);
}

// Lines of real logs and of the fixture, spliced in random order and damaged at random: the
// single pass, whole or in pieces, must read every such text as the reference does.
TEST(MainLogParser, OnePassMatchesTheReferenceOnSplicedAndMutatedLogs) {
  const std::string fixtureText = fixture::read("main_all_kinds.log");
  std::vector<std::string> pool;
  // Stores the lines without their line feeds, since the rounds below add line ends of their own.
  // It relies on the fixture ending in a line feed: feed + 1 then equals the size and the loop
  // stops.
  for (std::size_t from = 0; from < fixtureText.size();) {
    const std::size_t feed = fixtureText.find('\n', from);
    pool.push_back(fixtureText.substr(from, feed - from));
    from = feed + 1;
  }
  // Adds lines that sit on the edge of a rule: a reading without a time, one serial read at 29.999
  // and again at 30.000 s, two kinds of alarm on one line, and a job list with an object that is
  // never closed.
  const std::vector<std::string> extra = {
      "[2024-05-01 10:00:01.000] [info] [renderer] frame 12 rendered in 16 ms",
      "[2024-05-01 10:00:02.000] [debug] ipc {\"type\":\"progress\",\"value\":42}",
      "no time stamp at all {head2FlashCleanCount: 9}",
      "[2024-05-01 10:00:03.000] inkRoad2 {serial: 'UC1', color: 'UC', remain_ml: 20} waste : "
      "{exist: true}",
      "[2024-05-01 10:00:04.000] head1StandardCleanCount {head1StandardCleanCount: 3}",
      "[2024-05-01 10:00:29.999] inkRoad1 {serial: 'UK9', color: 'UK', remain_ml: 1.25}",
      "[2024-05-01 10:00:30.000] inkRoad2 {serial: 'UK9', color: 'UK', remain_ml: 2}",
      "[2024-05-01 10:00:05.000] Alarm info: ', '[{\"info\":{\"code\":5027}}]', true AlarmInfo "
      "step:dispatch title: 'T' alarmCode: '7'",
      "[2024-05-01 10:00:06.000] syncToCommonTasks [{id: 'a', status: 'failed', createdAt: 1}, "
      "{broken {id: 'b', status: 'finished'}",
      "[2024-05-01 10:00:07.000] 'step:processEvent', {taskId: 'taskNoQueue', action: 'resume'}",
      "[2024-05-01 10:00:08.000] computeInkVolume {totalPdFileNum: 12, Ink_C: 9000000}",
      "[2024-05-01 12:01:30.000] => NozzleInspection 'phase:result' 'step:enter' head: 1",
  };
  pool.insert(pool.end(), extra.begin(), extra.end());
  // Fragments that can turn one kind of line into another: braces and quotes open or close
  // objects, and the keywords and the stamp make chatter look relevant. The lone \xE9 is not valid
  // UTF-8, while \xC3\xA9 is a whole character, so both outcomes of the encoding check come up.
  const std::string_view inserts[] = {"{",
                                      "}",
                                      "'",
                                      "\"",
                                      "\\",
                                      "[",
                                      "]",
                                      ": ",
                                      " ",
                                      "0",
                                      "9",
                                      "\r",
                                      "\xE9",
                                      "\xC3\xA9",
                                      "waste:",
                                      "inkRoad1",
                                      "id: '",
                                      "[2024-05-01 10:00:09]",
                                      "head1StandardCleanCount: 4"};
  std::mt19937 random(20240501);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // From 5 to 84 lines for each text.
    const int count = 5 + static_cast<int>(random() % 80);
    for (int i = 0; i < count; ++i) {
      std::string line = pool[random() % pool.size()];
      // About one line in three is picked for damage and then gets none to three changes, so
      // enough intact lines remain to build up state between the broken ones.
      const int mutations = random() % 3 == 0 ? static_cast<int>(random() % 4) : 0;
      for (int m = 0; m < mutations && !line.empty(); ++m) {
        const std::size_t at = random() % line.size();
        switch (random() % 4) {
          case 0:
            line.erase(at, 1);
            break;
          case 1:
            line.insert(at, inserts[random() % std::size(inserts)]);
            break;
          case 2:
            // This can leave the line empty. The loop condition checks for that, because the
            // remainder by a size of zero is undefined.
            line.resize(at);
            break;
          default:
            // Any byte below 128 may turn up, including a line feed, which splits the line in two,
            // and a zero byte.
            line[at] = static_cast<char>(random() % 128);
            break;
        }
      }
      text += line;
      text += random() % 10 == 0 ? "\r\n" : "\n";
    }
    // Takes off the final line feed in about a third of the texts, so the last line also occurs
    // unterminated; after a "\r\n" a lone carriage return is left.
    if (random() % 3 == 0 && !text.empty()) text.pop_back();
    const auto expected = reference::parseStudioLogText(text, reference::countingIDs());
    // Stops at the first difference and prints the text that caused it; going on would only bury
    // it under later rounds.
    ASSERT_EQ(parseStudioLogText(text, reference::countingIDs()), expected) << text;
    ASSERT_EQ(scanInPieces(text, randomCuts(text, random), reference::countingIDs()), expected)
        << text;
  }
}

TEST(MainLogParser, EstimatesAndTheirIndex) {
  // Puts the marker in front, because an object counts only when it comes after it; the reversed
  // order further down gives nothing.
  const auto estimate = [](std::string_view object) {
    return parseInkVolumeEstimate(std::string("computeInkVolume ") + std::string(object));
  };
  const auto first = estimate(
      "{totalPdFileNum: 5, estimateTime: 60, Ink_C: 1500000, Ink_HW: 2500000, Ink_M: 0, Ink_Y: "
      "-4}");
  ASSERT_TRUE(first);
  // Volumes are divided by a million: 1500000 becomes 1.5 in slot 0 and 2500000 becomes 2.5 in
  // slot 10. The zero and the negative amount leave their slots at 0.
  EXPECT_EQ(first->inkUsedUl, fixture::slots({{0, 1.5}, {10, 2.5}}));
  EXPECT_EQ(first->pdFileNum, 5);
  EXPECT_EQ(first->estimateTime, 60);
  // An estimate without any amount above zero is not an estimate, even with a valid file number.
  EXPECT_EQ(estimate("{totalPdFileNum: 5, Ink_C: 0, Ink_M: -3}"), std::nullopt);
  EXPECT_EQ(estimate("{Ink_C: 10}"), std::nullopt);                   // no key to file it under
  EXPECT_EQ(estimate("Ink_C: 10, totalPdFileNum: 5"), std::nullopt);  // no object
  EXPECT_EQ(parseInkVolumeEstimate("{totalPdFileNum: 5, Ink_C: 10} computeInkVolume"),
            std::nullopt);
  // Slots 9 and 11 have no channel; Ink_VY, Ink_VR and Ink_SW go to 6, 7 and 8.
  EXPECT_EQ(parseInkChannelVolumes("{Ink_VY: 1000000, Ink_VR: 2000000, Ink_SW: 3000000}"),
            fixture::slots({{6, 1}, {7, 2}, {8, 3}}));

  // The larger total stays, in either order; with equal totals the first.
  const StudioInkVolumeEstimate three{5, std::nullopt, fixture::slots({{0, 3}})};
  const StudioInkVolumeEstimate two{5, std::nullopt, fixture::slots({{1, 2}})};
  const StudioInkVolumeEstimate otherTwo{5, std::nullopt, fixture::slots({{2, 2}})};
  // Totals of 3 and 2 under the same file number are inserted both ways round, so neither "first
  // wins" nor "last wins" would pass.
  for (const auto& order : {std::vector{three, two}, std::vector{two, three}}) {
    StudioInkVolumeEstimateIndex index;
    for (const auto& e : order) index.insert(e);
    EXPECT_EQ(index.byPdFileNum.at(5), three);
    // These estimates have no time, so they must not be filed under one.
    EXPECT_TRUE(index.byEstimateTime.empty());
  }
  StudioInkVolumeEstimateIndex a, b;
  a.insert(two);
  b.insert(otherTwo);
  // A merge keeps the receiver's entry when totals are equal, 2 against 2 here. The index of the
  // earlier text therefore has to be the one merged into.
  a.merge(b);
  EXPECT_EQ(a.byPdFileNum.at(5), two);
}

TEST(MainLogParser, EachInkChannelFillsTheFirstSlotOfItsInk) {
  struct Case {
    const char* channel;
    std::size_t slot;
    InkCostKey key;
  };
  // The channel names and the ink keys do not match letter for letter: Ink_VY belongs to uvFY and
  // Ink_HW to uvRW. The table spells out each pair so that a change to either side shows up.
  const std::vector<Case> cases = {
      {"Ink_C", 0, InkCostKey::uvC},   {"Ink_M", 1, InkCostKey::uvM},
      {"Ink_Y", 2, InkCostKey::uvY},   {"Ink_K", 3, InkCostKey::uvK},
      {"Ink_V", 4, InkCostKey::uvV},   {"Ink_W", 5, InkCostKey::uvW},
      {"Ink_VY", 6, InkCostKey::uvFY}, {"Ink_VR", 7, InkCostKey::uvFR},
      {"Ink_SW", 8, InkCostKey::uvFW}, {"Ink_HW", 10, InkCostKey::uvRW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    const auto slots = parseInkChannelVolumes("{" + std::string(c.channel) + ": 2000000}");
    EXPECT_EQ(slots, fixture::slots({{c.slot, 2}}));
    // The slot chosen by the parser must mean the same ink to the history code; if the two drifted
    // apart, volumes would be booked to the wrong ink.
    EXPECT_EQ(inkSlotKey(c.slot), c.key);
  }
  // Ink_FW and Ink_RW resemble the keys uvFW and uvRW but are not channel names, so they are
  // ignored like Ink_X and all twelve slots stay 0.
  EXPECT_EQ(parseInkChannelVolumes("{Ink_FW: 1000000, Ink_RW: 1000000, Ink_X: 1000000}"),
            fixture::slots({}));
}

TEST(MainLogParser, PendingInkAndMaintenanceWindows) {
  // Readings less than 30 s apart are added up: 300 and 200 make 500. Their age counts from the
  // latest one, since 10:02:28.999 is 119 s after the second reading but almost 149 s after the
  // first. Both limits are exclusive: exactly 30 s starts a new sum, and exactly 120 s is too old
  // to carry.
  const std::string text =
      "[2024-05-01 10:00:00.000] inkRoad1 [{serial: 'A', color: 'UC', remain_ml: 300}]\n"
      "[2024-05-01 10:00:29.999] inkRoad2 [{serial: 'B', color: 'UM', remain_ml: 200}]\n"
      "[2024-05-01 10:02:28.999] m {head1StandardCleanCount: 1}\n"  // 119 s: carries 500
      "[2024-05-01 10:03:00.000] inkRoad1 [{serial: 'A', color: 'UC', remain_ml: 100}]\n"
      "[2024-05-01 10:03:30.000] inkRoad2 [{serial: 'B', color: 'UM', remain_ml: 50}]\n"  // 30 s:
                                                                                          // anew
      "[2024-05-01 10:05:30.000] m {head1StandardCleanCount: 2}\n";  // 120 s: nothing
  const auto result = parseMainLog(text);
  ASSERT_EQ(result.counterSamples.size(), 2u);
  EXPECT_EQ(result.counterSamples[0].inkRemainMl, 500.0);
  EXPECT_EQ(result.counterSamples[1].inkRemainMl, std::nullopt);
}

TEST(MainLogParser, PendingInkThatSumsPastTheRangeOfADoubleLeavesTheSampleWithoutIt) {
  // 1.7e308 in full: each reading is finite, their sum is not.
  const std::string huge = "17" + std::string(307, '0');
  const std::string text =
      "[2024-05-01 10:00:00.000] inkRoad1 [{serial: 'A', color: 'UC', remain_ml: " + huge +
      "}]\n[2024-05-01 10:00:01.000] inkRoad2 [{serial: 'B', color: 'UM', remain_ml: " + huge +
      "}]\n[2024-05-01 10:00:02.000] m {head1StandardCleanCount: 1}\n";
  const auto result = parseMainLog(text);
  ASSERT_EQ(result.counterSamples.size(), 1u);
  EXPECT_EQ(result.counterSamples[0].head1StandardCleanCount, 1);
  EXPECT_EQ(result.counterSamples[0].inkRemainMl, std::nullopt);
}

TEST(MainLogParser, UndatedMaintenanceLines) {
  // With no dated line before it, an undated reading is skipped; otherwise it takes the time of
  // the nearest earlier dated line, however far back and whatever that line holds.
  std::string text = "counters {head1StandardCleanCount: 1}\n[2024-05-01 10:00:00.000] idle\n";
  // A thousand undated lines lie between the dated line and the readings, so a search limited to a
  // few lines back would fail here.
  for (int i = 0; i < 1000; ++i) text += "    at frame " + std::to_string(i) + "\n";
  text += "counters {head1StandardCleanCount: 2}\ncounters {head1StandardCleanCount: 3}\n";
  const auto result = parseMainLog(text);
  ASSERT_EQ(result.counterSamples.size(), 1u);  // 2 and 3 share the time: 3 replaces 2
  EXPECT_EQ(result.counterSamples[0].head1StandardCleanCount, 3);
  // The expected time is built as local time, like the stamps in the log, so the test does not
  // depend on the time zone it runs in.
  EXPECT_EQ(result.counterSamples[0].date, *instantFromLocal({2024, 5, 1}, 10, 0, 0));
  ASSERT_TRUE(result.maintenance);
  EXPECT_EQ(result.maintenance->values.head1StandardCleanCount, 3);
  // A reading that cannot be dated is left out of the maintenance result as well, not only out of
  // the samples.
  EXPECT_EQ(parseMainLog("counters {head1StandardCleanCount: 1}\n").maintenance, std::nullopt);
}

TEST(MainLogParser, AlarmListsCountAnAlarmOnceWhileItStays) {
  // Each character of codes completes one alarm code: "7" lists 5027, and "78" would list 5027 and
  // 5028 in one payload.
  const auto line = [](int second, std::string_view codes) {
    std::string payload = "[";
    for (const char c : codes) {
      // A size above 1 means that something already follows the opening bracket, so a comma is due
      // before the next object.
      if (payload.size() > 1) payload += ",";
      payload += std::string("{\"info\":{\"code\":502") + c + "}}";
    }
    return "[2024-05-01 10:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) +
           ".000] Alarm info: ', '" + payload + "]', true\n";
  };
  // 5027 listed twice, then a list without it, then again 10 s later: two records.
  const auto alarms = parseAlarms(line(0, "7") + line(1, "7") + line(2, "8") + line(12, "7"));
  ASSERT_EQ(alarms.size(), 3u);
  EXPECT_EQ(alarms[0].code, "5027");
  EXPECT_EQ(alarms[1].code, "5028");
  EXPECT_EQ(alarms[2].code, "5027");
  // Back within 3 s of the first: merged into it by the alarm rules.
  EXPECT_EQ(parseAlarms(line(0, "7") + line(1, "8") + line(2, "7")).size(), 2u);
}

TEST(MainLogParser, LineEndsAndBadBytes) {
  const std::string line = "[2024-05-01 10:00:00.000] waste: {exist: true}";
  // The second line ends in a carriage return with no line feed and must still be read.
  EXPECT_EQ(parseMainLog(line + "\r\n" + line + "\r").wastePresence.size(), 2u);
  // A line that is not UTF-8 changes nothing; its neighbours are read.
  const auto result = parseMainLog(line + "\n" + line + " \xFF\xFE\n" + line + "\n");
  EXPECT_EQ(result.wastePresence.size(), 2u);
  EXPECT_EQ(parseMainLog(""), MainLogParseResult());
  // Zero bytes must neither end the reading early nor leave a trace in the result.
  EXPECT_EQ(parseMainLog(std::string(1000, '\0')), MainLogParseResult());
}

// Pathological lines give nothing, leave their neighbours alone and cost time in proportion
// to their length (each would take hours with a rescan from every brace or quote).
TEST(MainLogParser, PathologicalLines) {
  // The neighbours carry opposite states 10 s apart, so losing either of them changes the result.
  const std::string before = "[2024-05-01 10:00:00.000] waste: {exist: false}\n";
  const std::string after = "[2024-05-01 10:00:10.000] waste: {exist: true}\n";
  const std::size_t megabyte = 1 << 20;
  // Builds a line dated between its two neighbours and repeats the unit until at least 1 MiB is
  // reached.
  const auto repeat = [&](std::string_view head, std::string_view unit) {
    std::string line = "[2024-05-01 10:00:05.000] " + std::string(head);
    while (line.size() < megabyte) line += unit;
    return line;
  };
  // Most of these open objects, lists or quotes that are never closed, often after fields that
  // look valid, so accepting an unfinished object would add something to the result. The chatter
  // line has its keyword only at the very end. The last one holds well-formed cartridges behind a
  // byte that is not UTF-8, and the whole line has to be ignored.
  const std::vector<std::string> lines = {
      repeat("syncToCommonTasks ", "{"),
      repeat("syncToCommonTasks [{id: 'x', status: 'FINISHED', name: '", "{id: 'y', a"),
      repeat("deviceHisTasks {id: \"z\", status: \"FINISHED\" ", "{ \"{'"),
      repeat("inkRoad1 [{serial: '", "{color: 'UC', remain_ml: 5 "),
      repeat("moisturizing {index: 1, serial: \"", "\\\""),
      repeat("computeInkVolume {totalPdFileNum: 1, Ink_C: 5", "{'"),
      repeat("maintenance {head1StandardCleanCount: 1 ", "{"),
      repeat("Alarm info: ', '[", "["),
      repeat("Alarm info: [{\"a\":\"", "]"),
      repeat("AlarmInfo step:dispatch title: '", "x"),
      repeat("waste: {", "waste: {exist: x "),
      repeat("'step:processEvent', taskId: 'taskNoQueue' action: '", "a"),
      repeat("chatter ", "abcdefghij ") + " inkRoad1",
      repeat("inkRoad2 \xFF", "{serial: 'S', color: 'UC'}"),
  };
  // Not an empty result but that of the two neighbours alone; each long line must add nothing to
  // it.
  const auto empty = parseStudioLogText(before + after);
  for (const std::string& line : lines) {
    EXPECT_EQ(parseStudioLogText(before + line + "\n" + after), empty) << line.substr(0, 80);
  }
}

}  // namespace
}  // namespace tintwell
