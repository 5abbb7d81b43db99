// The database's record of writes that failed and have not gone through since, which the
// window's "not being saved" line follows: kept per table and per setting, mended only by a
// write of the same thing, and told to its listener only when it changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system_log.hpp"
#include "store/database_error.hpp"
#include "store/store_test_support.hpp"
#include "store/tintwell_database.hpp"

namespace tintwell::store {
namespace {

using test_support::RawDatabase;
using test_support::TemporaryFolder;
using ::testing::ElementsAre;
using Failed = TintwellDatabase::FailedWrite;

AlarmRecord alarm(const std::string& id) {
  AlarmRecord record;
  record.id = id;
  record.code = "5001";
  record.level = "error";
  record.message = "m";
  return record;
}

class FailedWritesTest : public ::testing::Test {
 protected:
  FailedWritesTest() : database(folder / "history"), raw(database.path()) {
    database.setFailedWritesListener([this] { ++told; });
  }
  void refuse(const std::string& name, const std::string& table, const std::string& when) {
    raw.execute("CREATE TRIGGER " + name + " BEFORE INSERT ON " + table + " WHEN " + when +
                " BEGIN SELECT RAISE(ABORT, '" + name + "'); END");
  }

  TemporaryFolder folder;
  TintwellDatabase database;
  RawDatabase raw;
  int told = 0;
};

TEST_F(FailedWritesTest, EachTargetStaysFailedUntilItIsWrittenAgain) {
  refuse("no_alarms", "alarms", "1");
  refuse("no_unit", "settings", "NEW.key = 'unit'");
  EXPECT_THROW(database.replaceAlarms({alarm("A1")}), DatabaseError);
  EXPECT_THROW(database.setSetting("unit", "fahrenheit"), DatabaseError);
  EXPECT_THAT(database.failedWrites(),
              ElementsAre(Failed{"alarms", "no_alarms"}, Failed{"unit", "no_unit"}));
  EXPECT_EQ(told, 2);

  // Other writes going through mend nothing; the same failure again is no news.
  database.setSetting("host", "10.0.0.1");
  EXPECT_THROW(database.replaceAlarms({alarm("A2")}), DatabaseError);
  EXPECT_EQ(database.failedWrites().size(), 2U);
  EXPECT_EQ(told, 2);

  raw.execute("DROP TRIGGER no_alarms");
  database.replaceAlarms({alarm("A2")});
  EXPECT_THAT(database.failedWrites(), ElementsAre(Failed{"unit", "no_unit"}));
  EXPECT_EQ(told, 3);
  // Another value of the key mends it too: the row holds what was last asked for.
  raw.execute("DROP TRIGGER no_unit");
  database.setSetting("unit", "celsius");
  database.setSetting("unit", "celsius");
  EXPECT_TRUE(database.failedWrites().empty());
  EXPECT_EQ(told, 4);
}

TEST_F(FailedWritesTest, AFailedTransactionCountsForEverythingItWroteAndTheLogHasItOnce) {
  refuse("no_changes", "cartridge_changes", "1");
  std::vector<std::string> log;
  setLogSink([&](LogLevel level, std::string_view, std::string_view line) {
    if (level == LogLevel::error) log.emplace_back(line);
  });
  CartridgeChangeRecord change;
  change.id = "C1";
  for (int i = 0; i < 3; ++i) {
    EXPECT_THROW(database.write([&](TintwellDatabase::Transaction& transaction) {
      transaction.setSetting("host", "10.0.0.2");
      transaction.replaceAlarms({alarm("A1")});
      transaction.replaceCartridgeChanges({change});
      transaction.replaceCompletedJobs({});
    }),
                 DatabaseError);
  }
  setLogSink({});
  // What it wrote before the failure was rolled back with it; what came after never ran.
  EXPECT_THAT(database.failedWrites(),
              ElementsAre(Failed{"host", "no_changes"}, Failed{"alarms", "no_changes"},
                          Failed{"cartridge_changes", "no_changes"}));
  EXPECT_EQ(database.stringSetting("host"), std::nullopt);
  EXPECT_EQ(told, 1);
  EXPECT_THAT(log,
              ElementsAre("Could not write host: no_changes", "Could not write alarms: no_changes",
                          "Could not write cartridge_changes: no_changes"));

  // A failure of another kind on the same table is news again.
  raw.execute("DROP TRIGGER no_changes");
  refuse("still_no_changes", "cartridge_changes", "1");
  EXPECT_THROW(database.replaceCartridgeChanges({change}), DatabaseError);
  EXPECT_EQ(database.failedWrites()[2], (Failed{"cartridge_changes", "still_no_changes"}));
  EXPECT_EQ(told, 2);
}

TEST_F(FailedWritesTest, TheListenerMayReadTheDatabase) {
  refuse("no_alarms", "alarms", "1");
  std::vector<std::size_t> seen;
  database.setFailedWritesListener([&] { seen.push_back(database.failedWrites().size()); });
  EXPECT_THROW(database.replaceAlarms({alarm("A1")}), DatabaseError);
  raw.execute("DROP TRIGGER no_alarms");
  database.replaceAlarms({alarm("A1")});
  EXPECT_THAT(seen, ElementsAre(1U, 0U));
}

}  // namespace
}  // namespace tintwell::store
