#pragma once

// The hand-checked main.log fixture and what importing it gives, in the zone the test runs in
// (the log's times are local; the expectation is written in the same wall times).

#include <fstream>
#include <iterator>
#include <string>

#include "base/local_date.hpp"
#include "reference_reading.hpp"
#include "studio_import/omni_log_import_result.hpp"

namespace tintwell::fixture {

inline std::string path(std::string_view name) {
  return std::string(TINTWELL_STUDIO_FIXTURES) + "/" + std::string(name);
}

inline std::string read(std::string_view name) {
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Instant local(int h, int mi, int s, int ms = 0) {
  return *instantFromLocal({2024, 5, 1}, h, mi, s, ms * 1000);
}
inline Instant unixMs(std::int64_t ms) {
  return instantFromUnixMicroseconds(ms * 1000);
}

inline std::vector<double> slots(std::initializer_list<std::pair<std::size_t, double>> values) {
  std::vector<double> out(12, 0.0);
  for (const auto& [slot, value] : values) out[slot] = value;
  return out;
}

inline InkAmounts amounts(std::initializer_list<std::pair<std::size_t, double>> values) {
  return normalizedInkAmounts(slots(values));
}

inline UUID counted(std::uint64_t n) {
  UUID id;
  for (int i = 15; i >= 8; --i, n >>= 8)
    id.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n);
  return id;
}

// main_all_kinds.log imported as a plain file, event ids counted from 1.
inline OmniLogImportResult expectedImport() {
  OmniLogImportResult r;
  const InkAmounts none{};
  const auto estimate1 = amounts({{0, 1.5}, {10, 2.5}});  // totalPdFileNum 12, estimateTime 3600
  const auto estimate3 = amounts({{5, 0.8}, {8, 0.7}});   // estimateTime 900 only
  const Instant checkStart = local(12, 0, 0);
  r.jobs = {
      // Both passes of the nozzle check, the second cancelled, under the id of its start.
      {"nozzle-check-" + std::to_string(wholeUnixSeconds(checkStart)), "Nozzle check", "CANCELLED",
       "NOZZLE_CHECK", checkStart, local(12, 3, 0), 180, std::nullopt, std::nullopt, none, none,
       std::nullopt, false},
      // Not in the index under pdFileNum 77: the estimate found by its estimateTime.
      {"job-5", "", "FINISHED", std::nullopt, std::nullopt, unixMs(1714479100000), std::nullopt,
       3600, 77, estimate1, none, std::nullopt, true},
      {"job-4", "", "FAILED", std::nullopt, unixMs(1714479000000), std::nullopt, 0, 900,
       std::nullopt, estimate3, none, slots({{0, 1.5}, {1, 2}}), true},
      // Seen twice and merged; no ink of its own, so the estimate of print file 12.
      {"job-1", "Mug wrap", "FINISHED", "ROTATE_ATTACHMENT", unixMs(1714475000000),
       unixMs(1714478500000), 3650, 3600, 12, estimate1, none, std::nullopt, true},
      // Measured ink stays; finishTime 0 gives way to updatedAt.
      {"job-3", "Coaster Caf\xC3\xA9", "CANCELLED", std::nullopt, std::nullopt,
       unixMs(1714476800500), 95, std::nullopt, 99, amounts({{0, 100}, {3, 50}}),
       amounts({{11, 5}}), std::nullopt, false},
  };
  using Kind = CartridgeChangeKind;
  r.cartridgeChanges = {
      // The undated sighting sorts first, at the distant past.
      {"UW|UW24B0001|2024-05-01", local(10, 0, 10, 700), Kind::ink, "White", "UW", "UW24B0000",
       "UW24B0001", 10.0, 200.0},
      {"UC|UC24A0002|2024-05-01", local(10, 30, 5), Kind::ink, "Cyan", "UC", "UC24A0001",
       "UC24A0002", 300.0, 125.0},
      {"moist-1|MF0002|2024-05-01", local(10, 40, 0), Kind::moist, "Moisturizing Fluid 1",
       "moist-1", "MF0001", "MF0002", 90.5, 125.0},
      {"moist-3|MF0005|2024-05-01", local(10, 45, 0), Kind::moist, "Moisturizing Fluid 3",
       "moist-3", "MF0003", "MF0005", 60.0, 125.0},
      // Full (5027), removed (5028), then seen in place again.
      {"waste|installed-103130|2024-05-01", local(10, 31, 30), Kind::waste, "Waste ink cartridge",
       "waste", "full", "installed-103130", std::nullopt, std::nullopt},
  };
  r.alarms = {
      {"5030||2024-05-01T10:22:00.000", local(10, 22, 0), "5030", "error", "",
       "Print platform stuck"},
      {"5128||2024-05-01T10:21:00.000", local(10, 21, 0), "5128", "error", "",
       "Moisturizing liquid cartridge not in place"},
      // Back after a list without it; the code 5027.9 reads as 5027.
      {"5027|Waste ink cartridge full|2024-05-01T10:20:30.000", local(10, 20, 30), "5027",
       "warning", "Waste ink cartridge full", "Waste ink cartridge full"},
      {"5028|Waste ink cartridge not in place|2024-05-01T10:20:10.000", local(10, 20, 10), "5028",
       "error", "Waste ink cartridge not in place", "Waste ink cartridge not in place"},
      {"5107|Black ink low|2024-05-01T10:20:05.000", local(10, 20, 5), "5107", "error",
       "Black ink low", "Insufficient ink"},
      {"5027|Waste ink cartridge full|2024-05-01T10:20:00.000", local(10, 20, 0), "5027", "warning",
       "Waste ink cartridge full", "Waste ink cartridge full"},
  };
  MaintenanceObservation reading;
  reading.values.head1StandardCleanCount = 10;
  reading.values.head1FlashCleanCount = 2;
  reading.values.head1DeepCleanCount = 1;
  reading.values.head2StandardCleanCount = 8;
  reading.values.head2FlashCleanCount = 3;
  reading.values.head2DeepCleanCount = 0;
  reading.values.inkPadCleanedAt = unixMs(1714550400000);
  reading.values.wiperBladeReplacedAt = unixMs(1714550400500);
  reading.source = MaintenanceSource::studio;
  reading.observedAt = local(10, 2, 10, 700);  // equal totals: the later reading
  r.maintenance = reading;
  r.maintenanceCounterSamples = {
      // 119 s after the inkRoad readings of 300 + 200 ml; the next one, 120 s after, collapsed.
      {local(10, 2, 9, 700), 10, 2, 1, 8, 3, 0, 500.0},
      // Undated: the time of the line before it.
      {local(10, 30, 0), 11, 0, 0, 0, 3, 0, std::nullopt},
      {local(10, 30, 5), 12, 0, 0, 0, 4, 0, 125.0},
  };
  r.archivesRead = 0;
  r.logFilesRead = 1;
  r.upsert = {5, 0};
  r.cartridgeUpsert = {5, 0};
  r.alarmUpsert = {6, 0};
  const auto event = [](std::uint64_t n, Instant at, std::string title, std::string detail) {
    return JobEvent{counted(n),     at,          std::move(title), std::move(detail),
                    EventKind::job, std::nullopt};
  };
  r.activityEvents = {
      event(1, local(12, 0, 0), "Nozzle check started", "Pass 1"),
      event(2, local(12, 0, 20), "Nozzle check paused", "Pass 1"),
      event(3, local(12, 0, 40), "Nozzle check cleaning", "Print head cleaning \xC2\xB7 Pass 1"),
      event(4, local(12, 1, 0), "Nozzle check inspecting", "Head 2"),
      event(5, local(12, 1, 30), "Nozzle check result", "Head 2"),
      event(6, local(12, 2, 0), "Nozzle check finished", "Pass 1 \xC2\xB7 2m"),
      event(7, local(12, 2, 30), "Nozzle check started", "Pass 2"),
      event(8, local(12, 3, 0), "Nozzle check cancelled", "Nozzle check"),
  };
  return r;
}

}  // namespace tintwell::fixture
