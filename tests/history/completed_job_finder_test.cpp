// The finder's few-record upsert must give exactly what the full batch upsert gives: the same
// list, in the same order, and the same counts; and it must name every record it changed.
#include "history/completed_job_finder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "history/completed_job_record.hpp"

namespace tintwell {
namespace {

Instant at(std::int64_t unixSeconds) {
  return instantFromUnixMicroseconds(unixSeconds * 1'000'000);
}

// The records one by one through the plain upsert, which walks every stored record: the
// reference that shares no search bounds with the finder.
CompletedJobList upsertedOneByOne(CompletedJobList list,
                                  const std::vector<CompletedJobRecord>& records) {
  for (const auto& record : records) upsertCompletedJob(record, list);
  return list;
}

// What the fold says it did must account for every difference between the lists: the records
// under other ids are the same records in the same order, and `before` holds what the list had
// under each named id.
void expectFoldedNamesTheChanges(const CompletedJobList& before, const CompletedJobList& after,
                                 const FoldedJobs& folded) {
  std::set<std::string, std::less<>> named(folded.touched.begin(), folded.touched.end());
  named.insert(folded.removed.begin(), folded.removed.end());
  for (const auto& [id, held] : folded.before) EXPECT_TRUE(named.contains(id)) << id;
  const auto others = [&](const CompletedJobList& list) {
    std::vector<CompletedJobRecord> kept;
    for (const auto& record : list) {
      if (!named.contains(record.taskID)) kept.push_back(record);
    }
    return kept;
  };
  EXPECT_EQ(others(after), others(before));
  for (const std::string& id : named) {
    std::vector<CompletedJobRecord> held;
    for (const auto& record : before) {
      if (record.taskID == id) held.push_back(record);
    }
    const auto kept = folded.before.find(id);
    ASSERT_NE(kept, folded.before.end()) << id;
    EXPECT_EQ(kept->second, held) << id;
  }
  // A removed record was stored, or added by the same fold.
  for (const std::string& id : folded.removed) {
    const bool wasThere = std::any_of(before.begin(), before.end(),
                                      [&](const auto& record) { return record.taskID == id; });
    const bool added =
        std::find(folded.touched.begin(), folded.touched.end(), id) != folded.touched.end();
    EXPECT_TRUE(wasThere || added) << id;
  }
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
    if (nozzleChecks && pick(6) == 0) record.processingMode = pick(2) ? "nozzle_check" : "";
    const int base = 1000 + pick(timePool);
    if (pick(4) != 0) record.createdAt = at(base);
    // Now and then one that ends before it began, or runs long.
    const int length = pick(8) == 0 ? timePool * (pick(2) ? -1 : 3) : pick(timePool / 4 + 2) - 1;
    if (pick(4) != 0) record.finishTime = at(base + length);
    // Joined checks take the id of their start, which a later check may share.
    if (nozzleChecks && pick(4) == 0) record.taskID = nozzleCheckRecordID(at(base + pick(3)));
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

    // Half the rounds, with either spread of dates, bring nozzle checks, which may join stored
    // ones and each other.
    const bool nozzleChecks = round % 4 >= 2;
    std::vector<CompletedJobRecord> incoming;
    const int incomingCount = 1 + pick(4);
    for (int i = 0; i < incomingCount; ++i) {
      // Often a later report of a stored job.
      if (!stored.empty() && pick(2) == 0) {
        CompletedJobRecord later = makeRecord(nozzleChecks);
        later.taskID =
            stored[static_cast<std::size_t>(pick(static_cast<int>(stored.size())))].taskID;
        incoming.push_back(later);
      } else {
        incoming.push_back(makeRecord(nozzleChecks));
      }
    }

    CompletedJobList expected = stored;
    const CompletedJobUpsertStats expectedStats = upsertCompletedJobs(incoming, expected);
    CompletedJobList actual = stored;
    FoldedJobs folded;
    const auto stats = finder.upsertFew(incoming, actual, folded);
    if (!std::is_sorted(stored.begin(), stored.end(), jobSortsBefore)) {
      EXPECT_FALSE(stats);
      EXPECT_EQ(actual, stored);
      continue;
    }
    ASSERT_TRUE(stats);
    EXPECT_EQ(*stats, expectedStats);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actual, upsertedOneByOne(stored, incoming));
    expectFoldedNamesTheChanges(stored, actual, folded);
    // The finder follows the list: a second batch still matches.
    const std::vector<CompletedJobRecord> more = {makeRecord(nozzleChecks), incoming.front()};
    const CompletedJobUpsertStats moreStats = upsertCompletedJobs(more, expected);
    const CompletedJobList beforeMore = actual;
    FoldedJobs foldedMore;
    EXPECT_EQ(finder.upsertFew(more, actual, foldedMore), moreStats);
    EXPECT_EQ(actual, expected);
    expectFoldedNamesTheChanges(beforeMore, actual, foldedMore);
    for (const auto& record : {makeRecord(true), more.front()}) {
      std::vector<std::size_t> positions;
      for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i].taskID == record.taskID) positions.push_back(i);
      }
      EXPECT_EQ(finder.positions(record.taskID, actual), positions);
    }
  }
}

