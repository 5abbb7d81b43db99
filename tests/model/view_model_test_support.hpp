#pragma once

// Doubles for the application model's tests: a main queue run by hand on virtual time, a
// clock, a session that records its commands and takes events from the test, and a recorder
// of change notices. With them a test builds the model on a temporary store and drives it
// step by step.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/model_change_hub.hpp"
#include "model/model_environment.hpp"
#include "model/notification_service.hpp"
#include "model/tintwell_view_model.hpp"
#include "model_test_support.hpp"
#include "store/settings_store.hpp"
#include "studio_import/studio_log_import.hpp"

namespace tintwell::model::test_support {

// The main queue in tests: nothing runs until the test says so; delayed tasks run when the
// test moves the virtual time past them.
class ManualMainQueue : public MainQueue {
 public:
  void post(std::function<void()> task) override { ready_.push_back(std::move(task)); }

  ScheduledTask postAfter(Microseconds delay, std::function<void()> task) override {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    delayed_.emplace(now_ + delay, Delayed{std::move(task), cancelled});
    delays.push_back(delay);
    return ScheduledTask(cancelled);
  }

  // Runs what is ready, and what that posts, until nothing is left.
  int runUntilIdle() {
    int ran = 0;
    while (!ready_.empty()) {
      auto task = std::move(ready_.front());
      ready_.pop_front();
      task();
      ++ran;
    }
    return ran;
  }

  // Moves the virtual time on, running each delayed task that falls due, in time order.
  void advance(Microseconds by) {
    const Microseconds until = now_ + by;
    runUntilIdle();
    while (!delayed_.empty() && delayed_.begin()->first <= until) {
      auto node = delayed_.extract(delayed_.begin());
      now_ = node.key();
      if (!node.mapped().cancelled->load()) node.mapped().task();
      runUntilIdle();
    }
    now_ = until;
  }

  std::size_t waitingDelayed() const { return delayed_.size(); }
  // Every delay asked for, in order.
  std::vector<Microseconds> delays;

 private:
  struct Delayed {
    std::function<void()> task;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  std::deque<std::function<void()>> ready_;
  std::multimap<Microseconds, Delayed> delayed_;
  Microseconds now_{0};
};

class ManualClock : public Clock {
 public:
  Instant now() const override { return time; }
  Instant time = instantFromUnixMicroseconds(1'780'000'000'000'000);  // a day in 2026
};

// A session that does nothing by itself: the test hands in its events and reads its commands.
class FakeSession : public PrinterSessionPort {
 public:
  FakeSession(std::string host, std::string token, std::string pin)
      : host(std::move(host)), pairingToken(std::move(token)), certificatePin(std::move(pin)) {}

  void setWakeUp(std::function<void()> wakeUp) override {
    wakeUp_ = std::move(wakeUp);
    if (!events_.empty() && wakeUp_) wakeUp_();
  }
  std::optional<SessionEvent> nextEvent() override {
    if (events_.empty()) return std::nullopt;
    SessionEvent event = std::move(events_.front());
    events_.pop_front();
    ++taken;
    return event;
  }
  void start() override { commands.push_back("start"); }
  void pollNow() override { commands.push_back("pollNow"); }
  void updateHost(std::string h, Started s) override {
    commands.push_back("updateHost " + h);
    unanswered.push_back(std::move(s));
  }
  void reconnect(std::string h, Started s) override {
    commands.push_back("reconnect " + h);
    unanswered.push_back(std::move(s));
  }
  void configure(std::string h, std::string token, std::string pin, Started s) override {
    commands.push_back("configure " + h);
    configured.push_back({h, std::move(token), std::move(pin)});
    unanswered.push_back(std::move(s));
  }
  void forget(Started s) override {
    commands.push_back("forget");
    unanswered.push_back(std::move(s));
  }

  // Hands the oldest restarting command not answered yet the generation it began, as the
  // session's own thread would, whenever the test chooses.
  void answerRestart(ConnectionGeneration generation) {
    ASSERT_FALSE(unanswered.empty());
    Started started = std::move(unanswered.front());
    unanswered.pop_front();
    if (started) started(generation);
  }
  std::deque<Started> unanswered;

  // As the session's thread would: queued, and the reader woken when the queue was empty.
  void emit(SessionEvent::Payload payload, ConnectionGeneration generation = 0) {
    const bool wasEmpty = events_.empty();
    events_.push_back(SessionEvent{generation, std::move(payload)});
    if (wasEmpty && wakeUp_) wakeUp_();
  }
  std::size_t waiting() const { return events_.size(); }

