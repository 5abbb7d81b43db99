// The model on the real session, end to end against the fake printer over TLS: pairing by the
// printer's button, a job played to its end, and a second run on the same folder that starts
// with that job and logs in with the stored credentials.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fake_printer/fake_o1_printer.hpp"
#include "fake_printer/fake_pushes.hpp"
#include "fake_printer/printer_paths.hpp"
#include "model/notification_service.hpp"
#include "model/o1_session_port.hpp"
#include "model/tintwell_view_model.hpp"
#include "model_doubles.hpp"
#include "store/settings_store.hpp"

namespace tintwell::model {
namespace {

using namespace std::chrono_literals;
using fake::FakeO1Printer;
using fake::FakePrinter;
using test_support::InlineParseWorker;
using test_support::MemoryUserDefaults;
using test_support::RecordingNotificationBackend;
using test_support::ScriptedSecretStore;
using test_support::TemporaryFolder;
namespace push = fake::push;
namespace paths = fake::paths;

// The main thread of these tests: the session's threads post here, and the test runs what
// they posted until what it waits for holds. Delayed work (the Studio sync) is never run.
class ThreadedMainQueue : public MainQueue {
 public:
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
  }
  ScheduledTask postAfter(Microseconds, std::function<void()>) override {
    return ScheduledTask(std::make_shared<std::atomic<bool>>(true));
  }

  // False when `done` does not hold within the (generous) limit.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done()) return true;
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return done();
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
};

// The link's schedule at a fiftieth of its pace; waits that only bound a healthy exchange
// stay long, so that a loaded machine does not fail them.
O1SessionOptions fastOptions() {
  O1SessionOptions options;
  options.timing = LinkTiming{}.scaled(0.02);
  options.timing.connectDeadline = 10s;
  options.timing.requestTimeout = 5s;
  options.timing.pairingStateTimeout = 5s;
  options.timing.pairingWindow = 30s;
  return options;
}

// One run of the application on the folder: store, notifications and model.
struct AppRun {
  AppRun(TemporaryFolder& folder, MemoryUserDefaults& defaults, ScriptedSecretStore& secrets,
         ThreadedMainQueue& queue, PrinterSessionFactory& sessions)
      : store(defaults, secrets, store::StorageLocations::below(folder.path())),
        notifications(backend),
        model(store, notifications, ModelEnvironment{queue, clock, sessions, worker}) {}

  // Declared before the model, which posts into the backend until it is gone.
  RecordingNotificationBackend backend;
  SystemClock clock;
  InlineParseWorker worker;
  store::SettingsStore store;
  NotificationService notifications;
  TintwellViewModel model;

  bool hasFinishedJob(const std::string& taskID) const {
    const auto& jobs = model.completedJobs();
    return std::any_of(jobs.begin(), jobs.end(), [&](const CompletedJobRecord& j) {
      return j.taskID == taskID && j.status == "FINISHED";
    });
  }
};

std::size_t countRequests(const FakeO1Printer& printer, std::string_view url) {
  const auto urls = printer.urls();
  return static_cast<std::size_t>(std::count(urls.begin(), urls.end(), url));
}

TEST(ModelOnTheLiveLink, PairsFollowsAJobAndTheNextRunLogsInWithTheStoredToken) {
  FakeO1Printer printer;
  // No tasks of its own in the printer's list, so that the job played below is the history.
  printer.setData(std::string(paths::taskList), {{"print_tasks", nlohmann::json::array()},
                                                 {"history_tasks", nlohmann::json::array()}});
  TemporaryFolder folder;
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
  ThreadedMainQueue queue;
  O1SessionFactory sessions(fastOptions());

  std::string token;
  {
    AppRun first(folder, defaults, secrets, queue, sessions);
    first.backend.status = NotificationAuthorization::authorized;
    // The setup sheet's Connect, before anything started: it starts the session there.
    first.model.connectTo(printer.address());
    ASSERT_TRUE(queue.runUntil([&] { return first.model.snapshot().link == LinkPhase::pairing; }));
    EXPECT_TRUE(first.model.needsSetup());
    printer.pressButton();
    ASSERT_TRUE(queue.runUntil([&] {
      const auto held = secrets.held();
      return first.model.snapshot().reachable && held && !held->pairingToken.empty() &&
             !held->certificatePin.empty();
    }));
    token = printer.issuedPairingToken();
    EXPECT_EQ(secrets.held()->pairingToken, token);
    EXPECT_EQ(secrets.held()->certificatePin, FakePrinter::primaryKeyHash());
    EXPECT_TRUE(first.model.hasPairingToken());
    EXPECT_FALSE(first.model.needsSetup());

    for (const auto& message : push::printJob("T5", "Mug", 2, 30)) printer.send(message);
    ASSERT_TRUE(queue.runUntil([&] { return first.hasFinishedJob("T5"); }));
    const auto stored = first.store.database().loadCompletedJobs();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].taskID, "T5");
    EXPECT_EQ(stored[0].name, "Mug");
    std::vector<std::string> titles;
    for (const auto& event : first.model.events()) titles.push_back(event.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Job finished", "Job started"}));
    std::vector<std::string> posted;
    for (const auto& post : first.backend.posts) posted.push_back(post.title);
    EXPECT_EQ(posted, (std::vector<std::string>{"Job started", "Job finished"}));
  }  // the session stops with its model; what it posted last finds nothing

