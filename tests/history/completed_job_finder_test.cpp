// The finder's few-record upsert must give exactly what the full batch upsert gives: the same
// list, in the same order, and the same counts.
#include "history/completed_job_finder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "history/completed_job_record.hpp"

namespace tintwell {
namespace {

Instant at(int unixSeconds) {
  return instantFromUnixMicroseconds(static_cast<std::int64_t>(unixSeconds) * 1'000'000);
}

TEST(CompletedJobFinder, UpsertFewMatchesTheFullUpsertOnRandomHistories) {
  std::mt19937 random(29);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  int idPool = 30;
  int timePool = 40;
  const auto makeRecord = [&](bool nozzleChecks) {
    CompletedJobRecord record;
    record.taskID = pick(12) == 0 ? "taskNoQueue" : "T" + std::to_string(pick(idPool));
    if (pick(10) == 0) record.taskID = pick(2) ? "caf\u00E9" : "cafe\u0301";
    record.name = pick(3) == 0 ? record.taskID : (pick(2) ? "" : "Job " + std::to_string(pick(4)));
    record.status = pick(4) == 0 ? "" : "FINISHED";
    if (pick(3) == 0) record.processingMode = nozzleChecks && pick(2) ? "NOZZLE_CHECK" : "UV_PRINT";
    const int base = 1000 + pick(timePool);
    if (pick(4) != 0) record.createdAt = at(base);
    if (pick(4) != 0) record.finishTime = at(base + pick(timePool / 4 + 2) - 1);
    if (pick(2) == 0) record.processingTime = pick(100);
    if (pick(3) == 0) record.inkUsedUl[static_cast<std::size_t>(pick(12))] = pick(500);
    record.inkIsEstimate = pick(3) == 0;
    return record;
  };
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    idPool = round % 3 == 0 ? 30 : 4;
    timePool = round % 2 == 0 ? 40 : 3;
    CompletedJobList stored;
    const int storedCount = pick(40);
    for (int i = 0; i < storedCount; ++i) stored.push_back(makeRecord(true));
    // Usually in order, as the model keeps its list; repeated ids stay possible.
    if (pick(8) != 0) sortCompletedJobs(stored);
    CompletedJobFinder finder;
    finder.rebuild(stored);

    for (const auto& record : {makeRecord(false), stored.empty() ? makeRecord(false) : stored[0]}) {
      const std::string id = record.taskID;
      std::vector<std::size_t> expected;
      for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].taskID == id) expected.push_back(i);
      }
      EXPECT_EQ(finder.positions(id, stored), expected);
    }

    std::vector<CompletedJobRecord> incoming;
    const int incomingCount = 1 + pick(4);
    for (int i = 0; i < incomingCount; ++i) {
      // Often a later report of a stored job.
      if (!stored.empty() && pick(2) == 0) {
        CompletedJobRecord later = makeRecord(false);
        later.taskID =
            stored[static_cast<std::size_t>(pick(static_cast<int>(stored.size())))].taskID;
        incoming.push_back(later);
      } else {
        incoming.push_back(makeRecord(false));
      }
    }

    CompletedJobList expected = stored;
    const CompletedJobUpsertStats expectedStats = upsertCompletedJobs(incoming, expected);
    CompletedJobList actual = stored;
    std::vector<std::string> touched;
    const auto stats = finder.upsertFew(incoming, actual, touched);
    if (!std::is_sorted(stored.begin(), stored.end(), jobSortsBefore)) {
      EXPECT_FALSE(stats);
      EXPECT_EQ(actual, stored);
      continue;
    }
    ASSERT_TRUE(stats);
    EXPECT_EQ(*stats, expectedStats);
    EXPECT_EQ(actual, expected);
    // The finder follows the list: a second batch still matches.
    const std::vector<CompletedJobRecord> more = {makeRecord(false), incoming.front()};
    const CompletedJobUpsertStats moreStats = upsertCompletedJobs(more, expected);
    EXPECT_EQ(finder.upsertFew(more, actual, touched), moreStats);
    EXPECT_EQ(actual, expected);
  }
}

TEST(CompletedJobFinder, LeavesNozzleChecksToTheFullUpsert) {
  CompletedJobRecord stored;
  stored.taskID = "nozzle-check-1000";
  stored.processingMode = "NOZZLE_CHECK";
  stored.createdAt = at(1000);
  stored.finishTime = at(1010);
  CompletedJobList list = {stored};
  CompletedJobFinder finder;
  finder.rebuild(list);
  CompletedJobRecord pass = stored;
  pass.taskID = "nozzle-check-1012";
  pass.processingMode = "nozzle_check";
  pass.createdAt = at(1012);
  pass.finishTime = at(1020);
  std::vector<std::string> touched;
  EXPECT_FALSE(finder.upsertFew({pass}, list, touched));
  EXPECT_EQ(list, CompletedJobList{stored});
  EXPECT_TRUE(touched.empty());
}

}  // namespace
}  // namespace tintwell
