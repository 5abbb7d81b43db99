// The Studio log sync and the archive import: which logs are read, what a run writes, and that
// a run replaced or called off while it waits or parses writes nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "model_harness.hpp"
#include "store/database_error.hpp"
#include "studio_import/changed_studio_log_files.hpp"
#include "studio_import/omni_log_import_error.hpp"
#include "studio_import/studio_log_import.hpp"
#include "support/archive_builder.hpp"

namespace tintwell::model {

// Reaches the call that clear and restore make.
struct TintwellViewModelTestAccess {
  // Calls Studio work off without the other effects of a clear or a restore, such as the changes
  // to the stored history.
  static void cancelStudioWork(TintwellViewModel& model) { model.cancelStudioWork(); }
};

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChangeRecorder;
using test_support::ModelHarness;
using test_support::RawDatabase;
namespace archive = ::tintwell::test_support;

// Binary mode keeps the bytes as they are on disk. A fixture that cannot be opened gives an empty
// string, which shows up later as missing jobs.
std::string fixtureLog() {
  std::ifstream in(std::string(TINTWELL_STUDIO_FIXTURES) + "/main_all_kinds.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement and
  // can be read or have its time taken right after.
  std::ofstream(file, std::ios::binary) << text;
}

void writeFile(const fs::path& file, const archive::Bytes& bytes) {
  // Building the string from a range keeps zero bytes, which compressed data may contain.
  writeFile(file, std::string(bytes.begin(), bytes.end()));
}

std::string notFoundText(const fs::path& folder) {
  return "xTool Studio logs were not found at " + folder.string() +
         ". Open xTool Studio once, or use Import archive\u2026";
}

// Stands in for the parser: one job per log, named after the log's folder, so that a test can
// tell which logs were read.
struct FakeImporter {
  // One entry for each parse, holding the files it was given in their order.
  std::vector<std::vector<fs::path>> calls;
  // When set, it runs inside the parse and is expected to throw.
  std::function<void()> fail;

  OmniLogImportResult operator()(const std::vector<fs::path>& files) {
    // Recorded before the failure is thrown, so a parse that fails still shows which logs it was
    // given.
    calls.push_back(files);
    if (fail) fail();
    OmniLogImportResult result;
    for (const auto& file : files) {
      CompletedJobRecord job;
      // For .../log2/main.log the task ID is "log2". The name, status and finish time are the same
      // for all jobs, so the ID alone tells them apart.
      job.taskID = file.parent_path().filename().string();
      job.name = "Mug";
      job.status = "FINISHED";
      job.finishTime = instantFromUnixMicroseconds(1'700'000'000'000'000);
      result.jobs.push_back(job);
    }
    result.logFilesRead = static_cast<std::int64_t>(files.size());
    return result;
  }
};

class StudioSyncTest : public testing::Test {
 public:
  void SetUp() override {
    // The stop token is ignored on purpose of the tests: a parse that was called off still returns
    // its jobs, and the model has to drop them.
    h.importer = [this](const std::vector<fs::path>& files, std::stop_token) {
      return importer(files);
    };
  }

  fs::path logs() const { return h.store->studioLogsDirectory(); }
  // For example, log(2) is log2/main.log below the Studio folder.
  fs::path log(int n) const { return logs() / ("log" + std::to_string(n)) / "main.log"; }
  // Logs 1..count, the first `unchanged` of them already read by an earlier sync.
  void seedLogs(int count, int unchanged) {
    // Created even for a count of 0, because an empty folder and a missing folder lead to
    // different statuses.
    fs::create_directories(logs());
    std::vector<fs::path> seen;
    for (int n = 1; n <= count; ++n) {
      writeFile(log(n), "log " + std::to_string(n) + "\n");
      if (n <= unchanged) seen.push_back(log(n));
    }
    // Taken once the files are written, since the stored times must equal the files' present ones
    // for a log to count as unchanged. With unchanged at 0 an empty table is stored.
    h.store->saveStudioLogFileMTimes(logFileModificationTimes(seen));
  }
  LogModificationTimes currentTimes() const {
    return logFileModificationTimes(findMainLogFiles(logs()));
  }
  std::string summary(int jobs) const {
    // The fake importer gives one new job per log, so one number serves for jobs, new jobs and log
    // files. summary(2) begins "Processed 2 jobs (2 new; none with ink usage)" and goes on to
    // "from 2 log files".
    const std::string n = std::to_string(jobs);
    const std::string s = jobs == 1 ? "" : "s";
    return "Processed " + n + " job" + s + " (" + n + " new; none with ink usage), " +
           "0 cartridge changes, and 0 alarms from " + n + " log file" + s +
           " (Studio folder). Saved to " + h.store->database().path() + ".";
  }
  // Every value of the progress flag the views were told of.
  void watchFlag() {
    // Makes the model if there is none yet, so a test must fill the store first. Only changes from
    // this point on are recorded; a second call replaces the recorder but keeps the values already
    // in flagSeen.
    recorder = std::make_unique<ChangeRecorder>(model().changes());
    recorder->onNotice = [this](const ModelPropertySet& changed) {
      if (changed.contains(ModelProperty::isSyncingStudioLogs))
        flagSeen.push_back(model().isSyncingStudioLogs());
    };
  }
  // The model is made at first use, after the test has prepared the store. Once h.model is reset,
  // the next call makes a new one on the same store.
  TintwellViewModel& model() { return h.model ? *h.model : h.makeModel(); }
  // Even with no delay the run begins from the queue, so nothing is read until the test runs the
  // queue.
  void userSync() { model().startStudioSync(false, true, 0us); }

  // Declared first and so destroyed last: the recorder, which listens to the model, is gone before
  // the harness that owns the model.
  ModelHarness h;
  FakeImporter importer;
  std::unique_ptr<ChangeRecorder> recorder;
  std::vector<bool> flagSeen;
};

// --- One run, start to end --------------------------------------------------------------------

struct SyncCase {
  const char* name;
  // True starts a run at once through userSync; false leaves it to the one that start schedules.
  bool userInitiated;
  int logs;  // -1: no Studio folder at all
  // The first this many logs have their current times stored before the run.
  int unchanged;
  // The version in the store before the run. The parser's own version is 1, so 0 makes an
  // automatic run an upgrade, which reads unchanged logs too.
  std::int64_t parserVersion;
  bool importFails;
  // The logs read, by number; none when the parser never ran.
  std::optional<std::vector<int>> read;
  // The status, built from the log folder, the database path and the summary maker.
  std::function<std::optional<std::string>(StudioSyncTest&)> status;
  // It moves from 0 to 1 only after an automatic run that succeeds.
  std::int64_t versionAfter;
  // True means that the times of all logs are stored afterwards, also of those that were skipped;
  // false means that the table is as it was before the run.
  bool timesStored;
  // Empty for automatic runs, which never announce the flag. A user's run that parses gives true
  // and then false; one that ends without parsing announces false alone.
  std::vector<bool> flagSeen;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const SyncCase& c, std::ostream* out) {
  *out << c.name;
}

class SyncRun : public StudioSyncTest, public testing::WithParamInterface<SyncCase> {};

TEST_P(SyncRun, ReadsWritesAndReportsAsItsCaseSays) {
  const SyncCase& c = GetParam();
  // With -1 no folder is made at all, which stands for a computer without xTool Studio.
  if (c.logs >= 0) seedLogs(c.logs, c.unchanged);
  h.store->saveStudioLogParserVersion(c.parserVersion);
  if (c.importFails) importer.fail = [] { throw OmniLogImportError::corruptArchive(); };
  // Read before the run, so that a run that must not store times can be compared with what was
  // there.
  const LogModificationTimes before = h.store->loadStudioLogFileMTimes();
  // This makes the model, so the store and the importer's failure have to be set up above it.
  watchFlag();

  if (c.userInitiated) {
    userSync();
    h.queue.runUntilIdle();
  } else {
    model().start();
    // The scheduled run waits on the test's clock: it is not yet due after one second and has run
    // after two.
    h.queue.advance(2s);
  }

  if (c.read) {
    // All logs to be read go to the importer in a single call, in the order of their numbers.
    ASSERT_EQ(importer.calls.size(), 1U);
    std::vector<fs::path> expected;
    for (int n : *c.read) expected.push_back(log(n));
    EXPECT_EQ(importer.calls[0], expected);
  } else {
    EXPECT_TRUE(importer.calls.empty());
  }
  EXPECT_EQ(model().studioSyncStatus(), c.status(*this));
  EXPECT_EQ(h.store->loadStudioLogParserVersion(), c.versionAfter);
  EXPECT_EQ(h.store->loadStudioLogFileMTimes(), c.timesStored ? currentTimes() : before);
  EXPECT_EQ(flagSeen, c.flagSeen);
  EXPECT_FALSE(model().isSyncingStudioLogs());
  // A finished run has to let go of its task, whichever way it ended.
  EXPECT_FALSE(model().state().studioSyncTask.get().has_value());
  // What a successful import brought is in the history; a failed one brought nothing.
  const std::size_t jobs = c.read && !c.importFails ? c.read->size() : 0;
  EXPECT_EQ(model().completedJobs().size(), jobs);
}

// The expected status is a function because the table is built before any fixture exists, while
// the log folder and the database path are known only inside the running test.
std::function<std::optional<std::string>(StudioSyncTest&)> noStatus() {
  return [](StudioSyncTest&) { return std::optional<std::string>(); };
}
std::function<std::optional<std::string>(StudioSyncTest&)> text(std::string t) {
  return [t](StudioSyncTest&) { return std::optional<std::string>(t); };
}

// The values follow the order of the fields in SyncCase. OnlyChangedLogsAreRead, for example, has
// 3 logs of which 1 is unchanged, stored version 1 and no failure: logs 2 and 3 are read, the
// summary speaks of 2 jobs, and the times of all 3 are stored.
INSTANTIATE_TEST_SUITE_P(
    Table, SyncRun,
    testing::Values(
        // An automatic sync on a computer without xTool Studio leaves no trace.
        SyncCase{"AutomaticWithoutStudio",
                 false,
                 -1,
                 0,
                 1,
                 false,
                 std::nullopt,
                 noStatus(),
                 1,
                 false,
                 {}},
        SyncCase{"UserWithoutStudio",
                 true,
                 -1,
                 0,
                 1,
                 false,
                 std::nullopt,
                 [](StudioSyncTest& t) { return std::optional(notFoundText(t.logs())); },
                 1,
                 false,
                 {false}},
        SyncCase{"ThreeUnchangedLogs",
                 false,
                 3,
                 3,
                 1,
                 false,
                 std::nullopt,
                 text("Studio logs are up to date (3 main.log files checked)."),
                 1,
                 true,
                 {}},
        SyncCase{"OneUnchangedLog",
                 true,
                 1,
                 1,
                 1,
                 false,
                 std::nullopt,
                 text("Studio logs are up to date (1 main.log file checked)."),
                 1,
                 true,
                 {false}},
        SyncCase{"EmptyFolder",
                 false,
                 0,
                 0,
                 1,
                 false,
                 std::nullopt,
                 text("Studio logs are up to date (0 main.log files checked)."),
                 1,
                 true,
                 {}},
        SyncCase{"OnlyChangedLogsAreRead",
                 false,
                 3,
                 1,
                 1,
                 false,
                 std::vector{2, 3},
                 [](StudioSyncTest& t) { return std::optional(t.summary(2)); },
                 1,
                 true,
                 {}},
        SyncCase{"UserSyncShowsProgress",
                 true,
                 2,
                 1,
                 1,
                 false,
                 std::vector{2},
                 [](StudioSyncTest& t) { return std::optional(t.summary(1)); },
                 1,
                 true,
                 {true, false}},
        // The first automatic sync of a new parser reads every log again, then says so.
        SyncCase{"UpgradeReadsEveryLog",
                 false,
                 3,
                 3,
                 0,
                 false,
                 std::vector{1, 2, 3},
                 [](StudioSyncTest& t) { return std::optional(t.summary(3)); },
                 1,
                 true,
                 {}},
        SyncCase{"UserSyncDoesNotUpgrade",
                 true,
                 3,
                 1,
                 0,
                 false,
                 std::vector{2, 3},
                 [](StudioSyncTest& t) { return std::optional(t.summary(2)); },
                 0,
                 true,
                 {true, false}},
        // A failed upgrade is tried again at the next start.
        SyncCase{"FailedUpgradeKeepsTheVersion",
                 false,
                 2,
                 0,
                 0,
                 true,
                 std::vector{1, 2},
                 text("The log archive looks damaged."),
                 0,
                 false,
                 {}},
        SyncCase{"FailedUserSync",
                 true,
                 2,
                 0,
                 1,
                 true,
                 std::vector{1, 2},
                 text("The log archive looks damaged."),
                 1,
                 false,
                 {true, false}}),
    [](const testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

TEST_F(StudioSyncTest, AHistoryThatCannotBeWrittenFailsTheRunAndKeepsTheTimes) {
  seedLogs(1, 0);
  h.store->saveStudioLogParserVersion(1);
  RawDatabase raw(h.store->database().path());
  // Only inserts of jobs are refused; settings can still be written. The empty time table below
  // therefore shows that the run itself held the times back, so the log counts as changed at the
  // next sync.
  raw.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON completed_jobs BEGIN "
      "SELECT RAISE(ABORT, 'disk says no'); END");
  userSync();
  h.queue.runUntilIdle();

  ASSERT_TRUE(model().studioSyncStatus().has_value());
  // The database's own message has to reach the user through the status.
  EXPECT_NE(model().studioSyncStatus()->find("disk says no"), std::string::npos);
  EXPECT_TRUE(h.store->loadStudioLogFileMTimes().empty());
  EXPECT_FALSE(model().isSyncingStudioLogs());
  // The merge stays in memory, to be written by the next save that works.
  EXPECT_EQ(model().completedJobs().size(), 1U);
}

// Whether the last run failed is the model's to say, for every way a run can end, so that a
// view never has to guess it from the text.
struct EndCase {
  const char* name;
  // Runs before the model exists, so it can fill the store, set the importer's failure or leave
  // everything empty.
  std::function<void(StudioSyncTest&)> arrange;
  bool failed;
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class SyncEnd : public StudioSyncTest, public testing::WithParamInterface<EndCase> {};

TEST_P(SyncEnd, SaysWhetherTheRunFailed) {
  h.store->saveStudioLogParserVersion(1);
  // Must come before userSync, whose first use of model() creates the model on the prepared store.
  GetParam().arrange(*this);
  userSync();
  h.queue.runUntilIdle();
  ASSERT_TRUE(model().studioSyncStatus().has_value());
  EXPECT_EQ(model().studioSyncFailed(), GetParam().failed) << *model().studioSyncStatus();
  // Cleared, the status is neither.
  model().clearStudioSyncStatus();
  EXPECT_FALSE(model().studioSyncFailed());
}

// The first five rows fail at different stages: finding the folder, three kinds of throw from the
// importer, and saving the history. The last two show that merged logs and a run with nothing new
// both count as success.
INSTANTIATE_TEST_SUITE_P(
    StudioSync, SyncEnd,
    testing::Values(EndCase{"NoStudioFolder", [](StudioSyncTest&) {}, true},
                    EndCase{"ImportError",
                            [](StudioSyncTest& t) {
                              t.seedLogs(1, 0);
                              t.importer.fail = [] { throw OmniLogImportError::noMainLog(); };
                            },
                            true},
                    EndCase{"FileItMayNotRead",
                            [](StudioSyncTest& t) {
                              t.seedLogs(1, 0);
                              // The path is captured by value: log() returns a temporary, and the
                              // importer throws long after the arrange function has returned.
                              t.importer.fail = [file = t.log(1)] {
                                throw LogFileReadError(
                                    file, std::make_error_code(std::errc::permission_denied));
                              };
                            },
                            true},
                    EndCase{"SomethingThatIsNoException",
                            [](StudioSyncTest& t) {
                              t.seedLogs(1, 0);
                              // An int is not a std::exception, so a handler for that type alone
                              // would miss it. The run must still end with a status and count as
                              // failed.
                              t.importer.fail = [] { throw 7; };
                            },
                            true},
                    EndCase{"HistoryThatCannotBeWritten",
                            [](StudioSyncTest& t) {
                              t.seedLogs(1, 0);
                              // The connection is a temporary and closes after this statement, but
                              // the trigger is part of the database file and stays in force for
                              // the store.
                              RawDatabase(t.h.store->database().path())
                                  .execute(
                                      "CREATE TRIGGER refuse BEFORE INSERT ON completed_jobs BEGIN "
                                      "SELECT RAISE(ABORT, 'disk says no'); END");
                            },
                            true},
                    EndCase{"LogsMerged", [](StudioSyncTest& t) { t.seedLogs(2, 0); }, false},
                    EndCase{"NothingNew", [](StudioSyncTest& t) { t.seedLogs(2, 2); }, false}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(StudioSyncTest, ARunThatWorksAfterAFailureIsNoFailure) {
  h.store->saveStudioLogParserVersion(1);
  // There is no Studio folder yet, which is what makes this first run fail.
  userSync();
  h.queue.runUntilIdle();
  EXPECT_TRUE(model().studioSyncFailed());
  seedLogs(1, 0);
  userSync();
  h.queue.runUntilIdle();
  EXPECT_EQ(model().studioSyncStatus(), summary(1));
  EXPECT_FALSE(model().studioSyncFailed());
}

// --- Runs that meet each other ------------------------------------------------------------------

TEST_F(StudioSyncTest, PressedTwiceOnlyTheSecondRunReadsAndReports) {
  seedLogs(1, 0);
  h.store->saveStudioLogParserVersion(1);
  watchFlag();
  userSync();
  // The queue has not run in between, so the first run is replaced before it reads a log. One
  // parse, one status and a single true and false of the flag remain.
  userSync();
  h.queue.runUntilIdle();
  EXPECT_EQ(importer.calls.size(), 1U);
  EXPECT_EQ(recorder->count(ModelProperty::studioSyncStatus), 1);
  EXPECT_EQ(model().studioSyncStatus(), summary(1));
  EXPECT_EQ(flagSeen, (std::vector<bool>{true, false}));
}

TEST_F(StudioSyncTest, ARunReplacedWhileParsingWritesNothingAndTheFlagStaysForTheNewOne) {
  seedLogs(1, 0);
  h.store->saveStudioLogParserVersion(1);
  // A held worker keeps each parse until it is released, so the test decides when it ends in
  // relation to the other steps.
  h.worker.hold = true;
  userSync();
  h.queue.runUntilIdle();
  ASSERT_EQ(h.worker.held.size(), 1U);
  // The second log makes the two runs differ: the first was given one log and the second gets two,
  // so the summary at the end tells whose result was used.
  writeFile(log(2), "a second log\n");
  userSync();
  h.queue.runUntilIdle();
  ASSERT_EQ(h.worker.held.size(), 2U);

  // Attached once both parses are waiting, so every notice it sees comes from a parse being
  // released.
  watchFlag();
  h.worker.releaseOne();  // the replaced run's parse ends first
  h.queue.runUntilIdle();
  EXPECT_TRUE(recorder->notices.empty());
  // The flag now belongs to the newer run. If the replaced one cleared it, the progress would
  // vanish while a parse is still waiting.
  EXPECT_TRUE(model().isSyncingStudioLogs());
  EXPECT_FALSE(model().studioSyncStatus().has_value());
  EXPECT_TRUE(model().completedJobs().empty());
  // Had the replaced run stored its times, log 1 would count as read although its jobs were
  // dropped.
  EXPECT_TRUE(h.store->loadStudioLogFileMTimes().empty());

  h.worker.releaseOne();
  h.queue.runUntilIdle();
  EXPECT_FALSE(model().isSyncingStudioLogs());
  // Both logs are in this summary, because the first run had stored no times when the second one
  // looked for changes.
  EXPECT_EQ(model().studioSyncStatus(), summary(2));
  EXPECT_EQ(model().completedJobs().size(), 2U);
  EXPECT_EQ(h.store->loadStudioLogFileMTimes(), currentTimes());
}

TEST_F(StudioSyncTest, AnUpgradeRunReplacedWhileParsingLeavesTheVersionForTheNextStart) {
  // Both logs are unchanged, so only an upgrade has a reason to read them. The new store's parser
  // version is 0, which makes the automatic run such an upgrade.
  seedLogs(2, 2);
  h.worker.hold = true;
  model().start();
  h.queue.advance(2s);
  ASSERT_EQ(h.worker.held.size(), 1U);
  // The parse waits in the worker and has not reached the importer yet.
  EXPECT_EQ(importer.calls.size(), 0U);
  // The user's run reads only what changed (nothing), and is no upgrade.
  userSync();
  h.queue.runUntilIdle();
  EXPECT_EQ(model().studioSyncStatus(), "Studio logs are up to date (2 main.log files checked).");
  EXPECT_EQ(h.store->loadStudioLogParserVersion(), 0);

  // A new recorder, so that the notices of the user's run are not mixed with those of the late
  // parse.
  ChangeRecorder after(model().changes());
  h.worker.releaseOne();  // the upgrade's parse of both logs comes back
  h.queue.runUntilIdle();
  // The replaced parse does run to its end; it is its result that must go nowhere. With the
  // version still 0, the next start reads all logs again.
  EXPECT_EQ(importer.calls.size(), 1U);
  EXPECT_TRUE(after.notices.empty());
  EXPECT_EQ(h.store->loadStudioLogParserVersion(), 0);
  EXPECT_TRUE(model().completedJobs().empty());
  EXPECT_EQ(model().studioSyncStatus(), "Studio logs are up to date (2 main.log files checked).");
}

TEST_F(StudioSyncTest, AUserSyncDuringTheStartDelayReplacesTheScheduledOne) {
  seedLogs(1, 0);
  model().start();
  // Halfway through the delay the scheduled run is still only a timer.
  h.queue.advance(1s);
  userSync();
  // This brings the clock to six seconds, well past the moment the scheduled run was due, so a
  // timer left alive would have started it.
  h.queue.advance(5s);
  ASSERT_EQ(importer.calls.size(), 1U);
  // The user's run took the upgrade's place but is none itself, so the version has to stay 0.
  EXPECT_EQ(h.store->loadStudioLogParserVersion(), 0);
  EXPECT_EQ(h.queue.waitingDelayed(), 0U);
}

TEST_F(StudioSyncTest, StartTwiceSyncsOnce) {
  seedLogs(1, 0);
  model().start();
  // The second call must not schedule another run; ten seconds leave time for one to show up.
  model().start();
  h.queue.advance(10s);
  EXPECT_EQ(importer.calls.size(), 1U);
  // The single run was the upgrade from version 0, and it succeeded.
  EXPECT_EQ(h.store->loadStudioLogParserVersion(), 1);
}

TEST_F(StudioSyncTest, CallingOffDropsASyncAndAnImportInFlight) {
  seedLogs(1, 0);
  h.store->saveStudioLogParserVersion(0);
  writeFile(h.folder / "picked" / "main.log", "picked\n");
  h.worker.hold = true;
  model().start();
  h.queue.advance(2s);
  // The import hands its parse to the worker at once, without the queue being run, so two parses
  // are waiting now: first the sync's, then the import's.
  model().importStudioArchives({h.folder / "picked" / "main.log"});
  ASSERT_EQ(h.worker.held.size(), 2U);
  EXPECT_TRUE(model().isImportingStudioArchives());

  // Both flags and the task are cleared during the call, not when the parses come back.
  TintwellViewModelTestAccess::cancelStudioWork(model());
  EXPECT_FALSE(model().isImportingStudioArchives());
  EXPECT_FALSE(model().state().studioSyncTask.get().has_value());
  // Attached after the call-off, whose own notices are expected. From here on any notice would
  // come from a dropped parse.
  watchFlag();
  h.worker.releaseOne();
  h.worker.releaseOne();
  h.queue.runUntilIdle();
  EXPECT_TRUE(recorder->notices.empty());
  EXPECT_TRUE(model().completedJobs().empty());
  EXPECT_FALSE(model().studioSyncStatus().has_value());
  EXPECT_FALSE(model().studioArchiveImportStatus().has_value());
  // With neither the version nor the times written, the next start does the whole upgrade again.
  EXPECT_EQ(h.store->loadStudioLogParserVersion(), 0);
  EXPECT_TRUE(h.store->loadStudioLogFileMTimes().empty());
}

TEST_F(StudioSyncTest, ClearingOrRestoringDropsASyncAndAnImportInFlight) {
  // A backup of another store, and a file that is no backup at all.
  const fs::path backup = h.folder / "other.tintwellbackup";
  {
    // The other harness lives in its own scope and is gone before the test goes on. Its store
    // holds a host but no jobs, so the history has to be empty after this backup is restored too.
    ModelHarness other;
    other.store->saveHost("printer-b.local");
    other.makeModel().exportBackup(backup);
  }
  const fs::path corrupt = h.folder / "corrupt.tintwellbackup";
  // The text breaks off inside the list of jobs, so it cannot be parsed as JSON.
  writeFile(corrupt, std::string("{ \"formatVersion\": 1, \"completedJobs\": [ {"));
  seedLogs(1, 0);
  writeFile(h.folder / "picked" / "main.log", "picked\n");

  // A restore calls Studio work off as it starts, before the file is read.
  std::optional<BackupRestoreOutcome> restored;
  const auto restoring = [&restored](const fs::path& file) {
    // The file is captured by value because this runs later, from the table. The result is
    // captured by reference and emptied first, so that a row cannot pass on the outcome of the row
    // before it.
    return [&restored, file](TintwellViewModel& m) {
      restored.reset();
      m.restoreBackup(file, [&restored](BackupRestoreOutcome ended) { restored = ended; });
    };
  };
  const struct {
    const char* name;
    std::function<void(TintwellViewModel&)> act;
    // Empty when the row restores nothing; otherwise whether the restore has to end with an error.
    std::optional<bool> restoreFails;
  } rows[] = {
      {"clear", [](TintwellViewModel& m) { m.clearHistory(); }, std::nullopt},
      {"restore", restoring(backup), false},
      // Called off too: the user meant to replace the history.
      {"restore of a bad file", restoring(corrupt), true},
  };
  h.worker.hold = true;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The first argument is true here, unlike in userSync. Clearing stores the log's time, and a
    // sync that reads only changed logs would then have nothing to parse in the rows after it.
    model().startStudioSync(true, true, 0us);
    // Runs what is due now without moving the clock, which takes the sync as far as its held
    // parse.
    h.queue.advance(0us);
    model().importStudioArchives({h.folder / "picked" / "main.log"});
    // Both parses must be waiting before the row acts, or there would be nothing in flight to
    // drop.
    ASSERT_EQ(h.worker.held.size(), 2U);
    ASSERT_TRUE(model().isSyncingStudioLogs());
    ASSERT_TRUE(model().isImportingStudioArchives());

    row.act(model());
    // Checked before any parse is released: the flags go off with the user's action itself.
    EXPECT_FALSE(model().isSyncingStudioLogs());
    EXPECT_FALSE(model().isImportingStudioArchives());
    EXPECT_FALSE(model().state().studioSyncTask.get().has_value());
    // Clearing records the logs there are now as read; a dropped run must not change that.
    const LogModificationTimes timesAfter = h.store->loadStudioLogFileMTimes();

    // What the worker finds afterwards reaches neither the model nor the store.
    watchFlag();
    // The held work is released oldest first, so these two are the sync's parse and the import's.
    h.worker.releaseOne();
    h.worker.releaseOne();
    h.queue.runUntilIdle();
    EXPECT_TRUE(recorder->notices.empty());
    EXPECT_TRUE(model().completedJobs().empty());
    EXPECT_TRUE(h.store->database().loadCompletedJobs().empty());
    EXPECT_FALSE(model().studioSyncStatus().has_value());
    EXPECT_FALSE(model().studioArchiveImportStatus().has_value());
    EXPECT_FALSE(model().studioArchiveImportError().has_value());
    EXPECT_EQ(h.store->loadStudioLogFileMTimes(), timesAfter);

    // The restore's own read comes after them.
    EXPECT_EQ(h.worker.held.size(), row.restoreFails ? 1U : 0U);
    while (!h.worker.held.empty()) h.worker.releaseOne();
    h.queue.runUntilIdle();
    // This asks whether the row has a restore at all; the value inside, whether it should fail, is
    // compared below.
    if (row.restoreFails) {
      ASSERT_TRUE(restored.has_value());
      // Nothing replaced the restore, so even the bad file must be reported as an error and not as
      // superseded.
      EXPECT_FALSE(restored->superseded);
      EXPECT_EQ(restored->error != nullptr, *row.restoreFails);
    }
  }
  // Three rows with two parses each make six.
  EXPECT_EQ(importer.calls.size(), 6U) << "each parse ran, and was dropped";
}

// The first start of a new parser reads every log again; a clear during that run must hold at
// the next start too, and not bring back what the user cleared.
TEST_F(StudioSyncTest, AClearDuringTheFirstRunOfANewParserHoldsAtTheNextStart) {
  // Without a fake the real parser runs, so the log's five jobs would come back if it were read
  // again.
  h.importer = nullptr;
  writeFile(log(1), fixtureLog());
  h.store->saveStudioLogParserVersion(0);
  h.worker.hold = true;
  model().start();
  h.queue.advance(2s);
  ASSERT_EQ(h.worker.held.size(), 1U);

  // The clear arrives while the upgrade's parse is still held.
  model().clearHistory();
  h.worker.releaseOne();
  h.queue.runUntilIdle();
  // Calling off alone leaves the version at 0, so it is the clear that has to store 1. Otherwise
  // the next start would be an upgrade again and read the log despite its stored time.
  EXPECT_EQ(h.store->loadStudioLogParserVersion(), 1);

  // The next start, on the same history folder.
  h.worker.hold = false;
  // Dropping the model and using model() again stands for a restart: the new model knows only what
  // the store kept.
  h.model.reset();
  model().start();
  h.queue.advance(2s);
  // The worker counts over both starts, and the one job is the parse that was dropped.
  EXPECT_EQ(h.worker.jobs, 1) << "the cleared log was read again";
  EXPECT_EQ(model().studioSyncStatus(), "Studio logs are up to date (1 main.log file checked).");
  EXPECT_TRUE(model().completedJobs().empty());
  EXPECT_TRUE(model().cartridgeChanges().empty());
  EXPECT_TRUE(model().alarmHistory().empty());
  EXPECT_TRUE(model().cartridgeInventoryOnHand().empty());
  EXPECT_TRUE(h.store->database().loadCompletedJobs().empty());
}

TEST_F(StudioSyncTest, CallingOffDuringTheDelayMeansTheRunNeverStarts) {
  seedLogs(1, 0);
  model().start();
  h.queue.advance(1s);
  // The timer is still waiting after one second. The clock then passes the due time, and neither
  // the importer nor the worker may be used.
  TintwellViewModelTestAccess::cancelStudioWork(model());
  h.queue.advance(5s);
  EXPECT_TRUE(importer.calls.empty());
  EXPECT_EQ(h.worker.jobs, 0);
}

// --- Through the real import ------------------------------------------------------------------

class RealImport : public StudioSyncTest {
 protected:
  // This replaces the base SetUp, so the fake importer is never installed. Version 1 keeps a run
  // from start from being an upgrade.
  void SetUp() override {
    h.importer = nullptr;
    h.store->saveStudioLogParserVersion(1);
    writeFile(log(1), fixtureLog());
  }
};

TEST_F(RealImport, AStudioLogIsMergedOnceAndThenFoundUpToDate) {
  userSync();
  h.queue.runUntilIdle();
  ASSERT_TRUE(model().studioSyncStatus().has_value());
  const std::string status = *model().studioSyncStatus();
  // rfind with position 0 looks only at the beginning, which makes this a test for the prefix.
  EXPECT_EQ(status.rfind("Processed 5 jobs (5 new; ", 0), 0U) << status;
  // Only the beginning and the end are compared, so the wording about ink usage and the counts in
  // between is left open.
  const std::string tail =
      " from 1 log file (Studio folder). Saved to " + h.store->database().path() + ".";
  // Without this check a status shorter than the tail would make the unsigned subtraction below
  // wrap around.
  ASSERT_GE(status.size(), tail.size());
  EXPECT_EQ(status.substr(status.size() - tail.size()), tail);
  EXPECT_EQ(model().completedJobs().size(), 5U);
  EXPECT_EQ(model().cartridgeChanges().size(), 5U);
  EXPECT_EQ(model().alarmHistory().size(), 6U);

  userSync();
  h.queue.runUntilIdle();
  EXPECT_EQ(model().studioSyncStatus(), "Studio logs are up to date (1 main.log file checked).");
  // The second sync was settled by the stored time alone and gave the worker nothing to do.
  EXPECT_EQ(h.worker.jobs, 1);
}

TEST_F(RealImport, AFileWithoutReadRightsFailsTheRunWithItsPath) {
  // Root may read a file whatever its mode, so the error could not be brought about.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_EQ(::chmod(log(1).c_str(), 0), 0);
  userSync();
  h.queue.runUntilIdle();
  ASSERT_TRUE(model().studioSyncStatus().has_value());
  EXPECT_NE(model().studioSyncStatus()->find(log(1).string()), std::string::npos);
  // The system's own text for EACCES is asked for at run time instead of being written out here.
  EXPECT_NE(model().studioSyncStatus()->find(std::generic_category().message(EACCES)),
            std::string::npos);
  // No time is stored for the log, so it still counts as changed once it can be read.
  EXPECT_TRUE(h.store->loadStudioLogFileMTimes().empty());
  ::chmod(log(1).c_str(), 0600);
}

TEST_F(RealImport, AFileGoneBeforeItIsReadFailsTheRunWithItsPath) {
  h.worker.hold = true;
  model().start();
  h.queue.advance(2s);
  ASSERT_EQ(h.worker.held.size(), 1U);
  // The run has already found the log and handed it to the worker, so the file vanishes between
  // the search and the read.
  fs::remove(log(1));
  h.worker.releaseOne();
  h.queue.runUntilIdle();
  EXPECT_EQ(model().studioSyncStatus(),
            log(1).string() + ": " + std::generic_category().message(ENOENT));
  EXPECT_TRUE(h.store->loadStudioLogFileMTimes().empty());
}

// --- Archives the user picked -----------------------------------------------------------------

class ArchiveImport : public StudioSyncTest {
 protected:
  // Replaces the base SetUp and seeds no logs, so a sync in these tests finds no Studio folder.
  void SetUp() override { h.importer = nullptr; }
  std::string archiveLine(const std::string& middle) const {
    return middle + " Saved to " + h.store->database().path() + ".";
  }
};

TEST_F(ArchiveImport, TwoArchivesAreOneImportWithOneSummaryLine) {
  const fs::path gz = h.folder / "picked" / "main.log.gz";
  const fs::path zip = h.folder / "picked" / "logs.zip";
  writeFile(gz, archive::gzipMember(fixtureLog()));
  // The zip holds the same log as the gzip file. The summary counts 2 log files, but the jobs in
  // them are the same, so the merged history has 5 and not 10.
  writeFile(zip, archive::buildZip({{.name = "logs/main.log", .content = fixtureLog()}}).bytes);
  // A sync status from before gives way to the archive's summary.
  userSync();
  h.queue.runUntilIdle();
  ASSERT_TRUE(model().studioSyncStatus().has_value());

  h.worker.hold = true;
  model().importStudioArchives({gz, zip});
  EXPECT_TRUE(model().isImportingStudioArchives());
  // Attached after the import has begun, so only the notices of its end are counted.
  ChangeRecorder lines(model().changes());
  h.worker.releaseOne();
  h.queue.runUntilIdle();

  // Both archives were parsed in one job. The sync above had no logs and did not use the worker.
  EXPECT_EQ(h.worker.jobs, 1);
  EXPECT_FALSE(model().isImportingStudioArchives());
  EXPECT_EQ(lines.count(ModelProperty::studioArchiveImportStatus), 1);
  ASSERT_TRUE(model().studioArchiveImportStatus().has_value());
  const std::string& status = *model().studioArchiveImportStatus();
  EXPECT_EQ(status.rfind("Processed ", 0), 0U) << status;
  const std::string tail = archiveLine(" from 2 log files (archive).");
  ASSERT_GE(status.size(), tail.size());
  EXPECT_EQ(status.substr(status.size() - tail.size()), tail);
  EXPECT_FALSE(model().studioArchiveImportError().has_value());
  // The status of the earlier sync is gone, so a view does not show two results at once.
  EXPECT_FALSE(model().studioSyncStatus().has_value());
  EXPECT_EQ(model().completedJobs().size(), 5U);
  EXPECT_EQ(h.store->database().loadCompletedJobs().size(), 5U);
}

TEST_F(ArchiveImport, AnArchiveWithoutMainLogFailsOnTheErrorLine) {
  const fs::path zip = h.folder / "picked" / "other.zip";
  writeFile(zip, archive::buildZip({{.name = "readme.txt", .content = "x"}}).bytes);
  const fs::path good = h.folder / "picked" / "main.log";
  writeFile(good, fixtureLog());
  // A successful import comes first, so that its status line is there for the failing one to
  // remove.
  model().importStudioArchives({good});
  h.queue.runUntilIdle();
  ASSERT_TRUE(model().studioArchiveImportStatus().has_value());

  model().importStudioArchives({zip});
  h.queue.runUntilIdle();
  EXPECT_EQ(model().studioArchiveImportError(), "No main.log files were found in that archive.");
  EXPECT_FALSE(model().studioArchiveImportStatus().has_value());
  EXPECT_FALSE(model().isImportingStudioArchives());

  // A new import starts with the error line empty.
  h.worker.hold = true;
  // The held parse keeps this import running, which lets the lines be checked between its start
  // and its end.
  model().importStudioArchives({good});
  EXPECT_FALSE(model().studioArchiveImportError().has_value());
  model().clearStudioArchiveImportStatus();
  EXPECT_FALSE(model().studioArchiveImportStatus().has_value());
}

TEST_F(ArchiveImport, APickedFileThatCannotBeReadIsNamedOnTheErrorLine) {
  // A folder stands for an unreadable file: root reads every file whatever its rights.
  const fs::path folder = h.folder / "picked.gz";
  // A directory can be opened for reading, but reading from it fails with EISDIR, and that is the
  // text expected below.
  fs::create_directories(folder);
  model().importStudioArchives({folder});
  h.queue.runUntilIdle();
  EXPECT_EQ(model().studioArchiveImportError(),
            folder.string() + ": " + std::generic_category().message(EISDIR));
  EXPECT_FALSE(model().isImportingStudioArchives());
}

TEST_F(ArchiveImport, ANewerImportReplacesOneStillParsing) {
  const fs::path good = h.folder / "picked" / "main.log";
  const fs::path empty = h.folder / "picked" / "empty" / "main.log";
  writeFile(good, fixtureLog());
  // An empty main.log is a valid log without jobs: it counts as 1 log file with 0 jobs, which
  // tells its summary from that of the full log.
  writeFile(empty, "");
  h.worker.hold = true;
  model().importStudioArchives({good});
  model().importStudioArchives({empty});
  // Releases the older import, whose five jobs must not be merged, while the flag stays on for the
  // newer one.
  h.worker.releaseOne();
  h.queue.runUntilIdle();
  EXPECT_TRUE(model().isImportingStudioArchives());
  EXPECT_TRUE(model().completedJobs().empty());
  h.worker.releaseOne();
  h.queue.runUntilIdle();
  EXPECT_FALSE(model().isImportingStudioArchives());
  EXPECT_EQ(model().studioArchiveImportStatus(),
            archiveLine("Processed 0 jobs (nothing new; none with ink usage), 0 cartridge "
                        "changes, and 0 alarms from 1 log file (archive)."));
}

TEST_F(ArchiveImport, NoPickedFilesChangesNothing) {
  watchFlag();
  // An empty choice returns without raising the flag, touching a status line or using the worker.
  model().importStudioArchives({});
  EXPECT_TRUE(recorder->notices.empty());
  EXPECT_EQ(h.worker.jobs, 0);
}

}  // namespace
}  // namespace tintwell::model
