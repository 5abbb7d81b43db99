/*
 * Drives TintwellDatabase against a real SQLite file in a temporary folder and checks both its own
 * loads and the bytes it leaves on disk. Most tests open the database through the fixture, write
 * with a replace or set call, load the records back, and then read the same file over a second,
 * raw connection. That raw view tags each value with its storage type, such as "int:3", "real:0"
 * or "null", so a value that loads correctly but is stored as the wrong type still fails. The
 * foreign-row tests run the other way: raw SQL plants odd values and the database has to read
 * them. The database must be open before raw SQL touches the tables, because opening is what
 * creates them.
 */
#include "store/tintwell_database.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "store/store_test_support.hpp"
#include "support/instants.hpp"

namespace tintwell::store {
namespace {

using test_support::RawDatabase;
using test_support::TemporaryFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using tintwell::test_support::utc;
using Rows = std::vector<std::vector<std::string>>;

// Fills the optional columns and gives the fields differing values, so a swapped or dropped column
// shows up in a round trip. The quarter second in finishTime makes the stored REAL carry a
// fraction.
CompletedJobRecord fullJob() {
  CompletedJobRecord job;
  job.taskID = "T-1";
  job.name = "Mug wrap";
  job.status = "FINISHED";
  job.processingMode = "ROTATE_ATTACHMENT";
  job.createdAt = utc(2025, 1, 1);
  job.finishTime = utc(2025, 1, 1, 0, 10, 0, 250'000);
  job.processingTime = 600;
  job.estimateTime = 540;
  job.pdFileNum = 3;
  job.inkUsedUl = {1.5, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 12.25};
  job.cleanInkUsedUl = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.125};
  job.moistUsedUl = std::vector<double>{3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The flag comes back as true only because inkUsedUl holds some ink; with no ink used it would
  // read as false and the round trip would fail.
  job.inkIsEstimate = true;
  return job;
}

// Leaves the optional fields unset, so their columns hold NULL. With no date either, such a job
// sorts behind the dated ones unless a test sets one.
CompletedJobRecord bareJob(std::string taskID) {
  CompletedJobRecord job;
  job.taskID = std::move(taskID);
  job.status = "FAILED";
  return job;
}

// The remaining amounts stay unset and are stored as NULL. The id is the table's primary key, so
// records in one list need different ids.
CartridgeChangeRecord change(std::string id, CartridgeChangeKind kind, Instant date) {
  CartridgeChangeRecord record;
  record.id = std::move(id);
  record.date = date;
  record.kind = kind;
  record.displayName = "Cyan";
  record.colorKey = "UC";
  record.oldSerial = "ABCDEFUC01";
  record.newSerial = "ABCDEFUC02";
  return record;
}

AlarmRecord alarm(std::string id, Instant date) {
  AlarmRecord record;
  record.id = std::move(id);
  record.date = date;
  record.code = "5027";
  record.level = "warn";
  record.message = "Waste ink tank full";
  return record;
}

// Each call draws a new random id, so two calls with the same arguments give unequal events. A
// test that compares loaded events must keep the object it stored.
JobEvent event(std::string title, Instant date, EventKind kind = EventKind::job) {
  JobEvent result;
  result.id = UUID::random();
  result.date = date;
  result.title = std::move(title);
  result.detail = "Mug · Started";
  result.kind = kind;
  return result;
}

class DatabaseTest : public ::testing::Test {
 protected:
  // A subfolder that does not exist yet, so opening the database has to create it. Tests that need
  // it earlier create it themselves.
  std::filesystem::path directory() const { return folder / "history"; }
  std::filesystem::path file() const { return directory() / "tintwell.sqlite"; }
  // The new database is built before the assignment destroys the old one. A test that wants the
  // first connection closed before reopening must call database.reset() itself, and a reference
  // from an earlier open() dangles after the next.
  TintwellDatabase& open() {
    database = std::make_unique<TintwellDatabase>(directory());
    return *database;
  }

  // Declared before the database so that it is destroyed after it: the connection closes while its
  // folder is still there.
  TemporaryFolder folder;
  std::unique_ptr<TintwellDatabase> database;
};

TEST_F(DatabaseTest, AFreshFolderGetsExactlyTheFiveTablesInWriteAheadMode) {
  TintwellDatabase& db = open();
  EXPECT_EQ(db.path(), file().string());
  RawDatabase raw(file());
  // Rows are sorted by type and then name, so the five indexes come before the five tables. SQLite
  // makes those indexes itself for the TEXT primary keys, which is why their sql is null. It keeps
  // the text of a CREATE TABLE statement as written, so even a change of spacing in the schema
  // breaks this comparison.
  const Rows golden = {
      {"index", "text:sqlite_autoindex_activity_events_1", "text:activity_events", "null"},
      {"index", "text:sqlite_autoindex_alarms_1", "text:alarms", "null"},
      {"index", "text:sqlite_autoindex_cartridge_changes_1", "text:cartridge_changes", "null"},
      {"index", "text:sqlite_autoindex_completed_jobs_1", "text:completed_jobs", "null"},
      {"index", "text:sqlite_autoindex_settings_1", "text:settings", "null"},
      {"table", "text:activity_events", "text:activity_events",
       "text:CREATE TABLE activity_events (\n  id TEXT PRIMARY KEY NOT NULL,\n  date REAL NOT "
       "NULL,\n  title TEXT NOT NULL,\n  detail TEXT NOT NULL,\n  kind TEXT NOT NULL,\n  task_id "
       "TEXT\n)"},
      {"table", "text:alarms", "text:alarms",
       "text:CREATE TABLE alarms (\n  id TEXT PRIMARY KEY NOT NULL,\n  date REAL NOT NULL,\n  "
       "code TEXT NOT NULL,\n  level TEXT NOT NULL,\n  message TEXT NOT NULL,\n  title TEXT NOT "
       "NULL DEFAULT ''\n)"},
      {"table", "text:cartridge_changes", "text:cartridge_changes",
       "text:CREATE TABLE cartridge_changes (\n  id TEXT PRIMARY KEY NOT NULL,\n  date REAL NOT "
       "NULL,\n  kind TEXT NOT NULL,\n  display_name TEXT NOT NULL,\n  color_key TEXT NOT "
       "NULL,\n  old_serial TEXT NOT NULL,\n  new_serial TEXT NOT NULL,\n  old_remain_ml REAL,\n "
       " new_remain_ml REAL\n)"},
      {"table", "text:completed_jobs", "text:completed_jobs",
       "text:CREATE TABLE completed_jobs (\n  task_id TEXT PRIMARY KEY NOT NULL,\n  name TEXT NOT "
       "NULL,\n  status TEXT NOT NULL,\n  processing_mode TEXT,\n  created_at REAL,\n  "
       "finish_time REAL,\n  processing_time INTEGER,\n  estimate_time INTEGER,\n  pd_file_num "
       "INTEGER,\n  ink_used_ul TEXT NOT NULL,\n  clean_ink_used_ul TEXT NOT NULL,\n  "
       "moist_used_ul TEXT,\n  ink_is_estimate INTEGER NOT NULL DEFAULT 0\n)"},
      {"table", "text:settings", "text:settings",
       "text:CREATE TABLE settings (\n  key TEXT PRIMARY KEY NOT NULL,\n  value TEXT NOT NULL\n)"},
  };
  Rows schema = raw.rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
  for (auto& row : schema) row[0] = row[0].substr(5);  // "text:table" -> "table"
  EXPECT_EQ(schema, golden);
  // Write-ahead mode is recorded in the file itself, so a separate connection reports it too.
  EXPECT_EQ(raw.rows("PRAGMA journal_mode"), Rows{{"text:wal"}});
}

TEST_F(DatabaseTest, TheFolderIsPrivateAndSoAreTheFileAndItsJournal) {
  std::filesystem::create_directories(directory());
  // The folder already exists and is wide open, so this passes only if opening narrows an existing
  // folder and does not merely create new ones with tight permissions.
  std::filesystem::permissions(directory(), std::filesystem::perms::all);
  TintwellDatabase& db = open();
  db.setSetting("host", "10.0.0.2");
  // SQLite deletes the -wal and -shm files when the last connection closes, so their permissions
  // can be checked only while db is still open.
  ASSERT_TRUE(std::filesystem::exists(file().string() + "-wal"));
  EXPECT_EQ(test_support::permissionBits(directory()), 0700U);
  EXPECT_EQ(test_support::permissionBits(file()), 0600U);
  EXPECT_EQ(test_support::permissionBits(file().string() + "-wal"), 0600U);
  EXPECT_EQ(test_support::permissionBits(file().string() + "-shm"), 0600U);
}

TEST_F(DatabaseTest, AFileLeftReadableByOthersIsNarrowedWhenOpened) {
  open().setSetting("host", "a");
  database.reset();
  // Sets mode 0604. The connection was closed first, so the narrowing to 0600 has to come from the
  // next open.
  std::filesystem::permissions(file(), std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);
  open();
  EXPECT_EQ(test_support::permissionBits(file()), 0600U);
}

TEST_F(DatabaseTest, ReopeningKeepsTheRowsAndCreatesNothingNew) {
  open().replaceAlarms({alarm("A|1", utc(2025, 3, 1))});
  database.reset();
  TintwellDatabase& again = open();
  EXPECT_EQ(again.loadAlarms().size(), 1U);
  RawDatabase raw(file());
  // Ten is the five tables plus their five automatic indexes, the same set a fresh folder gets.
  EXPECT_EQ(raw.rows("SELECT count(*) FROM sqlite_master"), Rows{{"int:10"}});
}

TEST_F(DatabaseTest, AFileThatIsNoDatabaseFailsWithSQLitesMessage) {
  std::filesystem::create_directories(directory());
  test_support::writeFile(file(), std::string(4096, 'x'));
  try {
    open();
    FAIL() << "opened a file that is not a database";
  } catch (const DatabaseError& error) {
    // SQLite does not read the header when it opens a file, only when the first statement runs.
    // The failure therefore arrives as execFailed with SQLite's own message, not as openFailed.
    EXPECT_EQ(error.kind(), DatabaseError::Kind::execFailed);
    EXPECT_THAT(error.what(), HasSubstr("not a database"));
  }
}

TEST_F(DatabaseTest, AFolderThatCannotBeMadeThrowsTheFileSystemsError) {
  // A regular file stands where a parent folder is needed, so creating the folders fails before
  // SQLite is involved. Callers therefore have to expect filesystem_error as well as
  // DatabaseError.
  test_support::writeFile(folder / "blocker", "a file where a folder should go");
  EXPECT_THROW(TintwellDatabase(folder / "blocker" / "history"), std::filesystem::filesystem_error);
}

TEST(DatabaseErrorTest, EachCaseHasItsText) {
  // Open and prepare failures wrap their argument in a sentence, while exec and step failures pass
  // SQLite's message through unchanged. detail() gives back the bare argument in the wrapped case
  // too.
  EXPECT_STREQ(DatabaseError::openFailed("/x/tintwell.sqlite").what(),
               "Could not open database at /x/tintwell.sqlite.");
  EXPECT_STREQ(DatabaseError::prepareFailed("replaceAlarms").what(),
               "Could not prepare SQLite statement (replaceAlarms).");
  EXPECT_STREQ(DatabaseError::execFailed("disk I/O error").what(), "disk I/O error");
  EXPECT_STREQ(DatabaseError::stepFailed("UNIQUE constraint failed: alarms.id").what(),
               "UNIQUE constraint failed: alarms.id");
  EXPECT_EQ(DatabaseError::prepareFailed("replaceEvents").detail(), "replaceEvents");
}

TEST_F(DatabaseTest, AJobRoundTripsEveryFieldAndStoresItsColumnsAsDocumented) {
  TintwellDatabase& db = open();
  const CompletedJobRecord full = fullJob();
  const CompletedJobRecord bare = bareJob("T-2");
  db.replaceCompletedJobs({full, bare});
  // The dated job comes before the undated one; this is the load order, and it only happens to
  // match the order of the list passed in.
  EXPECT_THAT(db.loadCompletedJobs(), ElementsAre(full, bare));

  RawDatabase raw(file());
  // Dates are stored as seconds since 2001-01-01 UTC. 2025-01-01 is 8766 days later, and 8766 *
  // 86400 = 757382400; the finish time adds 600.25 s. Ink arrays are JSON text with twelve
  // entries, and whole numbers carry no decimal point. The bare job shows the difference between
  // empty and absent: its name is empty text and its ink arrays are zeros, while its moisture
  // array is NULL.
  EXPECT_EQ(raw.rows("SELECT * FROM completed_jobs ORDER BY task_id"),
            (Rows{{"text:T-1", "text:Mug wrap", "text:FINISHED", "text:ROTATE_ATTACHMENT",
                   "real:757382400", "real:757383000.25", "int:600", "int:540", "int:3",
                   "text:[1.5,0,2,0,0,0,0,0,0,0,0,12.25]", "text:[0,0,0,0,0,0,0,0,0,0,0,0.125]",
                   "text:[3,4,0,0,0,0,0,0,0,0,0,0]", "int:1"},
                  {"text:T-2", "text:", "text:FAILED", "null", "null", "null", "null", "null",
                   "null", "text:[0,0,0,0,0,0,0,0,0,0,0,0]", "text:[0,0,0,0,0,0,0,0,0,0,0,0]",
                   "null", "int:0"}}));
}

TEST_F(DatabaseTest, ChangesAlarmsAndEventsRoundTripEveryField) {
  TintwellDatabase& db = open();
  CartridgeChangeRecord ink =
      change("UC|ABCDEFUC02|2025-03-01", CartridgeChangeKind::ink, utc(2025, 3, 1, 12));
  ink.oldRemainMl = 3.5;
  ink.newRemainMl = 125;
  CartridgeChangeRecord moist =
      change("moist-1|S|2025-03-02", CartridgeChangeKind::moist, utc(2025, 3, 2));
  CartridgeChangeRecord waste = change("waste|installed-101500|2025-03-03",
                                       CartridgeChangeKind::waste, utc(2025, 3, 3, 10, 15));
  // Passed in neither date order, so the expected waste, moist, ink sequence (3, 2 and 1 March)
  // has to come from sorting newest first on load.
  db.replaceCartridgeChanges({moist, waste, ink});
  EXPECT_THAT(db.loadCartridgeChanges(), ElementsAre(waste, moist, ink));

  AlarmRecord titled = alarm("5027|full|2025-03-04T10:00:00.000", utc(2025, 3, 4, 10));
  titled.title = "Waste ink tank full";
  const AlarmRecord untitled = alarm("5028|x|2025-03-05T00:00:00.000", utc(2025, 3, 5));
  db.replaceAlarms({titled, untitled});
  EXPECT_THAT(db.loadAlarms(), ElementsAre(untitled, titled));

  // One microsecond past the hour tests the precision of the REAL column. Near 7.6e8 seconds
  // neighbouring doubles lie about 1.2e-7 s apart, just fine enough to tell microseconds from each
  // other.
  JobEvent withTask = event("Job finished", utc(2025, 3, 6, 8, 0, 0, 1));
  withTask.taskID = "T-9";
  const JobEvent withoutTask = event("Job started", utc(2025, 3, 6, 7));
  db.replaceEvents({withTask, withoutTask}, 50);
  EXPECT_THAT(db.loadJobEvents(50), ElementsAre(withTask, withoutTask));

  RawDatabase raw(file());
  EXPECT_EQ(
      raw.rows("SELECT kind, old_remain_ml, new_remain_ml FROM cartridge_changes ORDER BY date"),
      (Rows{{"text:ink", "real:3.5", "real:125"},
            {"text:moist", "null", "null"},
            {"text:waste", "null", "null"}}));
  EXPECT_EQ(raw.rows("SELECT id, kind, task_id FROM activity_events ORDER BY date"),
            (Rows{{"text:" + withoutTask.id.uuidString(), "text:job", "null"},
                  {"text:" + withTask.id.uuidString(), "text:job", "text:T-9"}}));
}

TEST_F(DatabaseTest, NonFiniteMillilitresAreStoredAsZero) {
  TintwellDatabase& db = open();
  CartridgeChangeRecord record = change("c", CartridgeChangeKind::ink, utc(2025, 1, 1));
  // SQLite turns a bound NaN into NULL, which would read back as "not known". Finding real:0 in
  // the column shows that the value was replaced before it was bound.
  record.oldRemainMl = std::numeric_limits<double>::quiet_NaN();
  record.newRemainMl = std::numeric_limits<double>::infinity();
  CompletedJobRecord job = bareJob("j");
  // JSON has no way to write infinity, so a raw value here would make the whole array unreadable
  // on the next load.
  job.inkUsedUl[0] = std::numeric_limits<double>::infinity();
  db.replaceCartridgeChanges({record});
  db.replaceCompletedJobs({job});
  RawDatabase raw(file());
  EXPECT_EQ(raw.rows("SELECT old_remain_ml, new_remain_ml FROM cartridge_changes"),
            (Rows{{"real:0", "real:0"}}));
  EXPECT_EQ(raw.rows("SELECT ink_used_ul FROM completed_jobs"),
            Rows{{"text:[0,0,0,0,0,0,0,0,0,0,0,0]"}});
}

TEST_F(DatabaseTest, JobsLoadNewestFirstWithEqualDatesByTaskIDDescendingAndUndatedLast) {
  TintwellDatabase& db = open();
  CompletedJobRecord nine = bareJob("9");
  CompletedJobRecord ten = bareJob("10");
  // Equal dates fall back to the task ID, compared as text: "9" comes before "10" in descending
  // order because '9' is greater than '1'.
  nine.finishTime = ten.finishTime = utc(2025, 5, 1);
  CompletedJobRecord older = bareJob("99");
  // Has no finish time, so its creation date has to count instead. If only finish times were
  // compared, "99" and "A" would tie as undated and "A" would come first.
  older.createdAt = utc(2025, 4, 1);
  const CompletedJobRecord undated = bareJob("A");
  db.replaceCompletedJobs({undated, ten, older, nine});
  std::vector<std::string> order;
  for (const auto& job : db.loadCompletedJobs()) order.push_back(job.taskID);
  EXPECT_THAT(order, ElementsAre("9", "10", "99", "A"));
}

TEST_F(DatabaseTest, OnlyTheFirstJobEventsUpToTheLimitAreStored) {
  TintwellDatabase& db = open();
  std::vector<JobEvent> events;
  // Dates step back one minute per event, so the list is already newest first and can be compared
  // with the load directly.
  for (int i = 0; i < 70; ++i) {
    // Every seventh is an alert: 10 alerts among 60 job events.
    const EventKind kind = i % 7 == 3 ? EventKind::alert : EventKind::job;
    events.push_back(
        event("E" + std::to_string(i), utc(2025, 1, 1) - std::chrono::minutes(i), kind));
  }
  // The limit counts job events, not list positions. The fiftieth job event is E57, since 8 alerts
  // lie among E0 to E57. Cutting the list to 50 entries first and then dropping alerts would keep
  // only 43.
  db.replaceEvents(events, 50);
  std::vector<JobEvent> expected;
  for (const JobEvent& e : events) {
    if (e.kind == EventKind::job && expected.size() < 50) expected.push_back(e);
  }
  // A load limit above 50 shows how many rows were really stored, not how many the load would let
  // through.
  EXPECT_EQ(db.loadJobEvents(100), expected);
  RawDatabase raw(file());
  EXPECT_EQ(raw.rows("SELECT count(*) FROM activity_events WHERE kind = 'alert'"), Rows{{"int:0"}});
}

TEST_F(DatabaseTest, LoadingEventsTakesOnlyJobRowsUpToTheLimit) {
  TintwellDatabase& db = open();
  db.replaceEvents({event("B", utc(2025, 1, 2)), event("A", utc(2025, 1, 1))}, 50);
  RawDatabase raw(file());
  // The alert is dated 1e9 s after 2001, about 2032, so it is newer than both job events. If the
  // limit were applied before the kind filter, loading one event would find the alert and not "B".
  raw.execute("INSERT INTO activity_events VALUES ('" + UUID::random().uuidString() +
              "', 1e9, 'Alarm', 'x', 'alert', NULL)");
  EXPECT_EQ(db.loadJobEvents(50).size(), 2U);
  EXPECT_EQ(db.loadJobEvents(1).at(0).title, "B");
  EXPECT_TRUE(db.loadJobEvents(0).empty());
  // SQLite reads a negative limit as "no limit"; here it means none.
  EXPECT_TRUE(db.loadJobEvents(-1).empty());
  // A negative limit on storing also means none, yet the call still replaces the table: A and B
  // are gone afterwards, not kept.
  db.replaceEvents({event("C", utc(2025, 1, 3))}, -1);
  EXPECT_TRUE(db.loadJobEvents(50).empty());
}

TEST_F(DatabaseTest, AListWithARepeatedIdFailsAndLeavesTheTableAsItWas) {
  TintwellDatabase& db = open();
  const std::vector<AlarmRecord> before = {alarm("A", utc(2025, 1, 1)),
                                           alarm("B", utc(2025, 1, 2))};
  db.replaceAlarms(before);
  const auto expected = db.loadAlarms();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The first attempt goes against a known table, the second against one forgotten.
    if (attempt == 1) db.forgetBaselines();
    try {
      // The clash is between two new rows, not with a stored one. A and B must still be there
      // afterwards, so removing old rows and adding new ones has to succeed or be undone as a
      // whole.
      db.replaceAlarms({alarm("C", utc(2025, 1, 3)), alarm("C", utc(2025, 1, 4))});
      FAIL() << "a repeated id was stored";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.kind(), DatabaseError::Kind::stepFailed);
      EXPECT_STREQ(error.what(), "UNIQUE constraint failed: alarms.id");
    }
    EXPECT_EQ(db.loadAlarms(), expected);
  }
}

TEST_F(DatabaseTest, AnEmptyListEmptiesTheTable) {
  TintwellDatabase& db = open();
  db.replaceCompletedJobs({fullJob(), bareJob("x")});
  db.replaceCompletedJobs({});
  EXPECT_TRUE(db.loadCompletedJobs().empty());
  // An empty load alone proves little, because an unreadable table also loads as empty. The raw
  // count shows that the rows are really gone.
  RawDatabase raw(file());
  EXPECT_EQ(raw.rows("SELECT count(*) FROM completed_jobs"), Rows{{"int:0"}});
}

TEST_F(DatabaseTest, EachTableIsEmptyExactlyWhenItsLoadGivesNoRecord) {
  TintwellDatabase& db = open();
  // Both lambdas list jobs, changes and alarms in the same order, so their results can be compared
  // place by place.
  const auto emptiness = [&] {
    return std::vector<bool>{db.completedJobsAreEmpty(), db.cartridgeChangesAreEmpty(),
                             db.alarmsAreEmpty()};
  };
  const auto loadsEmpty = [&] {
    return std::vector<bool>{db.loadCompletedJobs().empty(), db.loadCartridgeChanges().empty(),
                             db.loadAlarms().empty()};
  };
  EXPECT_EQ(emptiness(), (std::vector<bool>{true, true, true}));
  db.replaceCompletedJobs({bareJob("x")});
  EXPECT_EQ(emptiness(), (std::vector<bool>{false, true, true}));
  // Unix time zero lies 978307200 s before the 2001 reference, so the stored date is negative.
  // Such a row still counts as a record.
  db.replaceCartridgeChanges(
      {change("UC|S1|2024-01-01", CartridgeChangeKind::ink, instantFromUnixMicroseconds(0))});
  db.replaceAlarms({AlarmRecord::make(instantFromUnixMicroseconds(0), "5027", "warn", "Full")});
  EXPECT_EQ(emptiness(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(emptiness(), loadsEmpty());
  db.replaceCompletedJobs({});
  db.replaceAlarms({});
  EXPECT_EQ(emptiness(), (std::vector<bool>{true, false, true}));
  // A table that cannot be read gives no record, so it counts as empty.
  RawDatabase(file()).execute("DROP TABLE cartridge_changes");
  EXPECT_EQ(emptiness(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(emptiness(), loadsEmpty());
}

TEST_F(DatabaseTest, SettingsAreWrittenReadAndDeleted) {
  TintwellDatabase& db = open();
  EXPECT_EQ(db.stringSetting("host"), std::nullopt);
  db.setSetting("host", "printer.local");
  db.setSetting("empty", "");
  EXPECT_EQ(db.stringSetting("host"), "printer.local");
  EXPECT_EQ(db.stringSetting("empty"), "");
  db.setSetting("host", "10.0.0.9");
  EXPECT_EQ(db.stringSetting("host"), "10.0.0.9");
  // Setting nullopt deletes the row, while setting an empty string stores one. The raw check below
  // therefore finds only the "empty" key.
  db.setSetting("host", std::nullopt);
  EXPECT_EQ(db.stringSetting("host"), std::nullopt);
  RawDatabase raw(file());
  EXPECT_EQ(raw.rows("SELECT key, value FROM settings"), (Rows{{"text:empty", "text:"}}));
}

TEST_F(DatabaseTest, BooleanAndNumberSettingsReadTheirTexts) {
  TintwellDatabase& db = open();
  const struct {
    const char* text;
    bool flag;
    std::optional<double> number;
  } cases[] = {
      {"1", true, 1.0},
      {"true", true, std::nullopt},
      {"TRUE", true, std::nullopt},
      {"tRuE", true, std::nullopt},
      {"0", false, 0.0},
      {"", false, std::nullopt},
      {"yes", false, std::nullopt},
      {"2", false, 2.0},
      {"1.5", false, 1.5},
      {"-2e3", false, -2000.0},
      {"abc", false, std::nullopt},
      {" 1", false, std::nullopt},
  };
  for (const auto& c : cases) {
    db.setSetting("k", c.text);
    // The default is true on purpose: a stored text that is not recognised, even an empty one,
    // must give false and not fall back to the default. Only "1" and "true" in any case mean true,
    // so "2" is false although it reads as the number 2. Numbers must match the whole text, which
    // is why " 1" gives none.
    EXPECT_EQ(db.boolSetting("k", true), c.flag) << c.text;
    EXPECT_EQ(db.doubleSetting("k"), c.number) << c.text;
  }
  EXPECT_TRUE(db.boolSetting("missing", true));
  EXPECT_FALSE(db.boolSetting("missing", false));
  EXPECT_EQ(db.doubleSetting("missing"), std::nullopt);
}

TEST_F(DatabaseTest, AnEventRowWhoseIdIsNoUUIDGetsANewIdAtEachLoad) {
  TintwellDatabase& db = open();
  RawDatabase raw(file());
  raw.execute("INSERT INTO activity_events VALUES ('not-a-uuid', 7.5e8, 'Job', 'd', 'job', NULL)");
  const auto first = db.loadJobEvents(50);
  const auto second = db.loadJobEvents(50);
  ASSERT_EQ(first.size(), 1U);
  ASSERT_EQ(second.size(), 1U);
  // The replacement id is not written back to the row, so it cannot be used to match the same
  // event across two loads.
  EXPECT_NE(first[0].id, second[0].id);
  EXPECT_EQ(first[0].title, "Job");
}

// Rows that another version, or a damaged file, may hold.
class ForeignRowsTest : public DatabaseTest {
 protected:
  // The database opens first because that creates the tables the raw connection inserts into. Both
  // connections then stay open on the same file.
  void SetUp() override {
    open();
    raw = std::make_unique<RawDatabase>(file());
  }
  std::unique_ptr<RawDatabase> raw;
};

TEST_F(ForeignRowsTest, InkArraysThatAreNoNumberArraysReadAsZeros) {
  const std::vector<double> zeros(12, 0.0);
  // Each text is a complete SQL literal, quotes included, and is pasted into the INSERT as it
  // stands. One bad element voids the whole array: "[1e999]" overflows a double and reads as
  // twelve zeros. Readable arrays are padded with zeros or cut to twelve entries, and X'5B315D' is
  // a blob holding the bytes of "[1]", which reads like text.
  const struct {
    const char* text;
    std::vector<double> expected;
  } cases[] = {
      {"''", zeros},
      {"'abc'", zeros},
      {"'{}'", zeros},
      {"'null'", zeros},
      {"'[\"1\"]'", zeros},
      {"'[1,]'", zeros},
      {"'[01]'", zeros},
      {"'[1e999]'", zeros},
      {"'[1,2,3,4,5]'", {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0}},
      {"'[1,2,3,4,5,6,7,8,9,10,11,12,13,14]'", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"' [ 1.5 , -0.25e1 ] '", {1.5, -2.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"X'5B315D'", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"'[123456789012345,1234567890123456789,-7,0.5e-3,-0]'",
       {123456789012345.0, 1234567890123456789.0, -7, 0.0005, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Every case inserts the same primary key 't', so the previous row has to go first.
    raw->execute("DELETE FROM completed_jobs");
    raw->execute(std::string("INSERT INTO completed_jobs(task_id, name, status, ink_used_ul, "
                             "clean_ink_used_ul, moist_used_ul) VALUES ('t', 'n', 'FINISHED', ") +
                 c.text + ", '[]', " + c.text + ")");
    const auto jobs = database->loadCompletedJobs();
    ASSERT_EQ(jobs.size(), 1U) << c.text;
    const auto asVector = [](const InkAmounts& a) {
      return std::vector<double>(a.begin(), a.end());
    };
    EXPECT_EQ(asVector(jobs[0].inkUsedUl), c.expected) << c.text;
    EXPECT_EQ(asVector(jobs[0].cleanInkUsedUl), zeros);
    if (c.expected == zeros && std::string(c.text) != "'[]'") {
      // An unreadable moisture array is absent, not zeros.
      EXPECT_EQ(jobs[0].moistUsedUl, std::nullopt) << c.text;
    } else {
      // A readable moisture array is padded and cut exactly as the ink array is.
      EXPECT_EQ(jobs[0].moistUsedUl, c.expected) << c.text;
    }
  }
}

TEST_F(ForeignRowsTest, AnEstimateFlagWithoutInkReadsAsMeasured) {
  // 'zero' has cleaning ink but no used ink, so its estimate flag is dropped: only ink_used_ul
  // decides. 'seven' shows that any nonzero flag value counts as set, not just 1.
  raw->execute(
      "INSERT INTO completed_jobs(task_id, name, status, ink_used_ul, clean_ink_used_ul, "
      "ink_is_estimate) VALUES ('zero', '', '', '[0,0]', '[5]', 1), "
      "('some', '', '', '[0,3]', '[]', 1), ('seven', '', '', '[1]', '[]', 7)");
  std::map<std::string, bool> flags;
  for (const auto& job : database->loadCompletedJobs()) flags[job.taskID] = job.inkIsEstimate;
  EXPECT_EQ(flags, (std::map<std::string, bool>{{"seven", true}, {"some", true}, {"zero", false}}));
}

TEST_F(ForeignRowsTest, AnUnknownChangeKindReadsAsInk) {
  raw->execute(
      "INSERT INTO cartridge_changes VALUES ('c', 1e8, 'toner', 'n', 'k', 'o', 'n', NULL, NULL)");
  const auto changes = database->loadCartridgeChanges();
  ASSERT_EQ(changes.size(), 1U);
  // The row is kept and only its kind falls back, so one unknown word does not cost the user the
  // whole record.
  EXPECT_EQ(changes[0].kind, CartridgeChangeKind::ink);
}

TEST_F(ForeignRowsTest, ValuesOutOfRangeOrOfTheWrongKindFallBackFieldByField) {
  // 1e999 is stored as infinity; 1e300 s is beyond every date.
  raw->execute(
      "INSERT INTO completed_jobs VALUES ('j', 'n', 'FINISHED', 'text', 1e999, 1e300, "
      "3.5, 'abc', 1e30, '[1]', '[]', NULL, 0)");
  raw->execute(
      "INSERT INTO cartridge_changes VALUES ('c', 1e999, 'ink', 'n', 'k', 'o', 'n', 'x', 1e999)");
  raw->execute("INSERT INTO alarms VALUES ('a', 'yesterday', 'c', 'l', 'm', X'FF00FE')");
  raw->execute("INSERT INTO activity_events VALUES ('" + UUID::random().uuidString() +
               "', -1e300, 't', CAST(X'C328' AS TEXT), 'job', 42)");

  const auto jobs = database->loadCompletedJobs();
  ASSERT_EQ(jobs.size(), 1U);
  // A bad value in an optional column becomes nullopt and leaves its neighbours alone. SQLite's
  // INTEGER columns keep 3.5, 'abc' and 1e30 as they are because none converts to an integer
  // without loss, so the reader has to reject them; 3.5 is not rounded.
  EXPECT_EQ(jobs[0].createdAt, std::nullopt);
  EXPECT_EQ(jobs[0].finishTime, std::nullopt);
  EXPECT_EQ(jobs[0].processingTime, std::nullopt);
  EXPECT_EQ(jobs[0].estimateTime, std::nullopt);
  EXPECT_EQ(jobs[0].pdFileNum, std::nullopt);
  EXPECT_EQ(jobs[0].processingMode, "text");
  EXPECT_EQ(jobs[0].inkUsedUl[0], 1);

  // Required dates cannot be absent, so an unusable one reads as zero stored seconds, which is the
  // start of 2001.
  const Instant reference = utc(2001, 1, 1);
  const auto changes = database->loadCartridgeChanges();
  ASSERT_EQ(changes.size(), 1U);
  EXPECT_EQ(changes[0].date, reference);
  EXPECT_EQ(changes[0].oldRemainMl, std::nullopt);
  EXPECT_EQ(changes[0].newRemainMl, std::nullopt);

  const auto alarms = database->loadAlarms();
  ASSERT_EQ(alarms.size(), 1U);
  EXPECT_EQ(alarms[0].date, reference);
  // The length is given because the title contains a zero byte, where a plain literal would end.
  // The blob must be read by its size, not up to its first zero.
  EXPECT_EQ(alarms[0].title, std::string("\xFF\0\xFE", 3));

  const auto events = database->loadJobEvents(50);
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].date, reference);
  EXPECT_EQ(events[0].detail, "\xC3(");
  // The column has TEXT affinity, so SQLite itself turned the inserted number 42 into the text
  // "42".
  EXPECT_EQ(events[0].taskID, "42");
}

TEST_F(ForeignRowsTest, InvalidUTF8InAFieldRoundTripsByteForByte) {
  CompletedJobRecord job = bareJob("\xFF\xFE");
  // Four bytes with a zero in the second place: the name survives only if it is both bound and
  // read by length. The lone \xC3 starts a UTF-8 sequence that has no end.
  job.name = std::string("a\0b\xC3", 4);
  database->replaceCompletedJobs({job});
  EXPECT_THAT(database->loadCompletedJobs(), ElementsAre(job));
}

// A table made by another version without the NOT NULL constraints.
TEST(OlderTableTest, NullTextsReadAsEmptyAndNullFlagsAsFalse) {
  TemporaryFolder folder;
  // sqlite3_open creates a missing file but not a missing folder.
  std::filesystem::create_directories(folder / "h");
  {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "h" / "tintwell.sqlite").c_str(), &handle), SQLITE_OK);
    // Inserting only the ids leaves the other columns NULL, which the current schema would refuse.
    // Only two of the five tables exist, so opening has to take these as they are and still cope
    // with the missing ones.
    ASSERT_EQ(sqlite3_exec(handle,
                           "CREATE TABLE completed_jobs (task_id TEXT PRIMARY KEY, name TEXT, "
                           "status TEXT, processing_mode TEXT, created_at REAL, finish_time REAL, "
                           "processing_time INTEGER, estimate_time INTEGER, pd_file_num INTEGER, "
                           "ink_used_ul TEXT, clean_ink_used_ul TEXT, moist_used_ul TEXT, "
                           "ink_is_estimate INTEGER);"
                           "INSERT INTO completed_jobs(task_id) VALUES ('t');"
                           "CREATE TABLE alarms (id TEXT, date REAL, code TEXT, level TEXT, "
                           "message TEXT, title TEXT);"
                           "INSERT INTO alarms(id) VALUES ('a');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  TintwellDatabase db(folder / "h");
  const auto jobs = db.loadCompletedJobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].name, "");
  EXPECT_EQ(jobs[0].status, "");
  EXPECT_EQ(jobs[0].inkUsedUl, InkAmounts{});
  EXPECT_FALSE(jobs[0].inkIsEstimate);
  const auto alarms = db.loadAlarms();
  ASSERT_EQ(alarms.size(), 1U);
  EXPECT_EQ(alarms[0].code, "");
  // A NULL date takes the same fallback as an unusable one.
  EXPECT_EQ(alarms[0].date, utc(2001, 1, 1));
}

// A ":memory:" database belongs to its own connection, so no raw connection can look inside; the
// checks go through the object's own load calls.
TEST(InMemoryDatabaseTest, WorksLikeAFileThatIsNeverWritten) {
  auto db = TintwellDatabase::openInMemory();
  EXPECT_EQ(db->path(), ":memory:");
  db->setSetting("host", "h");
  db->replaceAlarms({alarm("a", utc(2025, 1, 1))});
  EXPECT_EQ(db->stringSetting("host"), "h");
  EXPECT_EQ(db->loadAlarms().size(), 1U);
}

}  // namespace
}  // namespace tintwell::store
