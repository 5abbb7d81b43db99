// The worker that parses Studio logs away from the main thread.

#include "model/thread_parse_worker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tintwell::model {
namespace {

// The jobs take the locals by reference and n by value, since the loop has moved on by the time a
// job runs. One thread taking jobs in turn gives 1, 2, 3; the ids show that none ran on the test's
// own thread.
TEST(ThreadParseWorker, RunsJobsOneAfterTheOtherOffTheCallingThread) {
  ThreadParseWorker worker;
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::promise<void> done;
  for (int n = 1; n <= 3; ++n) {
    worker.run([&, n] {
      std::lock_guard lock(mutex);
      order.push_back(n);
      threads.push_back(std::this_thread::get_id());
      if (n == 3) done.set_value();
    });
  }
  done.get_future().wait();
  // Job 3 sets the promise while it still holds the mutex, so this lock is granted once that job
  // has let go and the vectors are complete.
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  for (const auto& id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(ThreadParseWorker, AJobThatThrowsLeavesTheWorkerRunning) {
  ThreadParseWorker worker;
  std::promise<void> done;
  worker.run([] { throw std::runtime_error("bad log"); });
  // An exception that left the thread function would end the process, so this second job can
  // signal only if the worker caught the first one's.
  worker.run([&] { done.set_value(); });
  done.get_future().wait();
  SUCCEED();
}

TEST(ThreadParseWorker, StoppingDropsTheWaitingJobsAndFinishesTheRunningOne) {
  auto worker = std::make_unique<ThreadParseWorker>();
  std::promise<void> started;
  std::promise<void> go;
  std::shared_future<void> goSignal = go.get_future().share();
  bool firstFinished = false;
  int laterJobsRun = 0;
  worker->run([&, goSignal] {
    started.set_value();
    goSignal.wait();
    firstFinished = true;
  });
  worker->run([&] { ++laterJobsRun; });
  // Once the first job has begun, exactly one job is waiting, which makes the count from stop
  // definite.
  started.get_future().wait();

  EXPECT_EQ(worker->stop(), 1U);
  worker->run([&] { ++laterJobsRun; });  // taken no more
  // Released only after stop, so the waiting job had no chance to start before it was dropped.
  go.set_value();
  // Joins the thread: what it wrote is visible from here on.
  ASSERT_TRUE(worker->finish(std::chrono::hours(1)));
  EXPECT_TRUE(firstFinished);
  EXPECT_EQ(laterJobsRun, 0);
}

TEST(ThreadParseWorker, AJobThatDoesNotEndIsLeftBehindWithWhatItUses) {
  auto worker = std::make_unique<ThreadParseWorker>();
  std::promise<void> started;
  std::promise<void> go;
  std::promise<void> ended;
  std::shared_future<void> goSignal = go.get_future().share();
  worker->run([&started, &ended, goSignal] {
    started.set_value();
    goSignal.wait();
    ended.set_value();
  });
  started.get_future().wait();
  // It cannot end before `go`: the wait runs out, and the thread is left to it.
  EXPECT_FALSE(worker->finish(std::chrono::milliseconds(20)));
  // The job is still blocked here, so destroying the worker must not wait for it: go is set on the
  // next line, and a join would hang.
  worker.reset();
  go.set_value();
  // The job refers to promises on this stack, so the test waits until it has used the last of
  // them.
  ended.get_future().wait();
  SUCCEED();
}

TEST(ThreadParseWorker, FinishingAnIdleWorkerJoinsIt) {
  ThreadParseWorker worker;
  EXPECT_TRUE(worker.finish(std::chrono::hours(1)));
  // A second finish on a thread already joined reports success again.
  EXPECT_TRUE(worker.finish(std::chrono::hours(1)));
}

}  // namespace
}  // namespace tintwell::model
