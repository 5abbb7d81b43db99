// Saves write only what differs from the table's last committed content, yet must always leave
// exactly the table that deleting every row and inserting the whole list leaves. Each test
// compares with a second database that is made to rewrite whole tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/store_test_support.hpp"
#include "store/tintwell_database.hpp"
#include "support/instants.hpp"

namespace tintwell::store {
namespace {

using test_support::RawDatabase;
using test_support::TemporaryFolder;
using tintwell::test_support::utc;
using Rows = std::vector<std::vector<std::string>>;

CompletedJobRecord job(int number, double ink = 0) {
  CompletedJobRecord record;
  record.taskID = "T" + std::to_string(number);
  record.name = "Job " + std::to_string(number);
  record.status = "FINISHED";
  record.finishTime = utc(2025, 1, 1) + std::chrono::minutes(number);
  record.inkUsedUl[number % 12] = ink;
  return record;
}

CompletedJobList jobs(int from, int to) {
  CompletedJobList list;
  for (int i = from; i < to; ++i) list.push_back(job(i, i * 1.25));
  return list;
}

AlarmRecord alarm(int number) {
  AlarmRecord record;
  record.id = "A" + std::to_string(number);
  record.date = utc(2025, 2, 1) + std::chrono::seconds(number);
  record.code = std::to_string(5000 + number);
  record.level = "error";
  record.message = "m";
  return record;
}

JobEvent event(int number) {
  JobEvent record;
  record.id = UUID::random();
  // Pairs of equal dates, whose order only the row order keeps.
  record.date = utc(2025, 3, 1) + std::chrono::minutes(number / 2);
  record.title = "Job finished";
  record.detail = "E" + std::to_string(number);
  return record;
}

class DatabaseSavesTest : public ::testing::Test {
 protected:
  DatabaseSavesTest()
      : database(folder / "history"),
        reference(folder / "reference"),
        raw(folder / "history" / "tintwell.sqlite"),
        rawReference(folder / "reference" / "tintwell.sqlite") {}

  // What rewriting the whole table gives.
  template <class Save>
  void rewriteReference(Save&& save) {
    reference.forgetBaselines();
    save(reference);
  }

  void expectSameTable(const std::string& table, const std::string& order) {
    const std::string query = "SELECT * FROM " + table + " ORDER BY " + order;
    EXPECT_EQ(raw.rows(query), rawReference.rows(query)) << table;
  }

  // Every insert and delete the database makes in the jobs table, from here on.
  void countWrites() {
    raw.execute(
        "CREATE TABLE write_log (what TEXT, row TEXT);"
        "CREATE TRIGGER log_job_insert AFTER INSERT ON completed_jobs BEGIN "
        "  INSERT INTO write_log VALUES ('insert', NEW.task_id); END;"
        "CREATE TRIGGER log_job_delete AFTER DELETE ON completed_jobs BEGIN "
        "  INSERT INTO write_log VALUES ('delete', OLD.task_id); END;"
        "CREATE TRIGGER log_event_insert AFTER INSERT ON activity_events BEGIN "
        "  INSERT INTO write_log VALUES ('insert', NEW.detail); END;"
        "CREATE TRIGGER log_setting_insert AFTER INSERT ON settings BEGIN "
        "  INSERT INTO write_log VALUES ('insert', NEW.key); END;"
        "CREATE TRIGGER log_setting_update AFTER UPDATE ON settings BEGIN "
        "  INSERT INTO write_log VALUES ('update', NEW.key); END;");
  }
  Rows takeWrites() {
    Rows writes = raw.rows("SELECT what, row FROM write_log ORDER BY rowid");
    raw.execute("DELETE FROM write_log");
    return writes;
  }

  TemporaryFolder folder;
  TintwellDatabase database;
  TintwellDatabase reference;
  RawDatabase raw;
  RawDatabase rawReference;
};

// A caller that names what changed gets the same table, with only those rows written; names
// that do not add up to the list, or rows in another version's form, make it compare all.
TEST_F(DatabaseSavesTest, NamedChangesWriteOnlyThoseRowsAndTheSameTable) {
  CompletedJobList list = jobs(0, 10);
  database.replaceCompletedJobs(list);
  countWrites();
  database.replaceCompletedJobs(list);  // learns the table again after the triggers
  EXPECT_EQ(takeWrites(), Rows{});

  list.insert(list.begin(), job(10, 5));
  list[4].name = "renamed";
  database.replaceCompletedJobs(list, {{&list[0], &list[4], &list[7]}, {}});
  EXPECT_EQ(
      takeWrites(),
      (Rows{{"text:delete", "text:T3"}, {"text:insert", "text:T3"}, {"text:insert", "text:T10"}}));
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(list); });
  expectSameTable("completed_jobs", "task_id");