CompletedJobRecord nozzleCheck(std::string id, std::int64_t start, std::int64_t end) {
  CompletedJobRecord record;
  record.taskID = std::move(id);
  record.status = "FINISHED";
  record.processingMode = "NOZZLE_CHECK";
  record.createdAt = at(start);
  record.finishTime = at(end);
  return record;
}

CompletedJobRecord printJob(std::string id, std::int64_t start, std::int64_t end) {
  CompletedJobRecord record = nozzleCheck(std::move(id), start, end);
  record.processingMode = "UV_PRINT";
  return record;
}

// Histories where the walk over stored checks must find exactly the ones the full merge joins:
// each case is checked against the full merge, and the ids named are the ones expected.
struct NozzleFoldCase {
  const char* name;
  std::vector<CompletedJobRecord> stored;
  std::vector<CompletedJobRecord> incoming;
  std::vector<std::string> removed;
};

TEST(CompletedJobFinder, FoldsNozzleChecksAsTheFullUpsertDoes) {
  CompletedJobRecord undated = nozzleCheck("undated", 0, 0);
  undated.createdAt.reset();
  undated.finishTime.reset();
  CompletedJobRecord backwards = nozzleCheck("backwards", 1100, 1000);  // ends before it began
  CompletedJobRecord startOnly = nozzleCheck("start only", 1003, 0);
  startOnly.finishTime.reset();
  // Dates at the ends of the range, where the bounds of the search saturate.
  const auto last = static_cast<std::int64_t>(maxInstantSeconds);
  const std::int64_t first = -last;
  const std::vector<NozzleFoldCase> cases = {
      {"a pass within 5 s of a stored check",
       {nozzleCheck("nozzle-check-1000", 1000, 1010)},
       {nozzleCheck("p2", 1015, 1020)},
       {"nozzle-check-1000"}},
      {"a pass 6 s after a stored check stays apart",
       {nozzleCheck("nozzle-check-1000", 1000, 1010)},
       {nozzleCheck("p2", 1016, 1020)},
       {}},
      {"a chain: the interval grows and reaches older checks",
       {nozzleCheck("c3", 1030, 1040), printJob("print", 1000, 1025), nozzleCheck("c2", 1020, 1027),
        nozzleCheck("c1", 990, 1016), nozzleCheck("c0", 900, 984)},
       {nozzleCheck("p", 1045, 1050)},
       {"c3", "c2", "c1"}},
      {"a long check dated long after the incoming one still joins",
       {nozzleCheck("long", 900, 5000), printJob("print", 2000, 2100)},
       {nozzleCheck("p", 1000, 1010)},
       {"long"}},
      {"a check that ends before it began",
       {backwards, nozzleCheck("other", 2000, 2010)},
       {nozzleCheck("p", 1102, 1104)},
       {"backwards"}},
      {"a stored check with only a start",
       {startOnly},
       {nozzleCheck("p", 1005, 1006)},
       {"start only"}},
      {"undated checks never join",
       {undated, nozzleCheck("dated", 1000, 1001)},
       {nozzleCheck("p", 1003, 1004)},
       {"dated"}},
      {"an undated incoming check joins nothing",
       {nozzleCheck("dated", 1000, 1001)},
       {undated},
       {}},
      {"the joined record takes the id of a stored check it absorbs",
       {nozzleCheck("nozzle-check-1000", 1000, 1004), nozzleCheck("other", 1000, 1002)},
       {nozzleCheck("p", 1006, 1008)},
       {"nozzle-check-1000", "other"}},
      {"the joined record merges into a stored job with its new id",
       {printJob("nozzle-check-1000", 3000, 3001), nozzleCheck("c1", 1000, 1004)},
       {nozzleCheck("p", 1006, 1008)},
       {"c1"}},
      {"the joined id is held twice, by the absorbed check and a job of the same date",
       {nozzleCheck("nozzle-check-1000", 1000, 1004), printJob("nozzle-check-1000", 1002, 1004)},
       {nozzleCheck("p", 1006, 1008)},
       {"nozzle-check-1000"}},
      {"a later report of a stored check is not joined with itself",
       {nozzleCheck("c1", 1000, 1004)},
       {nozzleCheck("c1", 1000, 1009)},
       {}},
      {"two incoming passes of one check",
       {nozzleCheck("c1", 1000, 1004), printJob("print", 1005, 1006)},
       {nozzleCheck("p2", 1008, 1010), nozzleCheck("p3", 1014, 1016)},
       {"c1", "nozzle-check-1000"}},
      {"lower-case mode joins, print jobs beside it stay",
       {printJob("print", 1001, 1002), nozzleCheck("c1", 1000, 1003)},
       {[] {
         auto r = nozzleCheck("p", 1004, 1005);
         r.processingMode = "nozzle_check";
         return r;
       }()},
       {"c1"}},
      {"a stored check spans the whole range",
       {nozzleCheck("wide", first, last)},
       {nozzleCheck("p", last - 10, last)},
       {"wide"}},
      {"a stored check created at the end of the range and finished at its start",
       {nozzleCheck("late", last - 100, last - 90), nozzleCheck("backwards", last, first)},
       {nozzleCheck("p", last - 50, last - 40)},
       {}},
      {"the same, with a pass that reaches it",
       {nozzleCheck("late", last - 100, last - 90), nozzleCheck("backwards", last, first)},
       {nozzleCheck("p", last - 20, last - 2)},
       {"backwards"}},
      {"both at once, and a pass at the start of the range",
       {nozzleCheck("wide", first, last), nozzleCheck("backwards", last, first)},
       {nozzleCheck("p", first, first + 1)},
       {"wide", "backwards"}},
  };
  for (const NozzleFoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompletedJobList stored(c.stored.begin(), c.stored.end());
    sortCompletedJobs(stored);
    CompletedJobList expected = stored;
    const CompletedJobUpsertStats expectedStats = upsertCompletedJobs(c.incoming, expected);
    CompletedJobFinder finder;
    finder.rebuild(stored);
    CompletedJobList actual = stored;
    FoldedJobs folded;
    EXPECT_EQ(finder.upsertFew(c.incoming, actual, folded), expectedStats);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actual, upsertedOneByOne(stored, c.incoming));
    EXPECT_EQ(folded.removed, c.removed);
    expectFoldedNamesTheChanges(stored, actual, folded);
  }
}
}  // namespace
}  // namespace tintwell
