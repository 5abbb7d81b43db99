// Feeds arbitrary JSON to the history records' readers: printer task objects, the stored and
// backed-up JSON forms, the printer's maintenance values and ink arrays. Reading a task never
// throws; decoding a stored form either succeeds or throws JSONDecodingError (anything else
// is a finding); what a record writes, it reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json_value.hpp"
#include "history/completed_job_record.hpp"
#include "history/ink_slots.hpp"
#include "history/maintenance_snapshot.hpp"
#include "printer/job_event.hpp"
#include "printer/printer_snapshot.hpp"

namespace {

using namespace tintwell;

void require(bool condition) {
  if (!condition) std::abort();
}

template <typename Decode>
void decodeOrReject(Decode decode) {
  try {
    decode();
  } catch (const JSONDecodingError&) {
  }
}

// The one list is shared by the task reader and both date codings, so later upserts also meet
// records left by earlier ones.
void exercise(const JSONValue& value) {
  CompletedJobList list;
  // This block stands outside decodeOrReject: a task may yield no record, but one that was built
  // must decode from its own output, and a JSONDecodingError here ends the run as a crash.
  if (auto record = CompletedJobRecord::fromTask(value)) {
    require(record->inkUsedUl.size() == 12 && record->cleanInkUsedUl.size() == 12);
    for (const auto coding : {DateCoding::secondsSince2001, DateCoding::secondsSince1970}) {
      // Going through text puts the writer and the parser in the round trip too, where the stored
      // form below is handed back as a tree.
      const auto back =
          CompletedJobRecord::fromJSON(JSONValue::parse(record->toJSON(coding).jsonText()), coding);
      require(back.taskID == record->taskID && back.inkUsedUl == record->inkUsedUl);
    }
    upsertCompletedJob(*record, list);
  }
  // The same number is a different instant in each coding: 0 is the start of 2001 in one and of
  // 1970 in the other.
  for (const auto coding : {DateCoding::secondsSince2001, DateCoding::secondsSince1970}) {
    decodeOrReject([&] {
      const auto record = CompletedJobRecord::fromJSON(value, coding);
      CompletedJobRecord::fromJSON(record.toJSON(coding), coding);
      // Appended directly, then upserted twice in one call, so the upsert has to cope with a
      // record already listed and with a repeat in its own input.
      list.push_back(record);
      upsertCompletedJobs({record, record}, list);
    });
    decodeOrReject([&] {
      const auto observation = MaintenanceObservation::fromJSON(value, coding);
      MaintenanceSnapshot snapshot;
      snapshot.merge(observation);
      MaintenanceSnapshot::fromJSON(snapshot.toJSON(coding), coding);
      static_cast<void>(observation.totalCleanCount());
    });
    decodeOrReject([&] { MaintenanceSnapshot::fromJSON(value, coding); });
    decodeOrReject([&] {
      auto event = JobEvent::fromJSON(value, coding);
      // The only key is the event's own detail, so a lookup by detail has a match whatever the
      // input holds.
      event.applyJobName({{event.detail, "name"}});
      JobEvent::fromJSON(event.toJSON(coding), coding);
    });
  }
  decodeOrReject([&] { PrinterAlarm::fromJSON(value); });
  if (const auto* members = value.objectValue()) {
    for (const auto& [key, member] : *members) {
      static_cast<void>(jsonInt(value, key));
      static_cast<void>(jsonDate(value, key));
      static_cast<void>(dateFromEpochMilliseconds(&member));
      static_cast<void>(parseInkArray(&member));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Runs on the raw text before parsing, so input that is not JSON reaches this reader as well.
  static_cast<void>(parseInkArray(text));
  try {
    exercise(JSONValue::parse(text));
  } catch (const JSONParseError&) {
  }
  return 0;
}