  // A job gone that nobody named: the counts differ, and the whole list is compared.
  list.erase(list.begin() + 2);
  list.insert(list.begin(), job(11, 6));
  database.replaceCompletedJobs(list, {{&list[0]}, {}});
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(list); });
  expectSameTable("completed_jobs", "task_id");

  // A named removal is deleted.
  const std::string gone = list.back().taskID;
  list.pop_back();
  database.replaceCompletedJobs(list, {{}, {gone}});
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(list); });
  expectSameTable("completed_jobs", "task_id");

  // A row another version wrote is rewritten by the next save, named or not.
  raw.execute(
      "INSERT INTO completed_jobs VALUES ('T50', 'n', 'FINISHED', NULL, 7.5e8, NULL, "
      "NULL, NULL, NULL, '[1.50, 2]', '[]', NULL, 1)");
  list = database.loadCompletedJobs();
  list.insert(list.begin(), job(12, 7));
  database.replaceCompletedJobs(list, {{&list[0]}, {}});
  EXPECT_EQ(raw.rows("SELECT ink_used_ul FROM completed_jobs WHERE task_id = 'T50'"),
            (Rows{{"text:[1.5,2,0,0,0,0,0,0,0,0,0,0]"}}));
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(list); });
  expectSameTable("completed_jobs", "task_id");
}

// A table in the order one-job saves leave it (oldest first) loads in the display order that
// a stable sort gives, as does one in order, or in order with a tail in neither order.
TEST_F(DatabaseSavesTest, ATableStoredOldestFirstLoadsInDisplayOrder) {
  CompletedJobList newestFirst = jobs(0, 40);
  // Two ids that compare equal once normalised, at one date: their table order is kept.
  CompletedJobRecord composed = job(100);
  composed.taskID = "caf\u00E9";
  CompletedJobRecord decomposed = composed;
  decomposed.taskID = "cafe\u0301";
  newestFirst.push_back(composed);
  newestFirst.push_back(decomposed);
  sortCompletedJobs(newestFirst);
  CompletedJobList oldestFirst(newestFirst.rbegin(), newestFirst.rend());
  CompletedJobList mixed = newestFirst;
  std::swap(mixed[30], mixed[35]);
  // Oldest first, then rows saved later that are older than some before them (an import, or
  // a job the printer reported late), and a table in no order at all.
  CompletedJobList oldestFirstThenOlder = oldestFirst;
  for (const std::size_t at : {20, 3, 33}) oldestFirstThenOlder.push_back(oldestFirst[at]);
  for (const std::size_t at : {33, 20, 3}) {
    oldestFirstThenOlder.erase(oldestFirstThenOlder.begin() + static_cast<std::ptrdiff_t>(at));
  }
  CompletedJobList shuffled = newestFirst;
  std::mt19937 random(11);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (const auto* table : {&newestFirst, &oldestFirst, &mixed, &oldestFirstThenOlder, &shuffled}) {
    database.replaceCompletedJobs({});
    database.replaceCompletedJobs(*table);
    CompletedJobList expected = *table;
    sortCompletedJobs(expected);
    EXPECT_EQ(database.loadCompletedJobs(), expected);
  }
}

TEST_F(DatabaseSavesTest, AFailedSaveIsWrittenInFullByTheNextGoodOne) {
  database.replaceCompletedJobs(jobs(0, 20));
  // Removes 0-4, changes 5-9, keeps 10-19, adds 20-24, and then fails on a repeated id.
  CompletedJobList failing = jobs(10, 25);
  for (int i = 5; i < 10; ++i) failing.push_back(job(i, 99));
  failing.push_back(job(12));
  EXPECT_THROW(database.replaceCompletedJobs(failing), DatabaseError);
  rewriteReference([](TintwellDatabase& db) { db.replaceCompletedJobs(jobs(0, 20)); });
  expectSameTable("completed_jobs", "task_id");

  failing.pop_back();
  database.replaceCompletedJobs(failing);
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(failing); });
  expectSameTable("completed_jobs", "task_id");
}

