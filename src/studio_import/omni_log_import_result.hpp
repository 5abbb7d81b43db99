#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/instant.hpp"
#include "base/json_value.hpp"
#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/completed_job_record.hpp"
#include "history/maintenance_counter_sample.hpp"
#include "history/maintenance_snapshot.hpp"
#include "printer/job_event.hpp"

namespace tintwell {

// Everything one Studio log import found. The three statistics only hold the list sizes;
// the application model replaces them with the counts of its own merge.
struct OmniLogImportResult {
  std::vector<CompletedJobRecord> jobs;                 // in the job order
  std::vector<CartridgeChangeRecord> cartridgeChanges;  // serial changes, then waste tanks
  std::vector<AlarmRecord> alarms;
  std::optional<MaintenanceObservation> maintenance;
  std::vector<MaintenanceCounterSample> maintenanceCounterSamples;
  std::int64_t archivesRead = 0;  // inputs read as ZIP or gzip
  std::int64_t logFilesRead = 0;  // main.log texts parsed
  CompletedJobUpsertStats upsert;
  CartridgeChangeUpsertStats cartridgeUpsert;
  AlarmUpsertStats alarmUpsert;
  std::vector<JobEvent> activityEvents;  // nozzle checks, in the order the texts were read

  // Jobs with some ink or cleaning ink above zero.
  std::int64_t jobsWithInkCount() const;

  // One object with the fields under their names and the records in their own JSON forms;
  // absent values are left out.
  JSONValue toJSON(DateCoding coding) const;

  bool operator==(const OmniLogImportResult&) const = default;
};

}  // namespace tintwell