  std::string host;
  std::string pairingToken;
  std::string certificatePin;
  std::vector<std::string> commands;
  // Every configure, with the credentials it handed over.
  struct Configured {
    std::string host;
    std::string pairingToken;
    std::string certificatePin;
    bool operator==(const Configured&) const = default;
  };
  std::vector<Configured> configured;
  int taken = 0;

 private:
  std::deque<SessionEvent> events_;
  std::function<void()> wakeUp_;
};

class FakeSessionFactory : public PrinterSessionFactory {
 public:
  std::unique_ptr<PrinterSessionPort> makeSession(std::string host, std::string token,
                                                  std::string pin) override {
    auto session = std::make_unique<FakeSession>(std::move(host), std::move(token), std::move(pin));
    made.push_back(session.get());
    return session;
  }
  // Every session made; alive as long as the model that holds it.
  std::vector<FakeSession*> made;
};

// Runs parse jobs at once, on the calling thread; with `hold`, keeps them until the test lets
// them run, so that a test can act while a parse is under way.
class InlineParseWorker : public ParseWorker {
 public:
  void run(std::function<void()> job) override {
    ++jobs;
    if (hold) {
      held.push_back(std::move(job));
      return;
    }
    job();
  }
  // Runs the oldest held job.
  void releaseOne() {
    ASSERT_FALSE(held.empty());
    auto job = std::move(held.front());
    held.pop_front();
    job();
  }
  int jobs = 0;
  bool hold = false;
  std::deque<std::function<void()>> held;
};

// A notification backend whose authorisation answer can be held back until the test gives it.
class HoldingNotificationBackend : public RecordingNotificationBackend {
 public:
  bool holdAnswers = false;
  void queryAuthorization(std::function<void(NotificationAuthorization)> done) override {
    if (holdAnswers) {
      held.push_back(std::move(done));
      return;
    }
    done(status);
  }
  void answer() {
    auto waiting = std::move(held);
    held.clear();
    for (auto& done : waiting) done(status);
  }
  std::vector<std::function<void(NotificationAuthorization)>> held;
};

// Every change notice, as the views would get it.
class ChangeRecorder : public ModelChangeListener {
 public:
  explicit ChangeRecorder(ModelChangeHub& hub) : hub_(hub) { hub_.addListener(*this); }
  ~ChangeRecorder() override { hub_.removeListener(*this); }
  void modelChanged(const ModelPropertySet& changed) override {
    notices.push_back(changed);
    if (onNotice) onNotice(changed);
  }
  // How many notices named the property.
  int count(ModelProperty property) const {
    int n = 0;
    for (const auto& notice : notices) n += notice.contains(property) ? 1 : 0;
    return n;
  }
  void clear() { notices.clear(); }

  std::vector<ModelPropertySet> notices;
  std::function<void(const ModelPropertySet&)> onNotice;

 private:
  ModelChangeHub& hub_;
};

// A store on a folder of its own with everything around the model, before the model exists,
// so that a test can seed the store first.
class ModelHarness {
 public:
  ModelHarness()
      : store(std::make_unique<store::SettingsStore>(
            defaults, secrets, store::StorageLocations::below(folder.path()))),
        notifications(backend) {}

  TintwellViewModel& makeModel() {
    // The importer is looked up at each parse, so a test may set it at any time.
    StudioLogImporter importing = [this](const std::vector<std::filesystem::path>& files) {
      return importer ? importer(files) : importStudioLogs(files);
    };
    model = std::make_unique<TintwellViewModel>(
        *store, notifications, ModelEnvironment{queue, clock, sessions, worker, importing});
    return *model;
  }
  // Notifications reach the backend only once the model has learned they are allowed.
  void allowNotifications() { backend.status = NotificationAuthorization::authorized; }

  FakeSession& session() {
    EXPECT_EQ(sessions.made.size(), 1U);
    return *sessions.made.back();
  }

  TemporaryFolder folder;
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
  std::unique_ptr<store::SettingsStore> store;
  HoldingNotificationBackend backend;
  NotificationService notifications;
  ManualMainQueue queue;
  ManualClock clock;
  FakeSessionFactory sessions;
  InlineParseWorker worker;
  // Empty: the real Studio log import.
  StudioLogImporter importer;
  std::unique_ptr<TintwellViewModel> model;
};

}  // namespace tintwell::model::test_support