TEST_F(DatabaseSavesTest, AStatementRefusedHalfWayLeavesTheTableAndItsBaselineAsTheyWere) {
  database.replaceAlarms({alarm(1), alarm(2), alarm(3)});
  raw.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON alarms WHEN NEW.id = 'A9' BEGIN "
      "SELECT RAISE(ABORT, 'refused by test'); END;");
  try {
    database.replaceAlarms({alarm(2), alarm(4), alarm(9)});
    FAIL() << "the refused insert went through";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.kind(), DatabaseError::Kind::stepFailed);
    EXPECT_STREQ(error.what(), "refused by test");
  }
  rewriteReference([](TintwellDatabase& db) { db.replaceAlarms({alarm(1), alarm(2), alarm(3)}); });
  expectSameTable("alarms", "id");

  AlarmRecord changed = alarm(2);
  changed.title = "now titled";
  database.replaceAlarms({changed, alarm(4)});
  rewriteReference([&](TintwellDatabase& db) { db.replaceAlarms({changed, alarm(4)}); });
  expectSameTable("alarms", "id");
}

TEST_F(DatabaseSavesTest, ASaveAfterAWholeRewriteGivesWhatAWholeRewriteGives) {
  database.forgetBaselines();
  database.replaceCompletedJobs(jobs(0, 30));
  CompletedJobList next = jobs(3, 40);
  next[0].name = "renamed";
  next[1].moistUsedUl = std::vector<double>(12, 0.5);
  next[2].inkIsEstimate = true;
  database.replaceCompletedJobs(next);
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(next); });
  expectSameTable("completed_jobs", "task_id");
}

TEST_F(DatabaseSavesTest, OnlyTheRowsThatDifferAreWritten) {
  countWrites();
  database.replaceCompletedJobs(jobs(0, 5));
  EXPECT_EQ(takeWrites().size(), 5U);

  database.replaceCompletedJobs(jobs(0, 5));
  EXPECT_EQ(takeWrites(), Rows{});

  CompletedJobList next = jobs(1, 6);
  next[0].status = "FAILED";
  database.replaceCompletedJobs(next);
  Rows writes = takeWrites();
  std::sort(writes.begin(), writes.end());
  EXPECT_EQ(writes, (Rows{{"text:delete", "text:T0"},
                          {"text:delete", "text:T1"},
                          {"text:insert", "text:T1"},
                          {"text:insert", "text:T5"}}));
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(next); });
  expectSameTable("completed_jobs", "task_id");
}

TEST_F(DatabaseSavesTest, ReplacingMostOfALargeTableGivesWhatAWholeRewriteGives) {
  database.replaceCompletedJobs(jobs(0, 200));
  const CompletedJobList next = jobs(150, 260);
  database.replaceCompletedJobs(next);
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(next); });
  expectSameTable("completed_jobs", "task_id");
  // And the save after it goes against the right rows again.
  const CompletedJobList after = jobs(151, 261);
  database.replaceCompletedJobs(after);
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(after); });
  expectSameTable("completed_jobs", "task_id");
  database.replaceCompletedJobs({});
  EXPECT_TRUE(database.loadCompletedJobs().empty());
}

// A row deleted and written again is one row of the table, whatever place the baseline kept
// for the deleted one; the saves after it keep it.
TEST_F(DatabaseSavesTest, AJobDeletedAndWrittenAgainIsKeptBySavesAfterIt) {
  CompletedJobList list = jobs(0, 10);
  database.replaceCompletedJobs(list);
  const CompletedJobRecord back = list[3];
  list.erase(list.begin() + 3);
  database.replaceCompletedJobs(list);
  list.insert(list.begin(), back);
  database.replaceCompletedJobs(list);
  list.erase(list.begin() + 5);
  database.replaceCompletedJobs(list);
  list.back().name = "renamed";
  database.replaceCompletedJobs(list, {{&list.back()}, {}});
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(list); });
  expectSameTable("completed_jobs", "task_id");
}

