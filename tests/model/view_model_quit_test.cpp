// Quitting while a Studio log parse runs on the real worker thread: the parse is asked to
// stop, and one that does not stop is left behind without anything it uses going away under
// it, and without reaching the main queue after the model is gone.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stop_token>

#include "model/thread_parse_worker.hpp"
#include "model_harness.hpp"

namespace tintwell::model {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ModelHarness;

// Signals once the last copy of the importer, the parse job's among them, is gone.
class LastCopy {
 public:
  explicit LastCopy(std::promise<void>& gone) : gone_(gone) {}
  LastCopy(const LastCopy&) = delete;
  LastCopy& operator=(const LastCopy&) = delete;
  ~LastCopy() { gone_.set_value(); }

 private:
  std::promise<void>& gone_;
};

class QuitDuringAParse : public testing::Test {
 protected:
  // Builds the model on the real worker with `importer` and starts a sync of one log; returns
  // once the importer runs.
  void startParse(StudioLogImporter importer) {
    const fs::path log = h.store->studioLogsDirectory() / "log1" / "main.log";
    fs::create_directories(log.parent_path());
    test_support::writeFile(log, "log 1\n");
    model = std::make_unique<TintwellViewModel>(
        *h.store, h.notifications,
        ModelEnvironment{h.queue, h.clock, h.sessions, *worker, std::move(importer)});
    model->startStudioSync(true, true, 0us);
    h.queue.runUntilIdle();
    started.get_future().wait();
  }

  ModelHarness h;
  std::unique_ptr<ThreadParseWorker> worker = std::make_unique<ThreadParseWorker>();
  std::unique_ptr<TintwellViewModel> model;
  std::promise<void> started;
};

TEST_F(QuitDuringAParse, TheParseIsAskedToStopAndItsResultIsDropped) {
  bool sawStop = false;
  startParse([&](const std::vector<fs::path>&, std::stop_token stop) {
    started.set_value();
    std::promise<void> stopped;
    std::stop_callback onStop(stop, [&] { stopped.set_value(); });
    stopped.get_future().wait();
    sawStop = true;
    return OmniLogImportResult{};
  });

  model.reset();
  ASSERT_TRUE(worker->finish(std::chrono::hours(1)));
  EXPECT_TRUE(sawStop);
  EXPECT_EQ(h.queue.runUntilIdle(), 0);
}

TEST_F(QuitDuringAParse, AParseThatDoesNotStopIsLeftBehindAndOwnsWhatItUses) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> gone;
  {
    auto last = std::make_shared<LastCopy>(gone);
    startParse([this, last, released](const std::vector<fs::path>&, std::stop_token) {
      started.set_value();
      released.wait();
      return OmniLogImportResult{};
    });
  }

  // The quit: the model goes, the wait for the parse runs out, the store closes (the folder's
  // lock goes with it) while the parse still runs.
  model.reset();
  EXPECT_FALSE(worker->finish(20ms));
  worker.reset();
  h.store.reset();
  EXPECT_EQ(store::InstanceLock::take(h.folder.path() / ".local" / "share" / "Tintwell").outcome(),
            store::InstanceLock::Outcome::held);

  release.set_value();
  gone.get_future().wait();
  EXPECT_EQ(h.queue.runUntilIdle(), 0);
}

}  // namespace
}  // namespace tintwell::model
