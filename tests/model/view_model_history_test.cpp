// History merges, the stock each new change takes, and the import summary line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model_harness.hpp"
#include "store/database_error.hpp"

namespace tintwell::model {
namespace {

using test_support::ChangeRecorder;
using test_support::ModelHarness;
using test_support::RawDatabase;
using Key = CartridgeInventoryKey;

// Test times are small numbers of whole seconds since the Unix epoch, scaled here to microseconds.
Instant at(std::int64_t unixSeconds) {
  return instantFromUnixMicroseconds(unixSeconds * 1'000'000);
}

// The id tells one change from another in these tests. Both serials are the same for all changes,
// and so is the date unless one is given.
CartridgeChangeRecord change(std::string id, CartridgeChangeKind kind, std::string displayName,
                             std::string colorKey, std::int64_t date = 1'000'000) {
  CartridgeChangeRecord r;
  r.id = std::move(id);
  r.date = at(date);
  r.kind = kind;
  r.displayName = std::move(displayName);
  r.colorKey = std::move(colorKey);
  r.oldSerial = "OLDSERIAL1";
  r.newSerial = "NEWSERIAL1";
  return r;
}

// The ink goes into the first of the record's ink slots. With the default of 0 the job counts as
// one without ink usage in the summary texts below.
CompletedJobRecord job(std::string taskID, std::int64_t finishedAt, double inkUl = 0) {
  CompletedJobRecord record;
  record.taskID = std::move(taskID);
  record.name = "Mug";
  record.status = "FINISHED";
  record.finishTime = at(finishedAt);
  record.inkUsedUl[0] = inkUl;
  return record;
}

// The model is made on an empty store before each test. Members are destroyed in reverse order, so
// the raw connection closes before the harness removes what it points at; keep it declared after
// the harness.
class HistoryTest : public testing::Test {
 protected:
  void SetUp() override { model = &h.makeModel(); }

  // Counts row writes to one table from now on.
  void countWritesTo(const std::string& table) {
    // The triggers become part of the database file, so they also fire for writes made through the
    // store's own connection. Calling this twice in a test would fail, since the table and trigger
    // names would exist already.
    raw = std::make_unique<RawDatabase>(h.store->database().path());
    raw->execute("CREATE TABLE write_log (tbl TEXT)");
    for (const char* op : {"INSERT", "DELETE", "UPDATE"}) {
      // SQLite runs a trigger once per row, so a row deleted and inserted again leaves two
      // entries, and a statement that touches no row leaves none.
      raw->execute(std::string("CREATE TRIGGER log_") + op + " AFTER " + op + " ON " + table +
                   " BEGIN INSERT INTO write_log VALUES ('x'); END");
    }
  }
  std::size_t writes() { return raw->rows("SELECT * FROM write_log").size(); }

