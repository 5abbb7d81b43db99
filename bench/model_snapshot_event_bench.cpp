// One snapshot event through the application model with a long history (100,000 jobs, 10,000
// alarms, 1,000 cartridge changes, a full list of counter samples): change detection, the
// maintenance counters and their sample, the supply alerts, the job names and whatever is
// saved. Once for a snapshot that only moves the counters on, once for one that also raises
// an alarm, which is recorded and stored.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "model/memory_secret_store.hpp"
#include "model/notification_backend.hpp"
#include "model/notification_service.hpp"
#include "model/settings_store.hpp"
#include "model/tintwell_view_model.hpp"
#include "model/user_defaults.hpp"

namespace tintwell::model {
namespace {

constexpr int jobCount = 100'000;
constexpr int alarmCount = 10'000;
constexpr int changeCount = 1'000;
constexpr int sampleCount = 4'000;

const Instant start = instantFromUnixMicroseconds(1'700'000'000LL * 1'000'000);

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tintwell-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

class Defaults : public UserDefaults {
 public:
  std::optional<DefaultsValue> value(std::string_view key) const override {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void setValue(std::string_view key, const DefaultsValue& value) override {
    values_.insert_or_assign(std::string(key), value);
  }
  void removeValue(std::string_view key) override {
    if (auto found = values_.find(key); found != values_.end()) values_.erase(found);
  }

 private:
  std::map<std::string, DefaultsValue, std::less<>> values_;
};

class Backend : public NotificationBackend {
 public:
  void queryAuthorization(std::function<void(NotificationAuthorization)> done) override {
    done(NotificationAuthorization::authorized);
  }
  void requestAuthorization(std::function<void(bool)> done) override { done(true); }
  void post(const std::string&, const std::string&, const std::string&) override { ++posts; }
  int posts = 0;
};

class Queue : public MainQueue {
 public:
  void post(std::function<void()> task) override { ready_.push_back(std::move(task)); }
  ScheduledTask postAfter(Microseconds, std::function<void()>) override {
    return ScheduledTask(std::make_shared<std::atomic<bool>>(true));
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

class Clock5s : public Clock {
 public:
  Instant now() const override { return time; }
  Instant time = start + std::chrono::hours(24 * 365 * 3);
};

class Session : public PrinterSessionPort {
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

  void emit(PrinterSnapshot snapshot) {
    events_.push_back(SessionEvent{0, std::move(snapshot)});
    if (wakeUp_) wakeUp_();
  }

 private:
  std::deque<SessionEvent> events_;
  std::function<void()> wakeUp_;
};

class Sessions : public PrinterSessionFactory {
 public:
  std::unique_ptr<PrinterSessionPort> makeSession(std::string, std::string, std::string) override {
    auto session = std::make_unique<Session>();
    made = session.get();
    return session;
  }
  Session* made = nullptr;
};

class Inline : public ParseWorker {
 public:
  void run(std::function<void()> job) override { job(); }
};

CompletedJobRecord makeJob(int number) {
  CompletedJobRecord record;
  record.taskID = "task-" + std::to_string(number);
  record.name = "Tumbler wrap " + std::to_string(number % 97);
  record.status = "FINISHED";
  record.processingMode = "UV_PRINT";
  record.createdAt = start + std::chrono::seconds(600LL * number);
  record.finishTime = *record.createdAt + std::chrono::seconds(300);
  record.inkUsedUl[number % 12] = 1234.5;
  return record;
}

AlarmRecord makeAlarm(int number) {
  return AlarmRecord::make(start + std::chrono::seconds(3600LL * number),
                           std::to_string(5000 + number % 40), "warn", "Waste ink tank full",
                           "Waste ink tank full");
}

CartridgeChangeRecord makeChange(int number) {
  CartridgeChangeRecord record;
  record.id = "UC|SERIAL" + std::to_string(number) + "|2024-01-01";
  record.date = start + std::chrono::hours(24LL * number);
  record.displayName = "Cyan";
  record.colorKey = "UC";
  record.oldSerial = "SERIAL" + std::to_string(number - 1);
  record.newSerial = "SERIAL" + std::to_string(number);
  return record;
}

// A model that has seen its printer, with the long history stored and loaded.
struct Fixture {
  Fixture() {
    std::vector<CompletedJobRecord> jobs;
    for (int i = 0; i < jobCount; ++i) jobs.push_back(makeJob(i));
    sortCompletedJobs(jobs);
    store.database().replaceCompletedJobs(jobs);
    std::vector<AlarmRecord> alarms;
    for (int i = 0; i < alarmCount; ++i) alarms.push_back(makeAlarm(i));
    sortAlarms(alarms);
    store.database().replaceAlarms(alarms);
    std::vector<CartridgeChangeRecord> changes;
    for (int i = 0; i < changeCount; ++i) changes.push_back(makeChange(i));
    store.saveCartridgeChanges(changes);
    std::vector<MaintenanceCounterSample> samples;
    for (int i = 0; i < sampleCount; ++i) {
      MaintenanceCounterSample sample;
      sample.date = clock.time - std::chrono::hours(sampleCount - i);
      sample.head1StandardCleanCount = i;
      samples.push_back(sample);
    }
    store.saveMaintenanceCounterSamples(samples);
    store.saveCartridgeInventoryOnHand({{"UV-C", 1}, {"UV-M", 5}});
    store.saveHost("10.0.0.2");

    model = std::make_unique<TintwellViewModel>(store, notifications,
                                                ModelEnvironment{queue, clock, sessions, worker});
    model->start();
    queue.run();
    feed(nextSnapshot({}, true));
    feed(nextSnapshot({}));
  }

  // Five seconds on; a new counter reading when asked for, else the last one again, as the
  // printer's counters are read every five minutes and its snapshots come every five seconds.
  PrinterSnapshot nextSnapshot(std::vector<PrinterAlarm> alarms, bool newCounters = false) {
    ++step;
    clock.time += std::chrono::seconds(5);
    if (newCounters) {
      ++reading;
      observation.values.head1StandardCleanCount = sampleCount + reading;
      observation.observedAt = clock.time;
    }
    PrinterSnapshot s;
    s.link = LinkPhase::reachable;
    s.reachable = true;
    s.deviceName = "O1";
    s.lastSuccessfulCheck = clock.time;
    s.wasteTankPresent = true;
    for (int slot = 1; slot <= 6; ++slot) {
      Cartridge c;
      c.road = 1;
      c.slot = slot;
      c.serial = "ABCDEFU" + std::string(1, static_cast<char>('A' + slot)) + "0001";
      c.name = "Cyan";
      c.exists = true;
      c.remainMl = 100.0 - static_cast<double>(reading % 50);
      s.cartridges.push_back(c);
    }
    s.alarms = std::move(alarms);
    s.jobNames = {{"task-99990", "Tumbler wrap 7"}, {"task-99999", "Mug"}};
    s.maintenanceObservation = observation;
    return s;
  }

  void feed(PrinterSnapshot s) {
    sessions.made->emit(std::move(s));
    queue.run();
  }

  BenchFolder folder;
  Defaults defaults;
  MemorySecretStore secrets;
  SettingsStore store{defaults, secrets, StorageLocations::below(folder.path)};
  Backend backend;
  NotificationService notifications{backend};
  Queue queue;
  Clock5s clock;
  Sessions sessions;
  Inline worker;
  std::unique_ptr<TintwellViewModel> model;
  int step = 0;
  int reading = 0;
  MaintenanceObservation observation;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The usual snapshot: new time stamps, the counters as read before.
void SnapshotOfAnIdlePrinter(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    PrinterSnapshot s = f.nextSnapshot({});
    state.ResumeTiming();
    f.feed(std::move(s));
  }
}

// A new counter reading (and ink level): a new sample, and the whole list of them stored.
void SnapshotWithNewCounters(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    PrinterSnapshot s = f.nextSnapshot({}, true);
    state.ResumeTiming();
    f.feed(std::move(s));
  }
}

// Every other snapshot raises the alarm that the one before cleared.
void SnapshotRaisingAnAlarm(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.feed(f.nextSnapshot({}));
    PrinterSnapshot s = f.nextSnapshot({{"5030", "error", "Platform stuck"}});
    state.ResumeTiming();
    f.feed(std::move(s));
  }
  state.counters["alarms"] = static_cast<double>(f.model->alarmHistory().size());
}

BENCHMARK(SnapshotOfAnIdlePrinter)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(SnapshotWithNewCounters)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(SnapshotRaisingAnAlarm)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace tintwell::model

BENCHMARK_MAIN();
