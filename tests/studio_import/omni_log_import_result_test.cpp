#include "studio_import/omni_log_import_result.hpp"

#include <gtest/gtest.h>

#include "studio_import/studio_log_import.hpp"

namespace tintwell {
namespace {

// Twelve slots, zero except for those named. The slot numbers are not checked, so they must stay
// below 12.
std::vector<double> slots(std::initializer_list<std::pair<std::size_t, double>> values) {
  std::vector<double> out(12, 0.0);
  for (const auto& [slot, value] : values) out[slot] = value;
  return out;
}

InkAmounts amounts(std::initializer_list<std::pair<std::size_t, double>> values) {
  return normalizedInkAmounts(slots(values));
}

CompletedJobRecord job(std::string id, std::optional<std::int64_t> pdFileNum,
                       std::optional<std::int64_t> estimateTime, InkAmounts ink = {},
                       bool estimate = false) {
  CompletedJobRecord r;
  r.taskID = std::move(id);
  r.status = "FINISHED";
  r.pdFileNum = pdFileNum;
  r.estimateTime = estimateTime;
  r.inkUsedUl = ink;
  r.inkIsEstimate = estimate;
  return r;
}

TEST(OmniLogImportResult, JobsWithInk) {
  OmniLogImportResult result;
  CompletedJobRecord cleaningOnly = job("a", std::nullopt, std::nullopt);
  cleaningOnly.cleanInkUsedUl = amounts({{11, 0.5}});
  result.jobs = {cleaningOnly, job("b", std::nullopt, std::nullopt),
                 job("c", std::nullopt, std::nullopt, amounts({{0, 1}}))};
  EXPECT_EQ(result.jobsWithInkCount(), 2);
  const JSONValue json = result.toJSON(DateCoding::secondsSince1970);
  EXPECT_EQ(json.member("maintenance"), nullptr);  // absent values are left out
  EXPECT_EQ(json.member("jobs")->arrayValue()->size(), 3u);
}

TEST(StudioLogImport, InkEstimates) {
  StudioInkVolumeEstimateIndex index;
  index.insert({5, 600, slots({{0, 2}})});  // under both keys
  index.insert({std::nullopt, 900, slots({{1, 3}})});
  index.insert({7, std::nullopt, slots({})});  // nothing above zero: never used
  std::vector<CompletedJobRecord> jobs = {
      job("measured", 5, std::nullopt, amounts({{3, 1}})),
      job("plain", 5, std::nullopt),
      job("by time", 8, 900),               // its file number is not in the index
      job("no number", std::nullopt, 600),  // takes the estimate's file number
      job("empty estimate", 7, std::nullopt),
      job("larger estimate", 5, std::nullopt, amounts({{2, 2.5}}), true),
      job("smaller estimate", 5, std::nullopt, amounts({{2, 1.5}}), true),
      job("none", 9, 1),
  };
  applyInkVolumeEstimates(jobs, index);
  std::map<std::string, CompletedJobRecord> byID;
  for (const auto& j : jobs) byID[j.taskID] = j;
  EXPECT_EQ(byID["measured"].inkUsedUl, amounts({{3, 1}}));
  EXPECT_FALSE(byID["measured"].inkIsEstimate);
  EXPECT_EQ(byID["plain"].inkUsedUl, amounts({{0, 2}}));
  EXPECT_TRUE(byID["plain"].inkIsEstimate);
  EXPECT_EQ(byID["plain"].estimateTime, 600);
  EXPECT_EQ(byID["by time"].inkUsedUl, amounts({{1, 3}}));
  EXPECT_EQ(byID["by time"].pdFileNum, 8);
  EXPECT_EQ(byID["no number"].pdFileNum, 5);
  EXPECT_FALSE(byID["empty estimate"].inkIsEstimate);
  EXPECT_EQ(byID["larger estimate"].inkUsedUl, amounts({{2, 2.5}}));
  EXPECT_EQ(byID["smaller estimate"].inkUsedUl, amounts({{0, 2}}));
  EXPECT_FALSE(byID["none"].inkIsEstimate);
}

TEST(StudioLogImport, MaintenanceTiesGoToTheLaterReadingThenTheLaterText) {
  const auto text = [](std::int64_t seconds, std::int64_t flash) {
    MaintenanceObservation o;
    // The two counters add up to 10 whatever flash is, so the totals tie and only time or order
    // can decide. The flash count then shows which text won.
    o.values.head1StandardCleanCount = 10 - flash;
    o.values.head1FlashCleanCount = flash;
    o.source = MaintenanceSource::studio;
    o.observedAt = instantFromUnixMicroseconds(seconds * 1'000'000);
    StudioLogTextResult parsed;
    parsed.main.maintenance = o;
    return parsed;
  };
  const auto after = [&](std::vector<StudioLogTextResult> texts) {
    // The order of the add calls is the order of the texts, which settles the last tie.
    StudioLogAccumulator accumulator;
    for (auto& t : texts) accumulator.add(std::move(t));
    return *std::move(accumulator).finish().maintenance->values.head1FlashCleanCount;
  };
  // The later reading is added first here; if order alone decided, the answer would be 2.
  EXPECT_EQ(after({text(200, 1), text(100, 2)}), 1);  // equal totals: the later reading
  EXPECT_EQ(after({text(100, 1), text(100, 2)}), 2);  // and at the same time, the later text
}

}  // namespace
}  // namespace tintwell
