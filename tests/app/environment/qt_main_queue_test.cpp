/*
 * Tests the main queue with a real Qt event loop: tasks posted from this or another thread may run
 * only while runUntil() processes events. The tasks append to local vectors, and the order found
 * there is what the tests compare. As those vectors are touched by queued tasks on the main
 * thread, they need no lock.
 */
#include "app/platform/qt_main_queue.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "model/thread_parse_worker.hpp"

namespace tintwell::platform {
namespace {

using namespace std::chrono_literals;

class QtMainQueueTest : public ::testing::Test {
 protected:
  // QCoreApplication keeps references to argc and argv, so they are static like the application
  // itself. The thread that creates it becomes Qt's main thread, which must be the one running the
  // tests.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_main_queue_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }

  // Runs the event loop until `done` holds, for at most a generous limit.
  static bool runUntil(const std::function<bool()>& done) {
    QDeadlineTimer limit(20s);
    while (!done() && !limit.hasExpired()) {
      // Returns as soon as nothing is pending, or after about 50 ms of work, so `done` is asked
      // again often.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Asked once more, so a condition met in the last round counts even if the limit has passed.
    return done();
  }
};

TEST_F(QtMainQueueTest, TasksFromOtherThreadsRunOnTheMainThreadInPostingOrder) {
  QtMainQueue queue;
  std::vector<int> ran;
  std::vector<bool> onMainThread;
  const QThread* mainThread = QThread::currentThread();
  std::thread other([&] {
    for (int i = 0; i < 100; ++i) {
      queue.post([&, i] {
        ran.push_back(i);
        onMainThread.push_back(QThread::currentThread() == mainThread);
      });
    }
  });
  // After the join all 100 tasks are posted, so the check for an empty list does not race with the
  // posting.
  other.join();
  // Nothing runs before the event loop does.
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(runUntil([&] { return ran.size() == 100; }));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(onMainThread[static_cast<std::size_t>(i)]);
  }
}

TEST_F(QtMainQueueTest, DelayedTasksRunInDueOrderAndACancelledOneNever) {
  QtMainQueue queue;
  std::vector<std::string> ran;
  // Posted in the order 40 ms, 1.5 ms, 5 ms, so running in posting order would put "late" first
  // and fail.
  queue.postAfter(std::chrono::milliseconds(40), [&] { ran.push_back("late"); });
  model::ScheduledTask cancelled =
      queue.postAfter(std::chrono::microseconds(1500), [&] { ran.push_back("cancelled"); });
  queue.postAfter(std::chrono::milliseconds(5), [&] { ran.push_back("early"); });
  EXPECT_TRUE(cancelled.isValid());
  cancelled.cancel();
  EXPECT_TRUE(cancelled.isCancelled());
  // The cancelled task was due before both others: once the last has run, it would have too.
  ASSERT_TRUE(runUntil([&] { return ran.size() >= 2; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "late"}));
}

TEST_F(QtMainQueueTest, ANegativeDelayRunsSoonAndTasksOfAGoneQueueNever) {
  std::vector<std::string> ran;
  {
    // The queue is destroyed with both tasks still pending and no event processed in between.
    // `ran` outlives it, so a task that ran after all would show up in the list.
    QtMainQueue gone;
    gone.post([&] { ran.push_back("posted to a gone queue"); });
    gone.postAfter(0us, [&] { ran.push_back("delayed on a gone queue"); });
  }
  QtMainQueue queue;
  // A delay below zero counts as already due, and the task still waits for the event loop.
  queue.postAfter(-5s, [&] { ran.push_back("negative"); });
  ASSERT_TRUE(runUntil([&] { return !ran.empty(); }));
  // The gone queue's tasks were posted first and were due first.
  queue.post([&] { ran.push_back("after"); });
  ASSERT_TRUE(runUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"negative", "after"}));
}

TEST_F(QtMainQueueTest, ParseJobsRunOffTheMainThreadAndReportThroughTheQueue) {
  QtMainQueue queue;
  // Atomic because the worker's thread writes it and the main thread reads it.
  std::atomic<bool> offMain{false};
  std::vector<int> results;
  const std::thread::id mainThread = std::this_thread::get_id();
  // Declared last and so destroyed first, before the queue and the results its jobs refer to.
  model::ThreadParseWorker worker;
  for (int i = 0; i < 3; ++i) {
    worker.run([&, i] {
      if (std::this_thread::get_id() != mainThread) offMain = true;
      queue.post([&, i] { results.push_back(i); });
    });
  }
  ASSERT_TRUE(runUntil([&] { return results.size() == 3; }));
  EXPECT_TRUE(offMain);
  // One worker thread: the jobs ran, and reported, in the order given.
  EXPECT_EQ(results, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace tintwell::platform
