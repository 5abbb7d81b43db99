// History merges, the stock each new change takes, and the import summary line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/database_error.hpp"
#include "view_model_test_support.hpp"

namespace tintwell::model {
namespace {

using test_support::ChangeRecorder;
using test_support::ModelHarness;
using test_support::RawDatabase;
using Key = CartridgeInventoryKey;

Instant at(std::int64_t unixSeconds) {
  return instantFromUnixMicroseconds(unixSeconds * 1'000'000);
}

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

CompletedJobRecord job(std::string taskID, std::int64_t finishedAt, double inkUl = 0) {
  CompletedJobRecord record;
  record.taskID = std::move(taskID);
  record.name = "Mug";
  record.status = "FINISHED";
  record.finishTime = at(finishedAt);
  record.inkUsedUl[0] = inkUl;
  return record;
}

class HistoryTest : public testing::Test {
 protected:
  void SetUp() override { model = &h.makeModel(); }

  // Counts row writes to one table from now on.
  void countWritesTo(const std::string& table) {
    raw = std::make_unique<RawDatabase>(h.store->database().path());
    raw->execute("CREATE TABLE write_log (tbl TEXT)");
    for (const char* op : {"INSERT", "DELETE", "UPDATE"}) {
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
  const char* name;
  std::vector<CartridgeChangeRecord> held;
  std::vector<CartridgeChangeRecord> batch;
  InkStockTable after;
};

class StockPerChange : public testing::TestWithParam<StockCase> {};

TEST_P(StockPerChange, TakesOneUnitForEachChangeNewToTheHistory) {
  const auto& c = GetParam();
  ModelHarness h;
  h.store->saveCartridgeChanges(c.held);
  auto& model = h.makeModel();
  model.mergeCartridgeChanges(c.batch);
  EXPECT_EQ(model.cartridgeInventoryOnHand(), c.after);
}

using K = CartridgeChangeKind;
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

TEST_F(HistoryTest, ChangesAreStoredAndTheFirstUnitTakenStartsTracking) {
  const auto stats = model->mergeCartridgeChanges({change("a", K::ink, "Cyan", "UC")});
  EXPECT_EQ(stats, (CartridgeChangeUpsertStats{1, 0}));
  EXPECT_EQ(h.store->loadCartridgeChanges(), model->cartridgeChanges());
  EXPECT_TRUE(model->state().inkSupplyTrackingStarted.get());
}

TEST_F(HistoryTest, AnEmptyBatchTouchesNothing) {
  ChangeRecorder recorder(model->changes());
  EXPECT_EQ(model->mergeCompletedJobs({}), CompletedJobUpsertStats{});
  EXPECT_EQ(model->mergeAlarms({}), AlarmUpsertStats{});
  EXPECT_EQ(model->mergeCartridgeChanges({}), CartridgeChangeUpsertStats{});
  EXPECT_TRUE(recorder.notices.empty());
}

TEST_F(HistoryTest, JobsAlreadyThereUnchangedWriteNothingButStillNotify) {
  model->mergeCompletedJobs({job("T1", 1000), job("T2", 2000)});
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
  alarm.message = "Waste tank full";  // fills the empty message
  EXPECT_EQ(model->mergeAlarms({alarm}), (AlarmUpsertStats{0, 1}));
  auto later = job("T1", 1000);
  model->mergeCompletedJobs({later});
  later.inkUsedUl[1] = 3;
  EXPECT_EQ(model->mergeCompletedJobs({later, job("T2", 2000)}), (CompletedJobUpsertStats{1, 1}));
}

TEST_F(HistoryTest, MergedJobsAndAlarmsReachTheDatabase) {
  model->mergeCompletedJobs({job("T1", 1000)});
  model->mergeAlarms({AlarmRecord::make(at(500), "5027", "warn", "Waste tank full")});
  EXPECT_EQ(h.store->database().loadCompletedJobs(), model->completedJobs());
  EXPECT_EQ(h.store->database().loadAlarms(), model->alarmHistory());
}

TEST_F(HistoryTest, AFailedTableWriteKeepsTheMergeInMemory) {
  RawDatabase db(h.store->database().path());
  db.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON completed_jobs BEGIN SELECT RAISE(ABORT, 'no'); END");
  const auto stats = model->mergeCompletedJobs({job("T1", 1000)});
  EXPECT_EQ(stats.added, 1);
  EXPECT_EQ(model->completedJobs().size(), 1U);
  EXPECT_TRUE(h.store->database().loadCompletedJobs().empty());
  EXPECT_THROW(model->saveHistory(), DatabaseError);
}

TEST(TotalCartridgeRemain, SumsOnlyPositiveValues) {
  PrinterSnapshot snapshot;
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

// --- Whole imports --------------------------------------------------------------------------

TEST_F(HistoryTest, AnImportReplacesTheCountsWithThoseOfItsOwnMerge) {
  model->mergeCompletedJobs({job("T1", 1000)});
  OmniLogImportResult result;
  result.jobs = {job("T1", 1000), job("T2", 2000, 5)};
  result.cartridgeChanges = {change("a", K::ink, "Cyan", "UC")};
  result.alarms = {AlarmRecord::make(at(500), "5027", "warn", "Waste tank full")};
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
  EXPECT_EQ(h.store->loadMaintenance().values.head2StandardCleanCount, 7);
  EXPECT_EQ(importSummaryText(applied, "archive", std::nullopt),
            "Processed 0 jobs (nothing new; none with ink usage), 0 cartridge changes, and 0 "
            "alarms from 1 log file (archive).");
}

TEST_F(HistoryTest, AnImportWhoseSaveFailsThrowsAndKeepsItsMerges) {
  RawDatabase db(h.store->database().path());
  db.execute("CREATE TRIGGER refuse BEFORE INSERT ON alarms BEGIN SELECT RAISE(ABORT, 'no'); END");
  OmniLogImportResult result;
  result.alarms = {AlarmRecord::make(at(500), "5027", "warn", "Waste tank full")};
  EXPECT_THROW(model->applyImportResult(result), DatabaseError);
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
  for (int i = 0; i < s.jobs; ++i)
    result.jobs.push_back(job("T" + std::to_string(i), i, i < s.withInk ? 1 : 0));
  result.upsert = {static_cast<int>(s.n), static_cast<int>(s.u)};
  result.cartridgeUpsert = {s.c, s.d};
  result.alarmUpsert = {s.a, s.b};
  result.logFilesRead = s.files;
  EXPECT_EQ(importSummaryText(result, s.path ? "Studio folder" : "archive", s.path), s.expected);
}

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
