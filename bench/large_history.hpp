// What the benchmarks share: a long made-up history (jobs, alarms, cartridge changes). The
// model around it and the temporary folders are the tests' own (model/model_harness.hpp and
// support/temporary_folder.hpp under tests/).
#pragma once

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "model/tintwell_view_model.hpp"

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

}  // namespace tintwell::bench