  ModelHarness h;
  TintwellViewModel* model = nullptr;
  std::unique_ptr<RawDatabase> raw;
};

// --- Stock taken per change ---------------------------------------------------------------

struct StockCase {
  // The held changes are in the store before the model starts, the batch is merged afterwards, and
  // the last field is the whole stock table expected then. An empty table means that no unit was
  // taken.
  const char* name;
  std::vector<CartridgeChangeRecord> held;
  std::vector<CartridgeChangeRecord> batch;
  InkStockTable after;
};

class StockPerChange : public testing::TestWithParam<StockCase> {};

TEST_P(StockPerChange, TakesOneUnitForEachChangeNewToTheHistory) {
  const auto& c = GetParam();
  ModelHarness h;
  // Saved straight to the store, not merged, so these changes are history to the model and take no
  // stock themselves.
  h.store->saveCartridgeChanges(c.held);
  auto& model = h.makeModel();
  model.mergeCartridgeChanges(c.batch);
  EXPECT_EQ(model.cartridgeInventoryOnHand(), c.after);
}

using K = CartridgeChangeKind;
// No stock is entered beforehand, so units taken show as negative counts. The id decides what is
// new: the same id twice in a batch takes one unit, ids a and b of the same ink take two. A name
// that yields no ink falls back to the colour key, and if that yields none either, nothing is
// taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, StockPerChange,
    testing::Values(
        StockCase{"NewInk", {}, {change("a", K::ink, "Cyan", "UC")}, {{"UV-C", -1}}},
        StockCase{"RepeatedInOneBatch",
                  {},
                  {change("a", K::ink, "Cyan", "UC"), change("a", K::ink, "Cyan", "UC")},
                  {{"UV-C", -1}}},
        StockCase{"AlreadyInTheHistory",
                  {change("a", K::ink, "Cyan", "UC")},
                  {change("a", K::ink, "Cyan", "UC")},
                  {}},
        StockCase{"NameWithoutInkFallsBackToTheTypeCode",
                  {},
                  {change("a", K::ink, "Cartridge ?", "UM")},
                  {{"UV-M", -1}}},
        StockCase{"NeitherNameNorCode", {}, {change("a", K::ink, "Mystery", "ZZ")}, {}},
        StockCase{"FluidTank",
                  {},
                  {change("m", K::moist, "Moisturizing Fluid 2", "moist-2")},
                  {{"moist", -1}}},
        StockCase{"WasteTank",
                  {},
                  {change("w", K::waste, "Waste ink cartridge", "waste")},
                  {{"waste", -1}}},
        StockCase{"TwoDifferent",
                  {},
                  {change("a", K::ink, "Cyan", "UC"), change("b", K::ink, "Cyan", "UC", 2'000'000)},
                  {{"UV-C", -2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two numbers of the counts are added and updated. Taking the unit also has to switch supply
// tracking on, without the user having entered any stock.
TEST_F(HistoryTest, ChangesAreStoredAndTheFirstUnitTakenStartsTracking) {
  const auto stats = model->mergeCartridgeChanges({change("a", K::ink, "Cyan", "UC")});
  EXPECT_EQ(stats, (CartridgeChangeUpsertStats{1, 0}));
  EXPECT_EQ(h.store->loadCartridgeChanges(), model->cartridgeChanges());
  EXPECT_TRUE(model->state().inkSupplyTrackingStarted.get());
}

// An empty batch returns before it notifies, unlike a batch of unchanged records, which the next
// test shows to send its notice.
TEST_F(HistoryTest, AnEmptyBatchTouchesNothing) {
  ChangeRecorder recorder(model->changes());
  EXPECT_EQ(model->mergeCompletedJobs({}), CompletedJobUpsertStats{});
  EXPECT_EQ(model->mergeAlarms({}), AlarmUpsertStats{});
  EXPECT_EQ(model->mergeCartridgeChanges({}), CartridgeChangeUpsertStats{});
  EXPECT_TRUE(recorder.notices.empty());
}

TEST_F(HistoryTest, JobsAlreadyThereUnchangedWriteNothingButStillNotify) {
  model->mergeCompletedJobs({job("T1", 1000), job("T2", 2000)});
  // The counting starts after the first merge, so only writes of the second one are seen.
  countWritesTo("completed_jobs");
  ChangeRecorder recorder(model->changes());
  const auto stats = model->mergeCompletedJobs({job("T1", 1000)});
  EXPECT_EQ(stats, (CompletedJobUpsertStats{0, 0}));
  EXPECT_EQ(writes(), 0U);
  EXPECT_EQ(recorder.count(ModelProperty::completedJobs), 1);
}

TEST_F(HistoryTest, OnlyRecordsThatReallyChangedCountAsUpdated) {
  model->mergeCartridgeChanges({change("a", K::ink, "Cyan", "UC")});
  auto alarm = AlarmRecord::make(at(500), "5027", "warn", "");
  model->mergeAlarms({alarm});
  EXPECT_EQ(model->mergeCartridgeChanges({change("a", K::ink, "Cyan", "UC")}),
            (CartridgeChangeUpsertStats{0, 0}));
  EXPECT_EQ(model->mergeAlarms({alarm}), (AlarmUpsertStats{0, 0}));
  // The field is changed on the finished record, which keeps its id. The merge therefore meets the
  // stored alarm again and fills its gap instead of adding a second one.
  alarm.message = "Waste tank full";  // fills the empty message
  EXPECT_EQ(model->mergeAlarms({alarm}), (AlarmUpsertStats{0, 1}));
  auto later = job("T1", 1000);
  model->mergeCompletedJobs({later});
  later.inkUsedUl[1] = 3;
  // T1 comes back with one more ink figure and T2 is new, so the counts are one added and one
  // updated.
  EXPECT_EQ(model->mergeCompletedJobs({later, job("T2", 2000)}), (CompletedJobUpsertStats{1, 1}));
}

TEST_F(HistoryTest, MergedJobsAndAlarmsReachTheDatabase) {
  model->mergeCompletedJobs({job("T1", 1000)});
  model->mergeAlarms({AlarmRecord::make(at(500), "5027", "warn", "Waste tank full")});
  EXPECT_EQ(h.store->database().loadCompletedJobs(), model->completedJobs());
  EXPECT_EQ(h.store->database().loadAlarms(), model->alarmHistory());
}

// A merge does not throw when its table cannot be written: the list in memory keeps the job and
// the count says it was added, while the table stays empty. Only the explicit save passes the
// error on.
TEST_F(HistoryTest, AFailedTableWriteKeepsTheMergeInMemory) {
  RawDatabase db(h.store->database().path());
  db.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON completed_jobs BEGIN SELECT RAISE(ABORT, 'no'); END");
  const auto stats = model->mergeCompletedJobs({job("T1", 1000)});
  EXPECT_EQ(stats.added, 1);
  EXPECT_EQ(model->completedJobs().size(), 1U);
  EXPECT_TRUE(h.store->database().loadCompletedJobs().empty());
  EXPECT_THROW(model->saveHistory(), store::DatabaseError);
}

TEST(TotalCartridgeRemain, SumsOnlyPositiveValues) {
  PrinterSnapshot snapshot;
  // The third cartridge keeps its default value and must not disturb the sum. When no cartridge
  // has a positive value the result is empty rather than 0, so an unknown level is not taken for
  // an empty printer.
  snapshot.cartridges.resize(3);
  snapshot.cartridges[0].remainMl = 100;
  snapshot.cartridges[1].remainMl = 0;
  EXPECT_EQ(totalCartridgeRemainMl(snapshot), 100);
  snapshot.cartridges[0].remainMl = 0;
  EXPECT_EQ(totalCartridgeRemainMl(snapshot), std::nullopt);
}

TEST_F(HistoryTest, AnObservationMergesAndRecordsASample) {
  MaintenanceObservation observation;
  observation.values.head1DeepCleanCount = 4;
  observation.observedAt = at(5000);
  ChangeRecorder recorder(model->changes());
  // One call updates the maintenance values, adds a counter sample with the given ink level and
  // stores both, yet sends a single notice. Without an observation it does nothing, even though an
  // ink level is passed.
  model->applyMaintenanceObservation(observation, 42.0);
  EXPECT_EQ(model->maintenance().values.head1DeepCleanCount, 4);
  EXPECT_EQ(h.store->loadMaintenance(), model->maintenance());
  ASSERT_EQ(model->maintenanceCounterSamples().size(), 1U);
  EXPECT_EQ(model->maintenanceCounterSamples()[0].inkRemainMl, 42.0);
  EXPECT_EQ(h.store->loadMaintenanceCounterSamples(), model->maintenanceCounterSamples());
  ASSERT_EQ(recorder.notices.size(), 1U);

  recorder.clear();
  model->applyMaintenanceObservation(std::nullopt, 1.0);
  EXPECT_TRUE(recorder.notices.empty());
}

// --- One alarm or one reading into a long history ---------------------------------------

// What merging one alarm must give: the list of the upsert, the records that really changed
// as updated, and a table write exactly when the list changed.
struct AlarmCase {
  const char* name;
  std::vector<AlarmRecord> held;
  AlarmRecord incoming;
};

// Level and title come last here so that they can be left out; the order differs from that of
// AlarmRecord::make, which takes the level before the message.
AlarmRecord alarm(std::int64_t second, std::string code, std::string message,
                  std::string level = "warn", std::string title = "") {
  return AlarmRecord::make(at(second), std::move(code), std::move(level), std::move(message),
                           std::move(title));
}

// The expected result is not written out but computed by upsertAlarms on a copy of the loaded
// list. However the model merges a single alarm, it has to end with the same list, the same counts
// and the same table.
TEST(MergeOneAlarm, GivesTheListCountsAndWritesOfTheWholeListMerge) {
  const std::vector<AlarmRecord> history = {alarm(900, "5027", "Waste tank full"),
                                            alarm(700, "5030", "Platform stuck", "error"),
                                            alarm(500, "5027", ""), alarm(500, "5011", "Lid open")};
  // An alarm with neither message nor level, for the case in which the stored record is the one to
  // be filled.
  AlarmRecord blank = alarm(500, "5027", "");
  blank.level = "";
  // Sets the title after the record was made, so its id remains the one of the alarm without a
  // title.
  const auto withTitle = [](AlarmRecord r, std::string title) {
    r.title = std::move(title);
    return r;
  };
  // The cases at 903 and 904 lie 3 s and 4 s after the stored alarm at 900 with the same code, one
  // second apart to catch a limit that is off by one. The case at 497 comes at the same distance
  // from the other side, 3 s before the stored 500.
  const std::vector<AlarmCase> cases = {
      {"new and newest", history, alarm(1000, "5030", "Platform stuck")},
      {"new, between stored ones", history, alarm(600, "5001", "Ink low")},
      {"new, oldest", history, alarm(100, "5001", "Ink low")},
      {"same date and code as a stored one, other message", history,
       alarm(900, "5011", "Lid open")},
      {"same id, nothing new", history, alarm(700, "5030", "Platform stuck", "error")},
      {"same id, fills the title", history,
       withTitle(alarm(700, "5030", "Platform stuck", "error"), "Stuck")},
      {"same code 3 s later, nothing new", history, alarm(903, "5027", "Waste tank full")},
      {"same code 3 s later, fills the title", history,
       withTitle(alarm(903, "5027", "Waste tank full"), "Full")},
      {"same code 4 s later", history, alarm(904, "5027", "Waste tank full")},
      {"same code 3 s earlier, fills the empty message", {blank}, alarm(497, "5027", "Full")},
      {"into an empty history", {}, alarm(500, "5027", "Waste tank full")},
  };
  for (const AlarmCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness h;
    h.store->database().replaceAlarms(c.held);
    TintwellViewModel& model = h.makeModel();
    const std::vector<AlarmRecord> before = model.alarmHistory();
    // Starts from the list the model loaded, not from the case's held list, so anything loading
    // does to the records is part of both sides.
    std::vector<AlarmRecord> expected = before;
    AlarmUpsertStats expectedStats = upsertAlarms({c.incoming}, expected);
    // Counts the earlier records that are gone or differ after the merge. A record whose id
    // changed when two were joined counts too, as its old id is no longer found.
    std::int64_t reallyChanged = 0;
    for (const AlarmRecord& record : before) {
      const auto now = std::find_if(expected.begin(), expected.end(),
                                    [&](const AlarmRecord& r) { return r.id == record.id; });
      if (now == expected.end() || !(*now == record)) ++reallyChanged;
    }
    // The smaller number counts. If the upsert reports one update for an alarm that was met again
    // but brought nothing, no record changed, and the expected count is 0.
    expectedStats.updated = std::min(expectedStats.updated, reallyChanged);

    RawDatabase raw(h.store->database().path());
    raw.execute("CREATE TABLE write_log (tbl TEXT)");
    for (const char* op : {"INSERT", "DELETE", "UPDATE"}) {
      raw.execute(std::string("CREATE TRIGGER log_") + op + " AFTER " + op +
                  " ON alarms BEGIN INSERT INTO write_log VALUES ('x'); END");
    }
    EXPECT_EQ(model.mergeAlarms({c.incoming}), expectedStats);
    EXPECT_EQ(model.alarmHistory(), expected);
    EXPECT_EQ(h.store->database().loadAlarms(), expected);
    // Both sides are yes or no: the log is empty exactly when the list stayed the same. How many
    // rows were written is not checked here.
    EXPECT_EQ(raw.rows("SELECT * FROM write_log").empty(), expected == before);
  }
}

// The rows a save must write to go from one list to the other: one per record added or gone,
// two (its old row out, its new one in) per record changed.
std::size_t rowWritesBetween(const CompletedJobList& before, const CompletedJobList& after) {
  // The map points into the earlier list, which must not change while it is in use.
  std::map<std::string, const CompletedJobRecord*> was;
  for (const auto& record : before) was.emplace(record.taskID, &record);
  std::size_t writes = 0;
  for (const auto& record : after) {
    const auto stored = was.find(record.taskID);
    if (stored == was.end()) {
      ++writes;
      continue;
    }
    // A matched record is taken out of the map, so what remains at the end are the records that
    // are gone. From A and B to a changed A and a new C: two for A, one for C and one for the
    // leftover B make four.
    if (!(*stored->second == record)) writes += 2;
    was.erase(stored);
  }
  return writes + was.size();
}

// What merging a few jobs must give, on random histories: the list and counts of the merge
// of the whole list, and exactly that list stored, through every write that follows, written
// row by row. The later rounds bring mostly nozzle checks, which join stored ones (and chain
// as the joined interval grows), take the id of their new start, or carry odd intervals; the
// last ones bring batches as the printer's task list does, the stored jobs reported again
// (some with later figures) among a few new ones, or more new ones than a few.
TEST(MergeFewJobs, GivesTheListCountsAndTableOfTheWholeListMerge) {
  // The fixed seed repeats the same histories on each run with the same standard library, so a
  // failing round can be run again. Adding or removing a draw changes all the records after it.
  std::mt19937 random(41);
  // Gives 0 to n - 1, so n has to be at least 1; a range for n = 0 would be undefined. Callers
  // that draw from a list check first that it has entries.
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Read by makeJob through its reference capture, so setting it at the start of a round changes
  // the kind of jobs made from then on.
  bool nozzleRound = false;
  // A small id pool makes ids collide, so that many incoming jobs meet a stored one. Names, states
  // and times are left out now and then, to give the merge gaps to fill.
  const auto makeJob = [&](int idPool) {
    CompletedJobRecord record;
    record.taskID = pick(15) == 0 ? "taskNoQueue" : "T" + std::to_string(pick(idPool));
    record.name = pick(2) ? "" : "Job " + std::to_string(pick(4));
    record.status = pick(4) == 0 ? "" : "FINISHED";
    if (pick(3) == 0) record.processingMode = pick(3) == 0 ? "NOZZLE_CHECK" : "UV_PRINT";
    if (nozzleRound && pick(3) != 0)
      record.processingMode = pick(4) ? "NOZZLE_CHECK" : "nozzle_check";
    const int base = 1000 + pick(30);
    if (pick(4) != 0) record.createdAt = at(base);
    int length = pick(6);
    // The odd intervals: a finish 20 s before the start, or 40 s after it where the other jobs
    // take at most 5 s.
    if (nozzleRound && pick(6) == 0) length = pick(2) ? -20 : 40;
    if (pick(4) != 0) record.finishTime = at(base + length);
    // An id made from a time up to 2 s before the base, so a job can carry the very id that a
    // joined check would get from its new start.
    if (nozzleRound && pick(3) == 0) record.taskID = nozzleCheckRecordID(at(base - pick(3)));
    if (pick(3) == 0) record.inkUsedUl[static_cast<std::size_t>(pick(12))] = pick(500);
    // As the table keeps it: an estimate only with ink.
    record.inkIsEstimate = record.hasInkData() && pick(3) == 0;
    return record;
  };
  // Rounds 0 to 59 bring plain jobs, 60 to 119 mostly nozzle checks, and 120 to 179 task list
  // batches, with nozzle checks in every third of them. Even rounds draw from 25 ids, odd ones
  // from 6, where collisions are far more frequent.
  for (int round = 0; round < 180; ++round) {
    SCOPED_TRACE(round);
    const bool taskListRound = round >= 120;
    nozzleRound = taskListRound ? round % 3 == 0 : round >= 60;
    const int idPool = round % 2 == 0 ? 25 : 6;
    CompletedJobList held;
    // Between 0 and 24 jobs, so some rounds begin with an empty history.
    for (int i = pick(25); i > 0; --i) held.push_back(makeJob(idPool));
    // A table holds each task id once.
    std::set<std::string> ids;
    // The predicate also fills the set: inserting an id for the second time fails, which removes
    // the later record and keeps the first.
    std::erase_if(held, [&](const auto& r) {
      return isIgnoredTaskID(r.taskID) || !ids.insert(r.taskID).second;
    });
    sortCompletedJobs(held);
    ModelHarness h;
    // Stored in the order the table of another run may hold.
    CompletedJobList stored = held;
    // Half of the rounds store the list back to front, so the model may not rely on the order of
    // the rows in the table.
    if (pick(2) == 0) std::reverse(stored.begin(), stored.end());
    h.store->database().replaceCompletedJobs(stored);
    TintwellViewModel& model = h.makeModel();
    RawDatabase raw(h.store->database().path());
    raw.execute("CREATE TABLE write_log (tbl TEXT)");
    for (const char* op : {"INSERT", "DELETE", "UPDATE"}) {
      raw.execute(std::string("CREATE TRIGGER log_") + op + " AFTER " + op +
                  " ON completed_jobs BEGIN INSERT INTO write_log VALUES ('x'); END");
    }
    // The expected list is carried through all six batches and never read back from the model, so
    // an error in one merge also shows in those after it.
    CompletedJobList expected = model.completedJobs();
    for (int batch = 0; batch < 6; ++batch) {
      std::vector<CompletedJobRecord> incoming;
      for (int i = 1 + pick(3); i > 0; --i) incoming.push_back(makeJob(idPool));
      if (taskListRound) {
        // One batch in four gets 9 to 12 more jobs from a pool of 100 ids, most of them new, to go
        // beyond what counts as a few.
        for (int i = pick(4) == 0 ? 9 + pick(4) : 0; i > 0; --i) incoming.push_back(makeJob(100));
        // Reports 6 to 35 stored jobs again, the same one possibly more than once. An empty list
        // is skipped, as there would be nothing to draw from.
        for (int i = expected.empty() ? 0 : 6 + pick(30); i > 0; --i) {
          CompletedJobRecord again =
              expected[static_cast<std::size_t>(pick(static_cast<int>(expected.size())))];
          // A later finish by 0 to 2 s; a job without a finish time is repeated as it is.
          if (pick(5) == 0 && again.finishTime) {
            again.finishTime = *again.finishTime + std::chrono::seconds(pick(3));
          }
          if (pick(5) == 0) again.cleanInkUsedUl[static_cast<std::size_t>(pick(12))] = pick(90);
          // The position is drawn from 0 to the size, hence the + 1, so repeated jobs land before,
          // between and after the new ones.
          incoming.insert(incoming.begin() + pick(static_cast<int>(incoming.size()) + 1), again);
        }
      }
      // Copied before the upsert changes the list in place; both the update count and the expected
      // row writes compare against it.
      const CompletedJobList before = expected;
      CompletedJobUpsertStats expectedStats = upsertCompletedJobs(incoming, expected);
      int reallyChanged = 0;
      for (const auto& record : before) {
        const auto now = std::find_if(expected.begin(), expected.end(),
                                      [&](const auto& r) { return r.taskID == record.taskID; });
        if (now == expected.end() || !(*now == record)) ++reallyChanged;
      }
      expectedStats.updated = std::min(expectedStats.updated, reallyChanged);
      // Each batch is measured alone, so the entries of the batch before are removed first.
      raw.execute("DELETE FROM write_log");
      EXPECT_EQ(model.mergeCompletedJobs(incoming), expectedStats);
      EXPECT_EQ(model.completedJobs(), expected);
      EXPECT_EQ(h.store->database().loadCompletedJobs(), expected);
      // The exact number of row writes is checked, so a save that rewrote the whole table would
      // fail here even though its content is right.
      EXPECT_EQ(raw.rows("SELECT * FROM write_log").size(), rowWritesBetween(before, expected));
    }
  }
}

// The estimates are kept between snapshots, and always equal what the inputs give now.
TEST(RemainingEstimates, KeptEstimatesFollowEveryInput) {
  ModelHarness h;
  TintwellViewModel& model = h.startModel();
  // Computes both estimates anew from what the model holds at this moment. A kept estimate that a
  // changed input failed to renew differs from them, and the step name tells which input it was.
  const auto expectFresh = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(model.remainingByKey(),
              cartridgeRemainingEstimates(
                  model.completedJobs(), model.cartridgeChanges(), model.initialSetupDate(),
                  model.includeInkUsageEstimates(), model.cartridgeRefillResets()));
    EXPECT_EQ(model.moistRemainingByIndex(),
              fluidTankRemainingEstimates(model.snapshot().fluids, model.completedJobs(),
                                          model.cartridgeChanges(), model.initialSetupDate(),
                                          model.cartridgeRefillResets()));
  };
  CompletedJobRecord job;
  job.taskID = "T1";
  job.status = "FINISHED";
  job.finishTime = at(2000);
  job.inkUsedUl[0] = 4000;
  job.moistUsedUl = std::vector<double>(12, 50.0);
  expectFresh("empty");
  model.mergeCompletedJobs({job});
  expectFresh("a job");
  // The record is reused: a new id makes it a second job with the same ink and finish time,
  // differing only in that its ink is an estimate.
  job.taskID = "T2";
  job.inkIsEstimate = true;
  model.mergeCompletedJobs({job});
  expectFresh("an estimated job");
  model.setIncludeInkUsageEstimates(true);
  expectFresh("estimates counted");
  // The setup date of 1500 and the refill reset of 1800 both lie before the jobs' finish at 2000.
  model.setInitialSetupDate(at(1500));
  expectFresh("a setup date");
  model.resetInkRemaining(InkCostKey::uvC, at(1800));
  expectFresh("a refill reset");
  PrinterSnapshot snapshot;
  snapshot.fluids = {FluidTank{1, 71, true, "MF1", 88.8, 125}};
  h.receive(snapshot);
  expectFresh("a fluid tank");
  // Only the full volume differs from the snapshot before, so the estimate has to be renewed
  // although the tank is otherwise the same.
  snapshot.fluids[0].fullMl = 200;
  h.receive(snapshot);
  expectFresh("the tank's volume");
}

// What recording one reading must give: the list of the whole-list merge, stored as it is.
struct ReadingCase {
  // The seconds are relative to the newest held sample, so a negative value is a reading that
  // arrives late. A count change of 0 repeats the newest sample's counter.
  const char* name;
  std::size_t held;          // samples a minute apart, the newest at 0
  std::int64_t second;       // of the reading
  std::int64_t countChange;  // of the reading's counters against the newest sample
};

TEST(RecordOneReading, GivesTheListOfTheWholeListMerge) {
  // The cases sit on both sides of the limits: 5 s against 4 s after the newest, a list at the
  // limit and one three over it, and equal counters one minute and 1800 s later. The reading at
  // -119 falls one second after the held sample at -120.
  const std::vector<ReadingCase> cases = {
      {"later, new counters", 10, 60, 1},
      {"later, new counters, into a full list", kMaxCounterSamples, 60, 1},
      {"later, new counters, into a list over the limit", kMaxCounterSamples + 3, 60, 1},
      {"exactly 5 s later", 10, 5, 1},
      {"4 s later replaces the newest", 10, 4, 1},
      {"at the newest's time", 10, 0, 1},
      {"before the newest", 10, -30, 1},
      {"next to an older sample", 10, -119, 1},
      {"later, same counters, inside the collapse window", 10, 60, 0},
      {"later, same counters, beyond the collapse window", kMaxCounterSamples, 1800, 0},
      {"into a list of one", 1, 60, 1},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness h;
    std::vector<MaintenanceCounterSample> held;
    for (std::size_t i = 0; i < c.held; ++i) {
      MaintenanceCounterSample s;
      // The oldest comes first. With 10 held, sample 0 is at 999,460 and sample 9 at 1,000,000,
      // and each sample's counter is its index.
      s.date = at(1'000'000 - 60 * static_cast<std::int64_t>(c.held - 1 - i));
      s.head1StandardCleanCount = static_cast<std::int64_t>(i);
      s.inkRemainMl = 50.0;
      held.push_back(s);
    }
    h.store->saveMaintenanceCounterSamples(held);
    TintwellViewModel& model = h.makeModel();
    // Taken from the model, so whatever loading does with a list over the limit is already in the
    // list that the merge is compared on.
    const std::vector<MaintenanceCounterSample> before = model.maintenanceCounterSamples();

    MaintenanceObservation observation;
    observation.observedAt = at(1'000'000 + c.second);
    // The newest held counter is held - 1: with 10 samples and a change of 1 the reading says 10,
    // with a change of 0 it says 9 again.
    observation.values.head1StandardCleanCount =
        static_cast<std::int64_t>(c.held - 1) + c.countChange;
    std::vector<MaintenanceCounterSample> expected = before;
    mergeCounterSamples({MaintenanceCounterSample::fromObservation(observation, 42.0)}, expected);

    model.applyMaintenanceObservation(observation, 42.0);
    EXPECT_EQ(model.maintenanceCounterSamples(), expected);
    EXPECT_EQ(h.store->loadMaintenanceCounterSamples(), expected);
  }
}

// --- Whole imports --------------------------------------------------------------------------

TEST_F(HistoryTest, AnImportReplacesTheCountsWithThoseOfItsOwnMerge) {
  model->mergeCompletedJobs({job("T1", 1000)});
  OmniLogImportResult result;
  result.jobs = {job("T1", 1000), job("T2", 2000, 5)};
  result.cartridgeChanges = {change("a", K::ink, "Cyan", "UC")};
  result.alarms = {AlarmRecord::make(at(500), "5027", "warn", "Waste tank full")};
  // Counts that cannot be right for two jobs. The import has to replace them with those of its own
  // merge: T2 is new and T1 is already there unchanged, which gives one added and none updated.
  result.upsert = {99, 99};
  JobEvent check;
  check.id = UUID::random();
  check.date = at(3000);
  check.title = "Nozzle check";
  check.detail = "Finished";
  result.activityEvents = {check};
  result.logFilesRead = 2;

  ChangeRecorder recorder(model->changes());
  const auto applied = model->applyImportResult(result);
  EXPECT_EQ(applied.upsert, (CompletedJobUpsertStats{1, 0}));
  EXPECT_EQ(applied.cartridgeUpsert, (CartridgeChangeUpsertStats{1, 0}));
  EXPECT_EQ(applied.alarmUpsert, (AlarmUpsertStats{1, 0}));
  EXPECT_EQ(applied.jobs, result.jobs);
  EXPECT_EQ(model->events().size(), 1U);
  EXPECT_EQ(h.store->loadEvents(), model->events());
  EXPECT_EQ(h.store->database().loadCompletedJobs().size(), 2U);
  // A cartridge change that arrives through an import takes its unit of stock just as a merged one
  // does.
  EXPECT_EQ(model->inventoryCount(Key::uvC), -1);
  // The whole import is one notice.
  EXPECT_EQ(recorder.notices.size(), 1U);
}

TEST_F(HistoryTest, AnImportThatAddsNothingStillStoresItsMaintenance) {
  OmniLogImportResult result;
  MaintenanceObservation observation;
  observation.values.head2StandardCleanCount = 7;
  observation.observedAt = at(4000);
  result.maintenance = observation;
  result.logFilesRead = 1;
  const auto applied = model->applyImportResult(result);
  // No jobs, changes or alarms came in, so a shortcut for an import with nothing new must not skip
  // the maintenance values.
  EXPECT_EQ(h.store->loadMaintenance().values.head2StandardCleanCount, 7);
  EXPECT_EQ(importSummaryText(applied, "archive", std::nullopt),
            "Processed 0 jobs (nothing new; none with ink usage), 0 cartridge changes, and 0 "
            "alarms from 1 log file (archive).");
}

// Unlike a plain merge, an import lets the failed write through as an exception. What it merged
// stays in memory, so the alarm is still in the history.
TEST_F(HistoryTest, AnImportWhoseSaveFailsThrowsAndKeepsItsMerges) {
  RawDatabase db(h.store->database().path());
  db.execute("CREATE TRIGGER refuse BEFORE INSERT ON alarms BEGIN SELECT RAISE(ABORT, 'no'); END");
  OmniLogImportResult result;
  result.alarms = {AlarmRecord::make(at(500), "5027", "warn", "Waste tank full")};
  EXPECT_THROW(model->applyImportResult(result), store::DatabaseError);
  EXPECT_EQ(model->alarmHistory().size(), 1U);
}

// --- The summary line -----------------------------------------------------------------------

struct SummaryCase {
  const char* name;
  int jobs;
  int withInk;
  std::int64_t n, u, c, d, a, b, files;
  std::optional<std::string> path;
  std::string expected;
};

class ImportSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(ImportSummary, JoinsEveryPieceWithItsPlural) {
  const auto& s = GetParam();
  OmniLogImportResult result;
  // The first withInk jobs get some ink and the others none, which decides between all, none and a
  // number in the text.
  for (int i = 0; i < s.jobs; ++i)
    result.jobs.push_back(job("T" + std::to_string(i), i, i < s.withInk ? 1 : 0));
  // The counts are set directly and need not agree with the number of jobs: the text takes the
  // total from the job list, and the new and updated figures from here.
  result.upsert = {static_cast<int>(s.n), static_cast<int>(s.u)};
  result.cartridgeUpsert = {s.c, s.d};
  result.alarmUpsert = {s.a, s.b};
  result.logFilesRead = s.files;
  // A path that is present, even an empty one, goes with the Studio folder label. The sentence on
  // where it was saved appears only for a path with text in it.
  EXPECT_EQ(importSummaryText(result, s.path ? "Studio folder" : "archive", s.path), s.expected);
}

// Changes and alarms share their wording: 4 and 0 read as 4 cartridge changes, 2 and 5 as 2 new
// cartridge changes, 5 updated, and 0 and 2 as 2 cartridge changes updated. Jobs put updated first
// when none is new, and an import without jobs says none with ink usage, not all.
INSTANTIATE_TEST_SUITE_P(
    Table, ImportSummary,
    testing::Values(
        SummaryCase{"WorkedStudioExample", 3, 3, 2, 1, 1, 0, 0, 0, 2, "/h/tintwell.sqlite",
                    "Processed 3 jobs (2 new, 1 updated; all with ink usage), 1 cartridge change, "
                    "and 0 alarms from 2 log files (Studio folder). Saved to /h/tintwell.sqlite."},
        SummaryCase{"WorkedArchiveExample", 0, 0, 0, 0, 0, 0, 0, 0, 1, std::nullopt,
                    "Processed 0 jobs (nothing new; none with ink usage), 0 cartridge changes, "
                    "and 0 alarms from 1 log file (archive)."},
        SummaryCase{"OneJobNewOnly", 1, 0, 1, 0, 0, 0, 0, 0, 0, std::nullopt,
                    "Processed 1 job (1 new; none with ink usage), 0 cartridge changes, and 0 "
                    "alarms from 0 log files (archive)."},
        SummaryCase{"UpdatedOnlyAndSomeInk", 3, 1, 0, 2, 0, 0, 0, 0, 1, std::nullopt,
                    "Processed 3 jobs (2 updated, 0 new; 1 with ink usage), 0 cartridge changes, "
                    "and 0 alarms from 1 log file (archive)."},
        SummaryCase{"ChangesNewAndUpdated", 0, 0, 0, 0, 1, 1, 2, 3, 1, std::nullopt,
                    "Processed 0 jobs (nothing new; none with ink usage), 1 new cartridge change, "
                    "1 updated, and 2 new alarms, 3 updated from 1 log file (archive)."},
        SummaryCase{"PluralNewAndUpdated", 0, 0, 0, 0, 2, 5, 1, 1, 1, std::nullopt,
                    "Processed 0 jobs (nothing new; none with ink usage), 2 new cartridge changes, "
                    "5 updated, and 1 new alarm, 1 updated from 1 log file (archive)."},
        SummaryCase{"ManyChangesAndOneAlarm", 0, 0, 0, 0, 4, 0, 1, 0, 1, std::nullopt,
                    "Processed 0 jobs (nothing new; none with ink usage), 4 cartridge changes, and "
                    "1 alarm from 1 log file (archive)."},
        SummaryCase{"OneChangeAndManyAlarms", 0, 0, 0, 0, 1, 0, 3, 0, 1, std::nullopt,
                    "Processed 0 jobs (nothing new; none with ink usage), 1 cartridge change, and "
                    "3 alarms from 1 log file (archive)."},
        SummaryCase{"UpdatedOnlySingular", 0, 0, 0, 0, 0, 1, 0, 1, 1, std::nullopt,
                    "Processed 0 jobs (nothing new; none with ink usage), 1 cartridge change "
                    "updated, and 1 alarm updated from 1 log file (archive)."},
        SummaryCase{"UpdatedOnlyPlural", 0, 0, 0, 0, 0, 2, 0, 4, 1, std::nullopt,
                    "Processed 0 jobs (nothing new; none with ink usage), 2 cartridge changes "
                    "updated, and 4 alarms updated from 1 log file (archive)."},
        SummaryCase{"EmptyPathAddsNothing", 2, 2, 2, 0, 0, 0, 0, 0, 1, std::string(),
                    "Processed 2 jobs (2 new; all with ink usage), 0 cartridge changes, and 0 "
                    "alarms from 1 log file (Studio folder)."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tintwell::model
