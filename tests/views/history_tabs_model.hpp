#pragma once

// An application model on a temporary folder, without GoogleTest, for the Jobs and Activity
// tabs' screenshots and benchmark: a hand-run main queue, a session that only hands over the
// snapshots it is given, and notifications allowed or not.

#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "model/memory_secret_store.hpp"
#include "model/model_environment.hpp"
#include "model/notification_backend.hpp"
#include "model/notification_service.hpp"
#include "model/settings_store.hpp"
#include "model/tintwell_view_model.hpp"
#include "model/user_defaults.hpp"

namespace tintwell::views::history_fixtures {

class HistoryTabsModel {
 public:
  explicit HistoryTabsModel(bool notificationsAllowed = false)
      : backend_(notificationsAllowed),
        store_(std::make_unique<model::SettingsStore>(
            defaults_, secrets_, model::StorageLocations::below(folder_.path().toStdString()))),
        notifications_(backend_) {}

  // The store, before the model reads it.
  model::SettingsStore& store() { return *store_; }

  model::TintwellViewModel& makeModel() {
    model_ = std::make_unique<model::TintwellViewModel>(
        *store_, notifications_, model::ModelEnvironment{queue_, clock_, sessions_, worker_});
    model_->start();
    queue_.runUntilIdle();
    return *model_;
  }
  model::TintwellViewModel& model() { return *model_; }

  // Hands the model a snapshot as the printer session would.
  void sendSnapshot(PrinterSnapshot snapshot) {
    if (!sessions_.made) return;
    sessions_.made->push(SessionEvent{0, std::move(snapshot)});
    queue_.runUntilIdle();
  }

 private:
  class Queue : public model::MainQueue {
   public:
    void post(std::function<void()> task) override { ready_.push_back(std::move(task)); }
    model::ScheduledTask postAfter(Microseconds, std::function<void()>) override {
      // Delayed work (the first Studio sync) never runs here.
      return model::ScheduledTask(std::make_shared<std::atomic<bool>>(true));
    }
    void runUntilIdle() {
      while (!ready_.empty()) {
        auto task = std::move(ready_.front());
        ready_.pop_front();
        task();
      }
    }

   private:
    std::deque<std::function<void()>> ready_;
  };

  class FixedClock : public model::Clock {
   public:
    Instant now() const override { return instantFromUnixMicroseconds(1'780'000'000'000'000); }
  };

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
    void push(SessionEvent event) {
      const bool wasEmpty = events_.empty();
      events_.push_back(std::move(event));
      if (wasEmpty && wakeUp_) wakeUp_();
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

  class Worker : public model::ParseWorker {
   public:
    void run(std::function<void()> job) override { job(); }
  };

  class Defaults : public model::UserDefaults {
   public:
    std::optional<model::DefaultsValue> value(std::string_view key) const override {
      const auto found = values_.find(key);
      if (found == values_.end()) return std::nullopt;
      return found->second;
    }
    void setValue(std::string_view key, const model::DefaultsValue& value) override {
      values_.insert_or_assign(std::string(key), value);
    }
    void removeValue(std::string_view key) override {
      const auto found = values_.find(key);
      if (found != values_.end()) values_.erase(found);
    }

   private:
    std::map<std::string, model::DefaultsValue, std::less<>> values_;
  };

  class Backend : public model::NotificationBackend {
   public:
    explicit Backend(bool allowed) : allowed_(allowed) {}
    void queryAuthorization(std::function<void(model::NotificationAuthorization)> done) override {
      done(allowed_ ? model::NotificationAuthorization::authorized
                    : model::NotificationAuthorization::denied);
    }
    void requestAuthorization(std::function<void(bool)> done) override { done(allowed_); }
    void post(const std::string&, const std::string&, const std::string&) override {}

   private:
    bool allowed_;
  };

  QTemporaryDir folder_;
  Defaults defaults_;
  model::MemorySecretStore secrets_;
  Backend backend_;
  std::unique_ptr<model::SettingsStore> store_;
  model::NotificationService notifications_;
  Queue queue_;
  FixedClock clock_;
  Sessions sessions_;
  Worker worker_;
  std::unique_ptr<model::TintwellViewModel> model_;
};

}  // namespace tintwell::views::history_fixtures
