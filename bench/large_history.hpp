// What the benchmarks share: a long made-up history (jobs, alarms, cartridge changes), a
// folder of their own below the temporary folder, and the doubles an application model needs
// when it runs on a store in that folder without a printer, a desktop or an event loop.
//
// The session's hand-over is named `emitSnapshot`, not `emit`, so that this header may come
// after Qt's headers too.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "model/model_environment.hpp"
#include "model/notification_backend.hpp"
#include "model/tintwell_view_model.hpp"
#include "model/user_defaults.hpp"

namespace tintwell::bench {

// The first job's creation; the history runs on from here.
inline const Instant historyStart = instantFromUnixMicroseconds(1'700'000'000LL * 1'000'000);

// Job `number` of the long history: ten minutes apart, every tenth a nozzle check, ink in four
// random slots with fractional microlitres, as the printer reports them, and, when asked for,
// cleaning ink in one more.
inline CompletedJobRecord makeHistoryJob(int number, std::mt19937& random,
                                         const std::string& idPrefix = "task-",
                                         bool withCleaningInk = true) {
  CompletedJobRecord record;
  record.taskID = idPrefix + std::to_string(number);
  record.name = "Tumbler wrap " + std::to_string(number % 97);
  record.status = "FINISHED";
  record.processingMode = number % 10 == 0 ? "NOZZLE_CHECK" : "UV_PRINT";
  record.createdAt = historyStart + std::chrono::seconds(600LL * number);
  record.finishTime = *record.createdAt + std::chrono::seconds(60 + random() % 900);
  record.processingTime = 60 + static_cast<int>(random() % 900);
  record.estimateTime = 600;
  record.pdFileNum = 1;
  for (int slot = 0; slot < 4; ++slot) {
    record.inkUsedUl[random() % 12] = static_cast<double>(random() % 100'000) / 100.0;
  }
  if (withCleaningInk) {
    record.cleanInkUsedUl[random() % 12] = static_cast<double>(random() % 5'000) / 10.0;
  }
  return record;
}

// Alarm `number`: an hour apart, forty codes in turn.
inline AlarmRecord makeHistoryAlarm(int number) {
  AlarmRecord record;
  record.id = "5027|Waste ink tank full|" + std::to_string(number);
  record.date = historyStart + std::chrono::seconds(3600LL * number);
  record.code = std::to_string(5000 + number % 40);
  record.level = "warn";
  record.message = "Waste ink tank full";
  record.title = "Waste ink tank full";
  return record;
}

// Cartridge change `number`: a day apart, each new cyan cartridge replacing the one before.
inline CartridgeChangeRecord makeHistoryChange(int number) {
  CartridgeChangeRecord record;
  record.id = "UC|SERIAL" + std::to_string(number) + "|2024-01-01";
  record.date = historyStart + std::chrono::hours(24LL * number);
  record.displayName = "Cyan";
  record.colorKey = "UC";
  record.oldSerial = "SERIAL" + std::to_string(number - 1);
  record.newSerial = "SERIAL" + std::to_string(number);
  record.oldRemainMl = 2.5;
  record.newRemainMl = 125;
  return record;
}

struct HistorySize {
  int jobs = 100'000;
  int alarms = 10'000;
  int changes = 1'000;
  bool cleaningInk = true;
};

// The whole history, jobs sorted as the model keeps them; `random` goes on from where the
// last job left it, for jobs added later.
struct LargeHistory {
  std::vector<CompletedJobRecord> jobs;
  std::vector<AlarmRecord> alarms;
  std::vector<CartridgeChangeRecord> changes;

  static LargeHistory make(const HistorySize& size, std::mt19937& random) {
    LargeHistory history;
    history.jobs.reserve(static_cast<std::size_t>(size.jobs));
    for (int i = 0; i < size.jobs; ++i) {
      history.jobs.push_back(makeHistoryJob(i, random, "task-", size.cleaningInk));
    }
    sortCompletedJobs(history.jobs);
    for (int i = 0; i < size.alarms; ++i) history.alarms.push_back(makeHistoryAlarm(i));
    for (int i = 0; i < size.changes; ++i) history.changes.push_back(makeHistoryChange(i));
    return history;
  }
};

// A folder of its own below the temporary folder, removed with everything in it at the end.
class BenchFolder {
 public:
  explicit BenchFolder(std::string_view prefix = "tintwell-bench-") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  std::filesystem::path path;
};

// The user's preferences, in memory.
class MemoryDefaults : public model::UserDefaults {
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
    if (auto found = values_.find(key); found != values_.end()) values_.erase(found);
  }

 private:
  std::map<std::string, model::DefaultsValue, std::less<>> values_;
};

// The desktop's notifications, allowed or not; what is posted is only counted.
class CountingNotifications : public model::NotificationBackend {
 public:
  explicit CountingNotifications(bool allowed = false) : allowed_(allowed) {}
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

// The main thread's queue, run by the benchmark; nothing scheduled for later ever runs.
class ManualQueue : public model::MainQueue {
 public:
  void post(std::function<void()> task) override { ready_.push_back(std::move(task)); }
  model::ScheduledTask postAfter(Microseconds, std::function<void()>) override {
    return model::ScheduledTask(std::make_shared<std::atomic<bool>>(true));
  }
  void run() {
    while (!ready_.empty()) {
      auto task = std::move(ready_.front());
      ready_.pop_front();
      task();
    }
  }

 private:
  std::deque<std::function<void()>> ready_;
};

// Hands the model the snapshots the benchmark gives it.
class ScriptedSession : public model::PrinterSessionPort {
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

  void emitSnapshot(PrinterSnapshot snapshot) {
    events_.push_back(SessionEvent{0, std::move(snapshot)});
    if (wakeUp_) wakeUp_();
  }

 private:
  std::deque<SessionEvent> events_;
  std::function<void()> wakeUp_;
};

class ScriptedSessions : public model::PrinterSessionFactory {
 public:
  std::unique_ptr<model::PrinterSessionPort> makeSession(std::string, std::string,
                                                         std::string) override {
    auto session = std::make_unique<ScriptedSession>();
    made = session.get();
    return session;
  }
  ScriptedSession* made = nullptr;
};

// Parses on the calling thread.
class InlineWorker : public model::ParseWorker {
 public:
  void run(std::function<void()> job) override { job(); }
};

}  // namespace tintwell::bench
