#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/uuid.hpp"
#include "history/alarm_record.hpp"
#include "history/cartridge_serial_diff.hpp"
#include "history/completed_job_record.hpp"
#include "history/maintenance_counter_sample.hpp"
#include "history/maintenance_snapshot.hpp"
#include "history/waste_tank_change_detector.hpp"
#include "studio_import/nozzle_inspection_parser.hpp"
#include "studio_import/studio_ink_volume_estimate.hpp"

namespace tintwell {

// What one main.log text holds.
struct MainLogParseResult {
  std::vector<CompletedJobRecord> jobs;  // one per task id, merged, in the job order
  StudioInkVolumeEstimateIndex estimates;
  std::vector<CartridgeSerialDiff::Observation> cartridgeObservations;  // in line order
  std::vector<WasteTankChangeDetector::PresenceSample> wastePresence;   // in line order
  std::vector<AlarmRecord> alarms;
  std::optional<MaintenanceObservation> maintenance;  // the preferred reading
  std::vector<MaintenanceCounterSample> counterSamples;
  bool operator==(const MainLogParseResult&) const = default;
};

MainLogParseResult parseMainLog(std::string_view text);

// The alarms of the "Alarm info:" lists (an alarm counts again only after a list without it)
// and of the dispatch lines.
std::vector<AlarmRecord> parseAlarms(std::string_view text);

// The reading with the larger cleaning total; on a tie the candidate unless it is older.
std::optional<MaintenanceObservation> preferredMaintenanceObservation(
    const std::optional<MaintenanceObservation>& current,
    const std::optional<MaintenanceObservation>& candidate);

void sortImportedJobs(std::vector<CompletedJobRecord>& jobs);

struct StudioLogTextResult {
  MainLogParseResult main;
  NozzleCheckParseResult nozzleChecks;
  bool operator==(const StudioLogTextResult&) const = default;
};

// Reads one log text for the line parser, the alarm pass and the nozzle checks in a single
// pass. Lines are cut at line feeds (a carriage return before one is dropped); only lines that
// hold one of the parsers' markers are looked at, and a line that is not UTF-8 changes
// nothing. A maintenance line without a time stamp takes that of the nearest earlier line
// that has one; with none, it is skipped.
//
// The text may come in pieces, each made of whole lines, in order (only the last piece may end
// without a line feed); a piece is no longer used once `scan` returns. One scanner per text;
// it keeps no state beyond itself.
class StudioLogScanner {
 public:
  enum Parts : unsigned { lines = 1, alarms = 2, nozzleChecks = 4, all = 7 };

  explicit StudioLogScanner(UUIDSource newID = UUID::random, unsigned parts = all);
  ~StudioLogScanner();
  StudioLogScanner(StudioLogScanner&&) noexcept;
  StudioLogScanner& operator=(StudioLogScanner&&) noexcept;

  void scan(std::string_view wholeLines);
  StudioLogTextResult finish() &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

StudioLogTextResult parseStudioLogText(std::string_view text,
                                       const UUIDSource& newID = UUID::random);

}  // namespace tintwell
