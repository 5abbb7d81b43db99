#pragma once

// An application model for pictures: on a store in a temporary folder, with no printer and no
// notifications, seeded by the scene before the model loads.

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "model/memory_secret_store.hpp"
#include "model/model_environment.hpp"
#include "model/notification_backend.hpp"
#include "model/notification_service.hpp"
#include "model/settings_store.hpp"
#include "model/tintwell_view_model.hpp"
#include "model/user_defaults.hpp"

namespace tintwell::views::screenshots {

namespace scene_detail {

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

// Posted work runs when the scene says so; delayed work never runs: a picture is drawn from
// the state the scene set up.
class Queue : public model::MainQueue {
 public:
  void post(std::function<void()> task) override { ready_.push_back(std::move(task)); }
  model::ScheduledTask postAfter(Microseconds, std::function<void()>) override {
    return model::ScheduledTask(std::make_shared<std::atomic<bool>>(false));
  }
  void runAll() {
    while (!ready_.empty()) {
      auto task = std::move(ready_.front());
      ready_.pop_front();
      task();
    }
  }

 private:
  std::deque<std::function<void()>> ready_;
};

// A printer session that connects nothing and hands the model what the scene gives it.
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

class NoWorker : public model::ParseWorker {
 public:
  void run(std::function<void()>) override {}
};

class SilentBackend : public model::NotificationBackend {
 public:
  void queryAuthorization(std::function<void(model::NotificationAuthorization)> done) override {
    done(model::NotificationAuthorization::denied);
  }
  void requestAuthorization(std::function<void(bool)> done) override { done(false); }
  void post(const std::string&, const std::string&, const std::string&) override {}
};

class FixedClock : public model::Clock {
 public:
  Instant now() const override { return time; }
  Instant time = instantFromUnixMicroseconds(1'780'000'000'000'000);  // a day in 2026
};

}  // namespace scene_detail

// Seed `store`, then call makeModel(); the model is never started.
struct SceneModel {
  SceneModel()
      : store(std::make_unique<model::SettingsStore>(
            defaults, secrets, model::StorageLocations::below(folder.path().toStdString()))),
        notifications(backend) {}

  model::TintwellViewModel& makeModel() {
    model = std::make_unique<model::TintwellViewModel>(
        *store, notifications, model::ModelEnvironment{queue, clock, sessions, worker});
    return *model;
  }

  // Starts the model and lets it take one snapshot, as from the printer.
  void show(const PrinterSnapshot& snapshot) {
    model->start();
    queue.runAll();
    if (sessions.made != nullptr) sessions.made->send(snapshot);
    queue.runAll();
  }

  QTemporaryDir folder;
  scene_detail::Defaults defaults;
  model::MemorySecretStore secrets;
  std::unique_ptr<model::SettingsStore> store;
  scene_detail::SilentBackend backend;
  model::NotificationService notifications;
  scene_detail::FixedClock clock;
  scene_detail::Queue queue;
  scene_detail::Sessions sessions;
  scene_detail::NoWorker worker;
  std::unique_ptr<model::TintwellViewModel> model;
};

// A picture's widget that keeps its model alive as long as the view it shows.
class ModelScene : public QWidget {
 public:
  ModelScene(std::unique_ptr<SceneModel> model, QWidget* view)
      : model_(std::move(model)), view_(view) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
  }
  ~ModelScene() override { delete view_; }

 private:
  std::unique_ptr<SceneModel> model_;
  QWidget* view_;
};

}  // namespace tintwell::views::screenshots