  const std::size_t pairingRequests = countRequests(printer, paths::authStatus);
  const std::size_t logins = countRequests(printer, paths::login);
  AppRun second(folder, defaults, secrets, queue, sessions);
  ASSERT_TRUE(second.hasFinishedJob("T5"));
  second.model.start();
  EXPECT_TRUE(second.model.hasPairingToken());
  ASSERT_TRUE(queue.runUntil([&] { return second.model.snapshot().reachable; }));
  EXPECT_EQ(countRequests(printer, paths::authStatus), pairingRequests);
  const auto requests = printer.requests();
  std::vector<std::string> tokensSent;
  std::size_t seenLogins = 0;
  for (const auto& request : requests) {
    if (request.url != paths::login) continue;
    if (++seenLogins <= logins) continue;
    tokensSent.push_back(request.data.value("token", std::string("(none)")));
  }
  EXPECT_EQ(tokensSent, std::vector<std::string>{token});
  EXPECT_EQ(printer.issuedPairingToken(), token);
  EXPECT_EQ(printer.problems(), std::vector<std::string>{});
}

std::string knownSerial(const TintwellViewModel& model, const std::string& key) {
  const auto& known = model.state().knownCartridgeSerials.get();
  const auto found = known.find(key);
  return found == known.end() ? std::string() : found->second.serial;
}

// The second printer carries other cartridges: after the address change its first snapshot
// is a fresh baseline, not a change against the first printer's. (Events of the old link that
// arrive late are proven dropped with the scripted session, where their order is chosen.)
TEST(ModelOnTheLiveLink, AnotherPrinterAtANewAddressRecordsNoCartridgeChange) {
  FakeO1Printer first;
  FakeO1Printer second;
  nlohmann::json tanks = FakeO1Printer::defaultData(paths::inkTank);
  for (auto& cartridge : tanks["inkRoad1"]) {
    if (cartridge.contains("serial")) {
      cartridge["serial"] = "O2" + cartridge["serial"].get<std::string>().substr(2);
    }
  }
  second.setData(std::string(paths::inkTank), tanks);
  for (FakeO1Printer* printer : {&first, &second}) {
    printer->setAutoPress(0ms);
    printer->setData(std::string(paths::taskList), {{"print_tasks", nlohmann::json::array()},
                                                    {"history_tasks", nlohmann::json::array()}});
  }
  TemporaryFolder folder;
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
  ThreadedMainQueue queue;
  O1SessionFactory sessions(fastOptions());
  AppRun run(folder, defaults, secrets, queue, sessions);
  run.backend.status = NotificationAuthorization::authorized;

  run.model.connectTo(first.address());
  ASSERT_TRUE(queue.runUntil([&] { return knownSerial(run.model, "UC") == "O1INK1UC0001"; }));
  run.model.connectTo(second.address());
  ASSERT_TRUE(queue.runUntil([&] {
    return run.model.snapshot().reachable && knownSerial(run.model, "UC") == "O2INK1UC0001";
  }));
  EXPECT_TRUE(run.model.cartridgeChanges().empty());
  EXPECT_TRUE(run.store.loadCartridgeChanges().empty());
  EXPECT_TRUE(run.backend.posts.empty());
  EXPECT_EQ(run.store.loadPairingToken(), second.issuedPairingToken());
}

}  // namespace
}  // namespace tintwell::model
