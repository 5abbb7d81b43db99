#pragma once

// The stand-ins an application model needs to run without GoogleTest, a printer, a desktop or
// an event loop: for the screenshots and the benchmarks. Nothing here needs Qt.
//
// The session's hand-over is named `send`, not `emit`, so that this header may come after
// Qt's headers.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/model_environment.hpp"
#include "model/notification_backend.hpp"
#include "store/user_defaults.hpp"

namespace tintwell::test_support::model_doubles {

// The user's preferences, in memory.
class Defaults : public store::UserDefaults {
 public:
  std::optional<store::DefaultsValue> value(std::string_view key) const override {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void setValue(std::string_view key, const store::DefaultsValue& value) override {
    values_.insert_or_assign(std::string(key), value);
  }
  void removeValue(std::string_view key) override {
    const auto found = values_.find(key);
    if (found != values_.end()) values_.erase(found);
  }

 private:
  std::map<std::string, store::DefaultsValue, std::less<>> values_;
};

// Posted work runs when the caller says so; delayed work never runs, and its handle reports
// it as still pending or, when so set, as called off.
class ManualQueue : public model::MainQueue {
 public:
  explicit ManualQueue(bool calledOff = false) : delayedWorkCalledOff(calledOff) {}

  void post(std::function<void()> task) override { ready_.push_back(std::move(task)); }
  model::ScheduledTask postAfter(Microseconds, std::function<void()>) override {
    return model::ScheduledTask(std::make_shared<std::atomic<bool>>(delayedWorkCalledOff));
  }
  void runAll() {
    while (!ready_.empty()) {
      auto task = std::move(ready_.front());
      ready_.pop_front();
      task();
    }
  }

  bool delayedWorkCalledOff;

 private:
  std::deque<std::function<void()>> ready_;
};

// A printer session that connects nothing and hands the model what it is given.
class Session : public model::PrinterSessionPort {
 public:
  void setWakeUp(std::function<void()> wakeUp) override { wakeUp_ = std::move(wakeUp); }
  std::optional<SessionEvent> nextEvent() override {
    if (events_.empty()) return std::nullopt;
    SessionEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }
  void start() override {}
  void pollNow() override {}
  void updateHost(std::string, Started) override {}
  void reconnect(std::string, Started) override {}
  void configure(std::string, std::string, std::string, Started) override {}
  void forget(Started) override {}

  void send(SessionEvent::Payload payload) {
    events_.push_back(SessionEvent{0, std::move(payload)});
    if (wakeUp_) wakeUp_();
  }

 private:
  std::deque<SessionEvent> events_;
  std::function<void()> wakeUp_;
};

class Sessions : public model::PrinterSessionFactory {
 public:
  std::unique_ptr<model::PrinterSessionPort> makeSession(std::string, std::string,
                                                         std::string) override {
    auto session = std::make_unique<Session>();
    made = session.get();
    return session;
  }
  Session* made = nullptr;
};

// Parses on the calling thread.
class InlineWorker : public model::ParseWorker {
 public:
  void run(std::function<void()> job) override { job(); }
};

// Never parses: nothing is imported.
class NoWorker : public model::ParseWorker {
 public:
  void run(std::function<void()>) override {}
};

// The desktop's notifications, allowed or not; what is posted is only counted.
class Notifications : public model::NotificationBackend {
 public:
  explicit Notifications(bool allowed = false) : allowed_(allowed) {}
  void queryAuthorization(std::function<void(model::NotificationAuthorization)> done) override {
    done(allowed_ ? model::NotificationAuthorization::authorized
                  : model::NotificationAuthorization::denied);
  }
  void requestAuthorization(std::function<void(bool)> done) override { done(allowed_); }
  void post(const std::string&, const std::string&, const std::string&) override { ++posts; }

  int posts = 0;

 private:
  bool allowed_;
};

// A day in 2026, unless set otherwise.
class FixedClock : public model::Clock {
 public:
  Instant now() const override { return time; }
  Instant time = instantFromUnixMicroseconds(1'780'000'000'000'000);
};

}  // namespace tintwell::test_support::model_doubles