// Random edits of a list, saved with names or without, with the baseline read back from the
// table now and then (in the table's own order): after every save the table is what a whole
// rewrite leaves, and saving the same list again writes nothing.
TEST_F(DatabaseSavesTest, RandomSavesGiveWhatAWholeRewriteGives) {
  std::mt19937 random(29);
  const auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  CompletedJobList list = jobs(0, 120);
  countWrites();
  database.replaceCompletedJobs(list);
  const std::string count = "SELECT count(*) FROM write_log";
  int fresh = 1000;
  CompletedJobList gone;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> touched;
    std::vector<std::string> removed;
    switch (below(9)) {
      case 0:  // new jobs at the front, as finished jobs come, or many once the list is short
        for (std::size_t n = list.size() < 80 ? 40 : below(4) + 1; n > 0; --n) {
          list.insert(list.begin(), job(fresh, fresh * 0.5));
          touched.push_back(list.front().taskID);
          ++fresh;
        }
        break;
      case 1:  // a new job anywhere
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(below(list.size() + 1)),
                    job(fresh, 1));
        touched.push_back(job(fresh++).taskID);
        break;
      case 2:  // some jobs changed
        for (std::size_t n = below(6) + 1; n > 0 && !list.empty(); --n) {
          CompletedJobRecord& changed = list[below(list.size())];
          changed.name += "+";
          touched.push_back(changed.taskID);
        }
        break;
      case 3:  // some jobs gone
        for (std::size_t n = below(8) + 1; n > 0 && !list.empty(); --n) {
          const auto at = list.begin() + static_cast<std::ptrdiff_t>(below(list.size()));
          removed.push_back(at->taskID);
          gone.push_back(*at);
          list.erase(at);
        }
        break;
      case 4:  // the list turned round
        std::reverse(list.begin(), list.end());
        break;
      case 5:  // a stretch in another order
        if (list.size() > 20) {
          const std::size_t from = below(list.size() - 20);
          std::shuffle(list.begin() + static_cast<std::ptrdiff_t>(from),
                       list.begin() + static_cast<std::ptrdiff_t>(from + 20), random);
        }
        break;
      case 6:  // the baseline read again, in the table's order
        list = database.loadCompletedJobs();
        break;
      case 7:  // a job gone before comes back, as it was or changed
        if (!gone.empty()) {
          // Often the latest, whose place in the baseline may not be dropped yet.
          const std::size_t which = below(2) == 0 ? gone.size() - 1 : below(gone.size());
          CompletedJobRecord back = gone[which];
          gone.erase(gone.begin() + static_cast<std::ptrdiff_t>(which));
          if (std::find_if(list.begin(), list.end(), [&](const CompletedJobRecord& record) {
                return record.taskID == back.taskID;
              }) != list.end()) {
            break;
          }
          if (below(2) == 0) back.status = "FAILED";
          touched.push_back(back.taskID);
          list.insert(list.begin() + static_cast<std::ptrdiff_t>(below(list.size() + 1)), back);
        }
        break;
      default:  // most of the history replaced, or the list cleared and refilled
        if (below(4) == 0) {
          for (const CompletedJobRecord& record : list) removed.push_back(record.taskID);
          list = jobs(fresh, fresh + 120);
          for (const CompletedJobRecord& record : list) touched.push_back(record.taskID);
          fresh += 120;
        } else {
          const auto half = list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2);
          for (auto at = list.begin(); at != half; ++at) removed.push_back(at->taskID);
          list.erase(list.begin(), half);
        }
        break;
    }
    // Named saves name exactly what changed, as the callers do.
    if (below(2) == 0) {
      ListChanges<CompletedJobRecord> changes;
      changes.removed = removed;
      for (const CompletedJobRecord& record : list) {
        if (std::find(touched.begin(), touched.end(), record.taskID) != touched.end()) {
          changes.written.push_back(&record);
        }
      }
      database.replaceCompletedJobs(list, changes);
    } else {
      database.replaceCompletedJobs(list);
    }
    SCOPED_TRACE(round);
    rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(list); });
    expectSameTable("completed_jobs", "task_id");
    // Counted, not cleared: a write of another connection would make the database read its
    // baseline again.
    const Rows writes = raw.rows(count);
    database.replaceCompletedJobs(list);
    ASSERT_EQ(raw.rows(count), writes);
  }
}

TEST_F(DatabaseSavesTest, EventsAreRewrittenOnlyWhenTheyDifferAndKeepTheirOrder) {
  countWrites();
  std::vector<JobEvent> events;
  for (int i = 0; i < 6; ++i) events.push_back(event(i));
  database.replaceEvents(events, 50);
  EXPECT_EQ(takeWrites().size(), 6U);
  database.replaceEvents(events, 50);
  EXPECT_EQ(takeWrites(), Rows{});

  events.insert(events.begin(), event(7));
  database.replaceEvents(events, 5);
  EXPECT_EQ(takeWrites().size(), 5U);
  rewriteReference([&](TintwellDatabase& db) { db.replaceEvents(events, 5); });
  expectSameTable("activity_events", "rowid");
  EXPECT_EQ(database.loadJobEvents(50), reference.loadJobEvents(50));
}

