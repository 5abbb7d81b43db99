#pragma once

// The stand-ins around the application model, for its tests, the views' tests, the screenshot
// scenes and the benchmarks alike (so nothing here needs GoogleTest): a main queue run by hand
// on virtual time, a clock set by hand, a session that records its commands and takes events
// from the caller, a parse worker that runs or holds its jobs, a notification backend that
// records, and a recorder of change notices.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/model_change_hub.hpp"
#include "model/model_environment.hpp"
#include "model/notification_backend.hpp"
#include "model_test_support.hpp"

namespace tintwell::model::test_support {

// Nothing runs until the caller says so; delayed tasks run when the caller moves the virtual
// time past them.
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

// A session that does nothing by itself: the caller hands in its events and reads its commands.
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
  // session's own thread would, whenever the caller chooses.
  void answerRestart(ConnectionGeneration generation) {
    if (unanswered.empty()) throw std::logic_error("no restarting command waits for an answer");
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

// Runs parse jobs at once, on the calling thread; with `hold`, keeps them until the caller lets
// them run, so that it can act while a parse is under way (or show one for good).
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
    if (held.empty()) throw std::logic_error("no parse job is held");
    auto job = std::move(held.front());
    held.pop_front();
    job();
  }
  int jobs = 0;
  bool hold = false;
  std::deque<std::function<void()>> held;
};

// Records what is posted; the authorisation answer is `status`, or, with `holdAnswers`, held
// back until the caller gives it.
class RecordingNotificationBackend : public NotificationBackend {
 public:
  struct Post {
    std::string identifier;
    std::string title;
    std::string body;
  };

  NotificationAuthorization status = NotificationAuthorization::notDetermined;
  bool grants = false;
  bool holdAnswers = false;
  std::vector<Post> posts;
  std::vector<std::function<void(NotificationAuthorization)>> held;

  void queryAuthorization(std::function<void(NotificationAuthorization)> done) override {
    if (holdAnswers) {
      held.push_back(std::move(done));
      return;
    }
    done(status);
  }
  void requestAuthorization(std::function<void(bool granted)> done) override { done(grants); }
  void post(const std::string& identifier, const std::string& title,
            const std::string& body) override {
    posts.push_back({identifier, title, body});
  }

  // Gives every held query its answer.
  void answer() {
    auto waiting = std::move(held);
    held.clear();
    for (auto& done : waiting) done(status);
  }
  // The desktop's answer, allowed or refused, to queries and requests alike.
  void decide(bool allowed) {
    status = allowed ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
    grants = allowed;
  }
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

}  // namespace tintwell::model::test_support
