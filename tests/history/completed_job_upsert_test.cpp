/*
 * Tests how finished jobs enter the completed list. An upsert drops ignored ids, merges a record
 * whose id is already listed, and otherwise adds it, first absorbing nozzle checks that lie close
 * in time. Small hand-worked lists fix these rules, including the order in which the list is
 * walked. The last two tests then hold the batch upsert to the result of single upserts, at the
 * ends of the date range and on random data.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/number_text.hpp"
#include "history/completed_job_record.hpp"

namespace tintwell {
namespace {

using namespace std::chrono_literals;

Instant at(double unixSeconds) {
  return *instantFromUnixSeconds(unixSeconds);
}

// Leaves processingTime unset, so a value seen after joining must have been computed from the
// joined interval.
CompletedJobRecord nozzle(std::string id, double start, double end) {
  CompletedJobRecord record;
  record.taskID = std::move(id);
  record.name = "Nozzle check";
  record.status = "FINISHED";
  record.processingMode = "NOZZLE_CHECK";
  record.createdAt = at(start);
  record.finishTime = at(end);
  return record;
}

// Without a processing mode this is an ordinary job, which must not be joined even when its time
// lies inside a nozzle check.
CompletedJobRecord job(std::string id, double finish) {
  CompletedJobRecord record;
  record.taskID = std::move(id);
  record.status = "FINISHED";
  record.finishTime = at(finish);
  return record;
}

// Keeps the order of the list, so one comparison checks both which records remain and how they are
// sorted.
template <class List>
std::vector<std::string> ids(const List& list) {
  std::vector<std::string> out;
  for (const auto& record : list) out.push_back(record.taskID);
  return out;
}

TEST(CompletedJobUpsert, CoalescesThePassesOfOneNozzleCheck) {
  const double t = 1'700'000'000;
  struct Case {
    const char* what;
    double secondStart;
    bool joins;
  };
  // The stored pass ends at t + 20, so a start at t + 24 leaves 4 s. The limit is inclusive:
  // exactly 5 s still joins, and one millisecond more does not.
  const std::vector<Case> cases = {
      {"gap of 4 s", t + 24, true},
      {"gap of exactly 5 s", t + 25, true},
      {"gap of 5.001 s", t + 25.001, false},
  };
  for (const auto& c : cases) {
    CompletedJobList list = {nozzle("nozzle-check-a", t, t + 20)};
    CompletedJobRecord incoming = nozzle("nozzle-check-b", c.secondStart, t + 40);
    coalesceNozzleChecks(incoming, list);
    if (c.joins) {
      // The joined pass leaves the list and lives on in the incoming record, which the caller then
      // has to insert. Coalescing alone does not add it.
      EXPECT_TRUE(list.empty()) << c.what;
      EXPECT_EQ(incoming.createdAt, at(t)) << c.what;
      EXPECT_EQ(incoming.finishTime, at(t + 40)) << c.what;
      EXPECT_EQ(incoming.processingTime, 40) << c.what;
      // The joined record gets a new id from the whole second at which the combined interval
      // starts. Its processing time is the length of that interval, (t + 40) - t = 40.
      EXPECT_EQ(incoming.taskID, "nozzle-check-1700000000") << c.what;
    } else {
      EXPECT_EQ(list.size(), 1u) << c.what;
      // When nothing joins, the incoming record stays exactly as it was, its own id included.
      EXPECT_EQ(incoming, nozzle("nozzle-check-b", c.secondStart, t + 40)) << c.what;
    }
  }
}

TEST(CompletedJobUpsert, CoalescingWalksTheListOnceInItsOrder) {
  // Newest first: c (30-40), b (10-20), a (0-5). An incoming 21-29 joins c and b (b within
  // 5 s of the grown interval); a is 5 s away from b only after b has joined, and comes
  // after it in the walk, so it joins too.
  CompletedJobList list = {nozzle("c", 33, 40), nozzle("x", 100, 110), job("j", 22),
                           nozzle("b", 10, 20), nozzle("a", 0, 5)};
  // The walk runs from front to back, so the result depends on this order: x, c, j, b, a by finish
  // time.
  sortCompletedJobs(list);
  CompletedJobRecord incoming = nozzle("n", 24, 29);
  // Traced: x is far off; c starts 4 s after 29, giving 24-40; j is no nozzle check; b ends 4 s
  // before 24, giving 10-40; a ends 5 s before 10, giving 0-40. Hence the id ends in 0 and the
  // time is 40.
  coalesceNozzleChecks(incoming, list);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"x", "j"}));
  EXPECT_EQ(incoming.taskID, "nozzle-check-0");
  EXPECT_EQ(incoming.processingTime, 40);

  // A record passed before the interval grew towards it is not examined again.
  CompletedJobList passed = {nozzle("late", 40, 41), nozzle("mid", 30, 34)};
  CompletedJobRecord early = nozzle("n", 20, 26);
  // The first record starts 14 s after 26 and is left alone. The second starts 4 s after 26 and
  // joins, which moves the end to 34.
  coalesceNozzleChecks(early, passed);
  EXPECT_EQ(ids(passed), (std::vector<std::string>{"late"}));
  EXPECT_EQ(early.finishTime, at(34));
}

TEST(CompletedJobUpsert, SameTaskIDMergesInsteadOfCoalescing) {
  CompletedJobList list = {nozzle("nozzle-check-100", 100, 120)};
  // Both passes start at the same time and so would also qualify for joining, but an equal id is
  // handled first, as a merge. The return value false means that no record was added.
  CompletedJobRecord second = nozzle("nozzle-check-100", 100, 140);
  second.processingTime = 40;
  EXPECT_FALSE(upsertCompletedJob(second, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].finishTime, at(140));
  EXPECT_EQ(list[0].processingTime, 40);
}

TEST(CompletedJobUpsert, AddsMergesAndIgnores) {
  CompletedJobList list;
  EXPECT_TRUE(upsertCompletedJob(job("A", 10), list));
  EXPECT_TRUE(upsertCompletedJob(job("B", 20), list));
  // The merge takes the later finish time, 30, which puts A ahead of B at 20.
  EXPECT_FALSE(upsertCompletedJob(job("A", 30), list));
  EXPECT_EQ(ids(list), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(list[0].finishTime, at(30));

  for (const char* ignored : {"tasknoqueue", "TASKNOQUEUE", "  taskNoQueue\n"}) {
    EXPECT_FALSE(upsertCompletedJob(job(ignored, 40), list));
  }
  EXPECT_EQ(list.size(), 2u);

  // C and D are new; A and the second C are updates, which gives 2 and 2, and the ignored id is in
  // neither count. Finish times are then A 30, B 20, D 7 and C 6, since the older report of A does
  // not lower its time.
  const auto stats = upsertCompletedJobs(
      {job("C", 5), job("A", 1), job("taskNoQueue", 50), job("C", 6), job("D", 7)}, list);
  EXPECT_EQ(stats, (CompletedJobUpsertStats{2, 2}));
  EXPECT_EQ(ids(list), (std::vector<std::string>{"A", "B", "D", "C"}));

  CompletedJobList withIgnored = {job("taskNoQueue", 1), job("A", 2)};
  EXPECT_EQ(ids(removingIgnoredJobs(withIgnored)), (std::vector<std::string>{"A"}));
  // Nothing to upsert leaves even an unsorted list as it is.
  CompletedJobList unsorted = {job("A", 1), job("B", 2)};
  // Sorting would have put B first, so the unchanged order shows that the list was not touched.
  EXPECT_EQ(upsertCompletedJobs({job("taskNoQueue", 3)}, unsorted), (CompletedJobUpsertStats{}));
  EXPECT_EQ(ids(unsorted), (std::vector<std::string>{"A", "B"}));
}

// Nozzle-check records read back from a history file, dated anywhere in the range it accepts.
CompletedJobRecord storedNozzle(const std::string& id, double createdAt, double finishTime) {
  // Going through the reader, not setting the fields directly, ensures that these dates are ones a
  // stored record may really hold; a date out of range would throw here.
  const JSONValue json = JSONValue::object({
      {"taskID", JSONValue::string(id)},
      {"name", JSONValue::string("")},
      {"status", JSONValue::string("FINISHED")},
      {"processingMode", JSONValue::string("NOZZLE_CHECK")},
      {"createdAt", JSONValue::number(createdAt)},
      {"finishTime", JSONValue::number(finishTime)},
  });
  return CompletedJobRecord::fromJSON(json, DateCoding::secondsSince1970);
}

// Records at the far ends of the date range make the batch walk's bounds (a date plus the
// longest span of any record) reach past what 64 bits hold; the walk must still find what
// the plain walk finds, without overflowing.
TEST(CompletedJobUpsert, BatchWalkCopesWithDatesAtTheEndsOfTheRange) {
  const double last = maxInstantSeconds;
  const double first = -maxInstantSeconds;
  struct Case {
    const char* what;
    CompletedJobList stored;
    CompletedJobRecord incoming;
    // A check finished before it was created counts as a single point at its creation. So
    // "backwards" sits at the very end: a pass ending 40 s earlier misses it, one ending 2 s
    // earlier joins it. In the last case the wide record joins first and stretches the interval to
    // the end, and only then does "backwards" touch it.
    std::vector<std::string> ids;
  } cases[] = {
      {"one check spans the whole range",
       {storedNozzle("wide", first, last)},
       storedNozzle("n", last - 10, last),
       {"nozzle-check-" + formatInteger(static_cast<std::int64_t>(first))}},
      {"one check spans the whole range, the other ends before it starts",
       {storedNozzle("wide", first, last)},
       storedNozzle("n", last - 10, first),
       {"nozzle-check-" + formatInteger(static_cast<std::int64_t>(first))}},
      {"a check created at the end of the range and finished at its start",
       {storedNozzle("late", last - 100, last - 90), storedNozzle("backwards", last, first)},
       storedNozzle("n", last - 50, last - 40),
       {"n", "late", "backwards"}},
      {"the same, with a pass that reaches it",
       {storedNozzle("late", last - 100, last - 90), storedNozzle("backwards", last, first)},
       storedNozzle("n", last - 20, last - 2),
       {"nozzle-check-" + formatInteger(static_cast<std::int64_t>(last - 20)), "late"}},
      {"both at once",
       {storedNozzle("wide", first, last), storedNozzle("backwards", last, first)},
       storedNozzle("n", first, first + 1),
       {"nozzle-check-" + formatInteger(static_cast<std::int64_t>(first))}},
  };
  for (const auto& c : cases) {
    // Both paths start from the same sorted list. The listed ids pin down the result itself, so
    // the test would also notice if the two paths were wrong in the same way.
    CompletedJobList expected = c.stored;
    sortCompletedJobs(expected);
    CompletedJobList actual = expected;
    upsertCompletedJob(c.incoming, expected);
    upsertCompletedJobs({c.incoming}, actual);
    EXPECT_EQ(ids(expected), c.ids) << c.what;
    EXPECT_EQ(actual, expected) << c.what;
  }
}

// The indexed batch upsert must give exactly what one upsert after another gives.
TEST(CompletedJobUpsert, BatchMatchesOneByOne) {
  // A fixed seed repeats the same rounds on each run with one standard library; the distribution
  // may give other numbers with another.
  std::mt19937 random(3);
  // Returns 0 to n - 1, so n must be at least 1.
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Small pools of ids and times make duplicates and ties common.
  int idPool = 40;
  int timePool = 60;
  const auto makeRecord = [&] {
    CompletedJobRecord record;
    const int kind = pick(10);
    // Later lines may overwrite this id. The ignored id is drawn in 2 of 10 cases and survives in
    // 7/8 times 2/3 of them, so roughly 12 in 100 records carry it.
    record.taskID = kind < 2 ? "tasknoqueue" : "T" + std::to_string(pick(idPool));
    // Two encodings of the same visible word: an index that hashes raw bytes could separate ids
    // that a comparison treats as equal.
    if (pick(8) == 0) record.taskID = pick(2) ? "caf\u00E9" : "cafe\u0301";
    if (pick(3) == 0) record.taskID = "nozzle-check-" + std::to_string(1000 + pick(timePool));
    // A name equal to the task id matters because merging lets it fill only an empty name.
    record.name = pick(3) == 0 ? record.taskID : (pick(2) ? "" : "Job " + std::to_string(pick(5)));
    record.status = pick(4) == 0 ? "" : "FINISHED";
    if (pick(3) == 0) record.processingMode = pick(2) ? "nozzle_check" : "UV_PRINT";
    const double base = 1000 + pick(timePool);
    if (pick(4) != 0) record.createdAt = at(base);
    // With a pool of 60 the finish lies 2 s before to 11 s after the start, so reversed intervals
    // and gaps near the joining limit both occur.
    if (pick(4) != 0) record.finishTime = at(base + pick(timePool / 5 + 2) - 2);
    if (pick(2) == 0) record.processingTime = pick(100);
    if (pick(3) == 0) record.inkUsedUl[static_cast<std::size_t>(pick(12))] = pick(500);
    record.inkIsEstimate = pick(2) == 0;
    if (pick(5) == 0) record.moistUsedUl = std::vector<double>(12, pick(2) * 3.0);
    return record;
  };
  for (int round = 0; round < 1200; ++round) {
    // The generator captures both pools by reference, so these assignments take effect at once.
    // With only 4 ids, most records share an id with another and merging dominates.
    idPool = round % 3 == 0 ? 40 : 4;
    timePool = round % 2 == 0 ? 60 : 5;
    CompletedJobList stored;
    const int storedCount = pick(30);
    for (int i = 0; i < storedCount; ++i) stored.push_back(makeRecord());
    if (pick(2) == 0) sortCompletedJobs(stored);  // duplicates and disorder stay possible
    std::vector<CompletedJobRecord> incoming;
    const int incomingCount = pick(40);
    for (int i = 0; i < incomingCount; ++i) incoming.push_back(makeRecord());

    CompletedJobList expected = stored;
    CompletedJobUpsertStats expectedStats;
    for (const auto& record : incoming) {
      // A single upsert returns false for an ignored id just as for a merge, so without this skip
      // it would be counted as updated.
      if (isIgnoredTaskID(record.taskID)) continue;
      ++(upsertCompletedJob(record, expected) ? expectedStats.added : expectedStats.updated);
    }
    CompletedJobList actual = stored;
    const auto stats = upsertCompletedJobs(incoming, actual);
    // Stops at the first round that differs, since one mismatch is enough to look into, and names
    // that round.
    ASSERT_EQ(stats, expectedStats) << "round " << round;
    ASSERT_EQ(actual, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace tintwell