TEST_F(DatabaseSavesTest, RowsThatAnotherVersionWroteAreRewrittenInThisVersionsForm) {
  raw.execute(
      "INSERT INTO completed_jobs VALUES ('T1', 'n', 'FINISHED', NULL, 7.5e8, NULL, "
      "NULL, NULL, NULL, '[1.50, 2]', '[]', NULL, 1)");
  raw.execute("INSERT INTO alarms VALUES ('A1', 1e8, '5027', 'w', 'm', 't')");
  const auto loaded = database.loadCompletedJobs();
  database.replaceCompletedJobs(loaded);
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(loaded); });
  expectSameTable("completed_jobs", "task_id");
  EXPECT_EQ(raw.rows("SELECT ink_used_ul, clean_ink_used_ul FROM completed_jobs"),
            (Rows{{"text:[1.5,2,0,0,0,0,0,0,0,0,0,0]", "text:[0,0,0,0,0,0,0,0,0,0,0,0]"}}));

  // A row already in this version's form stays as it is.
  countWrites();
  database.replaceAlarms(database.loadAlarms());
  EXPECT_EQ(takeWrites(), Rows{});
}

TEST_F(DatabaseSavesTest, WritesOfAnotherConnectionAreNotOverlooked) {
  database.replaceCompletedJobs(jobs(0, 10));
  database.setSetting("unit", "celsius");
  {
    TintwellDatabase other(folder / "history");
    other.replaceCompletedJobs(jobs(5, 15));
    other.setSetting("unit", "fahrenheit");
  }
  const CompletedJobList next = jobs(0, 11);
  database.replaceCompletedJobs(next);
  rewriteReference([&](TintwellDatabase& db) { db.replaceCompletedJobs(next); });
  expectSameTable("completed_jobs", "task_id");

  database.setSetting("unit", "celsius");
  EXPECT_EQ(database.stringSetting("unit"), "celsius");
}

TEST_F(DatabaseSavesTest, ASettingIsWrittenOnlyWhenItChanges) {
  countWrites();
  database.setSetting("samples", "[1]");
  database.setSetting("samples", "[1]");
  database.setSetting("samples", "[2]");
  EXPECT_EQ(takeWrites(), (Rows{{"text:insert", "text:samples"}, {"text:update", "text:samples"}}));
  // An external change makes the same value a change again.
  raw.execute("UPDATE settings SET value = 'x' WHERE key = 'samples'");
  takeWrites();
  database.setSetting("samples", "[2]");
  EXPECT_EQ(database.stringSetting("samples"), "[2]");
}

TEST_F(DatabaseSavesTest, ATransactionLandsWholeOrNotAtAll) {
  database.replaceAlarms({alarm(1)});
  database.setSetting("k", "before");
  // The body swallows the failure; the transaction must still roll back.
  EXPECT_THROW(database.write([&](TintwellDatabase::Transaction& transaction) {
    transaction.setSetting("k", "after");
    transaction.replaceCompletedJobs(jobs(0, 3));
    try {
      transaction.replaceAlarms({alarm(2), alarm(2)});
    } catch (const DatabaseError&) {
    }
  }),
               DatabaseError);
  EXPECT_EQ(database.stringSetting("k"), "before");
  EXPECT_TRUE(database.loadCompletedJobs().empty());
  EXPECT_EQ(database.loadAlarms(), std::vector<AlarmRecord>{alarm(1)});

  database.write([&](TintwellDatabase::Transaction& transaction) {
    transaction.setSetting("k", "after");
    transaction.replaceCompletedJobs(jobs(0, 3));
    // A second save of one table in one transaction.
    transaction.replaceCompletedJobs(jobs(1, 4));
  });
  EXPECT_EQ(database.stringSetting("k"), "after");
  database.replaceCompletedJobs(jobs(2, 5));
  rewriteReference([](TintwellDatabase& db) { db.replaceCompletedJobs(jobs(2, 5)); });
  expectSameTable("completed_jobs", "task_id");
}

}  // namespace
}  // namespace tintwell::store
