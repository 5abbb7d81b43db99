#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "base/json_value.hpp"
#include "history/ink_catalogue.hpp"
#include "history/maintenance_snapshot.hpp"

namespace tintwell {

// The link as the user sees it.
enum class LinkPhase { needsAddress, connecting, pairing, reachable, notResponding };
std::string_view rawValue(LinkPhase phase);
std::optional<LinkPhase> linkPhaseFromRawValue(std::string_view text);

// What the printer is doing, from its device state.
enum class PrinterActivity {
  unknown,
  initializing,
  idle,
  cleaning,
  measuring,
  ready,
  processing,
  paused,
  sleeping,
  updating,
  wifiSetup,
  error
};
std::string_view rawValue(PrinterActivity activity);
std::optional<PrinterActivity> printerActivityFromRawValue(std::string_view text);
// The printer's device-state name ("WorkPlay", "Idle", ...), compared exactly; any other
// text is `unknown`.
PrinterActivity printerActivityFromDeviceState(std::string_view deviceState);

// One ink cartridge slot.
struct Cartridge {
  int road = 0;  // ink path, 1 or 2
  int slot = 0;  // position in the ink path, from 1
  std::string serial;
  std::string name;
  InkFamily family = InkFamily::unknown;
  std::optional<double> percent;  // 0 to 100 in steps of 0.1
  bool exists = false;
  bool isLow = false;
  std::optional<double> remainMl;
  std::optional<double> fullMl;

  std::string id() const;  // "road-slot"
  bool isWhiteInk() const;
  bool operator==(const Cartridge&) const = default;
};

// Display order within one family: by the name's place in `orderList` (unlisted names last),
// then by road and slot.
bool cartridgeOrder(const Cartridge& a, const Cartridge& b,
                    std::span<const std::string_view> orderList);

// One moisturizing-fluid tank.
struct FluidTank {
  int index = 0;  // from 1
  std::optional<double> percent;
  bool exists = false;
  std::string serial;
  std::optional<double> remainMl;
  std::optional<double> fullMl;

  int id() const { return index; }
  bool operator==(const FluidTank&) const = default;
};

struct PrintHead {
  int road = 0;
  double celsius = 0;  // steps of 0.1
  std::optional<std::int64_t> workState;

  int id() const { return road; }
  bool operator==(const PrintHead&) const = default;
};

// An alarm active on the printer now.
struct PrinterAlarm {
  std::string code;  // "5027"
  std::string level;
  std::string message;

  std::string id() const;  // "code|message"
  // All three keys are required strings.
  static PrinterAlarm fromJSON(const JSONValue& json);
  JSONValue toJSON() const;
  bool operator==(const PrinterAlarm&) const = default;
};

// Task id to job name.
using JobNames = std::map<std::string, std::string, std::less<>>;

// Everything known about the printer at one moment; a plain value, compared field by field.
struct PrinterSnapshot {
  LinkPhase link = LinkPhase::needsAddress;
  PrinterActivity status = PrinterActivity::unknown;
  bool reachable = false;  // exactly when link is reachable
  std::string deviceName;
  std::string serialNumber;
  std::string firmwareVersion;
  std::string macAddress;
  std::vector<Cartridge> cartridges;  // by road, then slot
  std::vector<PrintHead> heads;       // by road
  std::vector<FluidTank> fluids;      // by index
  std::optional<double> ambientCelsius;
  std::optional<double> ambientHumidity;
  std::optional<bool> frontDoorOpen;
  std::optional<bool> rearDoorOpen;
  std::optional<bool> coverOpen;
  std::optional<bool> filterInstalled;
  std::optional<bool> wasteTankPresent;
  std::optional<bool> wasteTankFull;
  std::vector<PrinterAlarm> alarms;  // in the printer's order
  std::optional<std::string> jobName;
  std::optional<double> jobProgress;             // percent
  std::optional<std::int64_t> jobTimeRemaining;  // seconds
  std::optional<std::int64_t> taskTime;          // seconds
  std::optional<std::int64_t> lastJobTime;       // seconds
  std::optional<std::int64_t> queuedJobs;
  std::optional<std::int64_t> workingSeconds;
  std::optional<std::int64_t> standbySeconds;
  std::optional<std::int64_t> sessionCount;
  std::optional<std::int64_t> uvLampSeconds;
  std::optional<std::int64_t> airPurifierSeconds;
  std::optional<Instant> lastSuccessfulCheck;
  std::optional<Instant> lastSensorUpdate;
  std::string statusMessage;
  JobNames jobNames;
  std::optional<MaintenanceObservation> maintenanceObservation;

  // The printer edition, from its cartridges and heads.
  InkFamily edition() const;
  // The cartridges of one family in display order.
  std::vector<Cartridge> cartridgesIn(InkFamily family) const;
  // Cartridges of no known family whose serial has more than 7 characters.
  std::vector<Cartridge> unrecognizedCartridges() const;

  bool operator==(const PrinterSnapshot&) const = default;
};

}  // namespace tintwell
