// Two connections to one history folder: a writer that finds the file locked waits for the
// other transaction instead of losing its write.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "store/store_test_support.hpp"
#include "store/tintwell_database.hpp"
#include "support/instants.hpp"

namespace tintwell::store {
namespace {

using test_support::TemporaryFolder;
using tintwell::test_support::utc;

AlarmRecord alarm(std::string id) {
  AlarmRecord record;
  record.id = std::move(id);
  record.date = utc(2025, 6, 1);
  record.code = "5027";
  return record;
}

// A one-shot signal between two threads.
class Latch {
 public:
  void open() {
    std::lock_guard guard(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

TEST(DatabaseConcurrencyTest, ASecondConnectionWaitsForTheFirstsTransaction) {
  TemporaryFolder folder;
  TintwellDatabase first(folder / "history");
  TintwellDatabase second(folder / "history");
  Latch holding;
  Latch secondIsWriting;

  std::thread holder([&] {
    first.write([&](TintwellDatabase::Transaction& transaction) {
      transaction.setSetting("first", "1");
      transaction.replaceAlarms({alarm("held")});
      holding.open();
      secondIsWriting.wait();
      // Long enough for the other writer to find the lock taken; it waits up to 5 s.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
  });

  holding.wait();
  secondIsWriting.open();
  EXPECT_NO_THROW(second.setSetting("second", "2"));
  CompletedJobRecord job;
  job.taskID = "T";
  EXPECT_NO_THROW(second.replaceCompletedJobs({job}));
  holder.join();

  TintwellDatabase reader(folder / "history");
  EXPECT_EQ(reader.stringSetting("first"), "1");
  EXPECT_EQ(reader.stringSetting("second"), "2");
  EXPECT_EQ(reader.loadAlarms().size(), 1U);
  EXPECT_EQ(reader.loadCompletedJobs().size(), 1U);
}

TEST(DatabaseConcurrencyTest, CallsFromSeveralThreadsOnOneDatabaseDoNotInterleave) {
  TemporaryFolder folder;
  TintwellDatabase database(folder / "history");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&database, t] {
      for (int i = 0; i < 20; ++i) {
        std::vector<AlarmRecord> alarms;
        for (int j = 0; j <= i % 5; ++j)
          alarms.push_back(alarm(std::to_string(t) + "-" + std::to_string(j)));
        database.replaceAlarms(alarms);
        database.setSetting("thread" + std::to_string(t), std::to_string(i));
        (void)database.loadAlarms();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(database.stringSetting("thread" + std::to_string(t)), "19");
  }
  // Each thread's last save held five alarms; whichever came last is the table.
  EXPECT_EQ(database.loadAlarms().size(), 5U);
}

}  // namespace
}  // namespace tintwell::store
