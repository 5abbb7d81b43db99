// The end of a run with a Studio log parse that will not stop: the process ends without it,
// having closed the store and given up the history folder.

#include "app/platform/end_of_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "store/instance_lock.hpp"
#include "store/memory_secret_store.hpp"
#include "store/store_test_support.hpp"
#include "support/temporary_folder.hpp"

namespace tintwell::platform {
namespace {

TEST(EndOfRun, AParseThatDoesNotStopIsLeftAndTheFolderIsFreeOnceTheProcessEnds) {
  // Forked without threads: the child makes its worker thread itself, on the same folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  test_support::TemporaryFolder folder;
  const auto locations = store::StorageLocations::below(folder.path());
  EXPECT_EXIT(
      {
        store::test_support::MemoryUserDefaults defaults;
        store::MemorySecretStore secrets;
        auto settings = std::make_unique<store::SettingsStore>(defaults, secrets, locations);
        model::ThreadParseWorker worker;
        std::promise<void> started;
        worker.run([&started] {
          started.set_value();
          // A parse that never ends, whatever it is asked.
          std::promise<void>().get_future().wait();
        });
        started.get_future().wait();
        endRun(worker, settings, 7);
        std::_Exit(99);  // not reached
      },
      testing::ExitedWithCode(7), "");
  EXPECT_TRUE(store::InstanceLock::take(locations.historyDirectory()).held());
}

TEST(EndOfRun, AnIdleWorkerEndsTheRunNormally) {
  test_support::TemporaryFolder folder;
  store::test_support::MemoryUserDefaults defaults;
  store::MemorySecretStore secrets;
  auto settings = std::make_unique<store::SettingsStore>(
      defaults, secrets, store::StorageLocations::below(folder.path()));
  model::ThreadParseWorker worker;
  EXPECT_EQ(endRun(worker, settings, 3), 3);
  EXPECT_NE(settings, nullptr);
}

}  // namespace
}  // namespace tintwell::platform
