/*
 * Counts the jobs that carry ink data and turns an import result into one JSON object. Each record
 * writes itself with the date coding passed down from toJSON, while the three statistics share one
 * small added/updated form.
 */
#include "studio_import/omni_log_import_result.hpp"

#include <algorithm>

namespace tintwell {
namespace {

// Keeps the order of the records; an empty list becomes an empty array, so its key is still
// written.
template <typename Record>
JSONValue listJSON(const std::vector<Record>& records, DateCoding coding) {
  JSONValue::Array array;
  array.reserve(records.size());
  for (const Record& record : records) array.push_back(record.toJSON(coding));
  return JSONValue::array(std::move(array));
}

JSONValue statsJSON(std::int64_t added, std::int64_t updated) {
  // JSON numbers are made from doubles here, which hold whole counts exactly up to 2^53.
  return JSONValue::object({{"added", JSONValue::number(static_cast<double>(added))},
                            {"updated", JSONValue::number(static_cast<double>(updated))}});
}

}  // namespace

std::int64_t OmniLogImportResult::jobsWithInkCount() const {
  return std::count_if(jobs.begin(), jobs.end(),
                       [](const CompletedJobRecord& job) { return job.hasInkData(); });
}

JSONValue OmniLogImportResult::toJSON(DateCoding coding) const {
  JSONValue::Object object;
  object.emplace("jobs", listJSON(jobs, coding));
  object.emplace("cartridgeChanges", listJSON(cartridgeChanges, coding));
  object.emplace("alarms", listJSON(alarms, coding));
  // Without a reading the key is absent, not null, so a reader must allow for its absence.
  if (maintenance) object.emplace("maintenance", maintenance->toJSON(coding));
  object.emplace("maintenanceCounterSamples", listJSON(maintenanceCounterSamples, coding));
  object.emplace("archivesRead", JSONValue::number(static_cast<double>(archivesRead)));
  object.emplace("logFilesRead", JSONValue::number(static_cast<double>(logFilesRead)));
  // These are the counts as they stand at the call: list sizes after an import, merge counts once
  // they have been replaced.
  object.emplace("upsert", statsJSON(upsert.added, upsert.updated));
  object.emplace("cartridgeUpsert", statsJSON(cartridgeUpsert.added, cartridgeUpsert.updated));
  object.emplace("alarmUpsert", statsJSON(alarmUpsert.added, alarmUpsert.updated));
  object.emplace("activityEvents", listJSON(activityEvents, coding));
  return JSONValue::object(std::move(object));
}

}  // namespace tintwell
