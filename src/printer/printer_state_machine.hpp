#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "base/json_value.hpp"
#include "base/uuid.hpp"
#include "history/completed_job_record.hpp"
#include "printer/job_event.hpp"
#include "printer/printer_snapshot.hpp"

namespace tintwell {

// One cartridge slot as the state machine remembers it between messages.
struct StoredCartridge {
  Cartridge cartridge;
  // The last non-negative "remain_ml" / "full_ml"; absent when none came or the last was negative.
  std::optional<double> remain;
  std::optional<double> full;
  // The ink name the printer itself gave, or the one carried over a replacing poll.
  std::optional<std::string> reportedName;

  friend bool operator==(const StoredCartridge&, const StoredCartridge&) = default;
};

// One moisturizing-fluid tank as remembered between messages.
struct StoredFluid {
  std::optional<double> remain;
  std::optional<double> full;
  bool exists = true;
  std::string serial;

  friend bool operator==(const StoredFluid&, const StoredFluid&) = default;
};

// The job the printer is running or last reported.
struct ActiveJob {
  std::optional<std::string> id;
  std::optional<std::string> name;  // as reported, not trimmed
  std::optional<std::int64_t> done;
  std::optional<std::int64_t> total;
  std::optional<std::int64_t> elapsed;
  std::optional<std::int64_t> estimate;

  friend bool operator==(const ActiveJob&, const ActiveJob&) = default;
};

// The family and display name of a cartridge's ink.
struct InkIdentity {
  InkFamily family = InkFamily::unknown;
  std::string name;

  friend bool operator==(const InkIdentity&, const InkIdentity&) = default;
};

// What a task update hands back: a "Job failed" event and the record of an ended job.
struct TaskUpdateResult {
  std::optional<JobEvent> event;
  std::optional<CompletedJobRecord> record;

  friend bool operator==(const TaskUpdateResult&, const TaskUpdateResult&) = default;
};

// The ink of a cartridge from the ink code in its serial (characters 7 and 8).
InkIdentity inkIdentity(std::string_view serial, std::int64_t road, std::int64_t slot);
// An ink name as the printer reports it ("UV-FW", "fw", "UV Cyan") in the form the views use.
std::string canonicalInkName(std::string_view name);
// The ink that sits in a slot of the dual-head UV printer when nothing else names it.
std::optional<InkIdentity> dualUVDefaultInk(std::int64_t road, std::int64_t slot);

// Folds every poll response and pushed report of the printer into the live snapshot.
//
// A plain value owned by the printer session and used from its executor only. Every applier
// reads the printer's JSON leniently: a missing key or a value of another kind leaves its field
// as it was, and nothing throws. "now" is passed in by the caller.
//
// Printer numbers that become store keys are checked: zero-based route, tank id and tank index
// must lie in 0..31 and one-based ink paths, slots and tank numbers in 1..32; anything else is
// treated as if the number were missing.
class PrinterStateMachine {
 public:
  static constexpr std::int64_t maxPrinterNumber = 32;

  // `newEventID` makes the ids of the job events the state machine produces.
  explicit PrinterStateMachine(UUIDSource newEventID = UUID::random);

  const PrinterSnapshot& snapshot() const { return snapshot_; }
  const std::map<std::string, StoredCartridge>& cartridgeStore() const { return cartridgeStore_; }
  const std::map<std::int64_t, StoredFluid>& fluidStore() const { return fluidStore_; }
  const std::map<std::int64_t, double>& headTemps() const { return headTemps_; }
  const std::map<std::int64_t, std::int64_t>& headStates() const { return headStates_; }
  const ActiveJob& active() const { return active_; }
  const JobNames& jobNameByID() const { return snapshot_.jobNames; }

  // --- Link ---------------------------------------------------------------------------------

  // Sets the phase; an empty message keeps the current status text. Any phase other than
  // reachable also ends the logged-in state.
  void setLink(LinkPhase phase, std::string_view message);
  // The session calls this with true once the current link has logged in, and with false when
  // the link ends. Appliers mark the link reachable (and clear the status text) only while
  // logged in, so that a report pushed during pairing cannot close the pairing prompt.
  void setLoggedIn(bool loggedIn);
  bool loggedIn() const { return loggedIn_; }

  // --- Device status and alarms ---------------------------------------------------------------

  // "/v1/project/device/peripheral-status", and the door and lid reports wrapped as
  // {"doors": [{"type": 1 or 2, "status": state}]} or {"lid": state}.
  void applyDoors(const JSONValue& value, Instant now);
  // "/v1/project/device/temp-humity", "/v1/project/peripheral/temp_humity".
  void applyTempHumidity(const JSONValue& value, Instant now);
  // "/v1/project/device/config/all" (an object, or JSON text of one inside a string).
  void applyCounters(const JSONValue& value, Instant now);
  // "/v1/platform/device/machine-info".
  void applyDeviceInfo(const JSONValue& value, Instant now);
  // "/v1/platform/wifi/connected-info".
  void applyMacAddress(const JSONValue& value, Instant now);
  // The "mode" text of "/v1/platform/device/state".
  void applyDeviceState(std::string_view deviceState, Instant now);
  // "/v1/platform/device/alarm": only an array changes anything.
  void applyAlarms(const JSONValue& value, Instant now);
  // "/v1/project/peripheral/waste_tank_status", and the "waste" member of the tank poll.
  void applyWasteTank(const JSONValue& value, Instant now);

  // A string holding JSON text becomes the parsed value; anything else comes back unchanged.
  static JSONValue decodeEmbeddedJSON(const JSONValue& value);
  static std::optional<PrinterAlarm> parseAlarm(const JSONValue& value);

  // --- Cartridges, fluids and heads -----------------------------------------------------------

  // "/v1/project/device/ink-tank" (replacing), the "ink_tanks" member of "/v1/project/device/info"
  // (not replacing).
  void applyInkTanks(const JSONValue& value, bool replacing, Instant now);
  // Merges one cartridge object into the slot's entry; refuses a road or slot outside 1..32.
  void upsertCartridge(std::int64_t road, std::int64_t slot, const JSONValue& cartridge,
                       const std::optional<std::string>& reportedName, bool dualUVLayout);
  // "/v1/project/peripheral/ink_tank_status" with its zero-based "route" and "tank_id".
  void applyInkTankStatus(std::int64_t route, std::int64_t tankID, const JSONValue& value,
                          Instant now);
  // "/v1/project/device/maintenance-tank" (replacing), the whole "/v1/project/device/info" value
  // (not replacing).
  void applyFluidTanks(const JSONValue& value, bool replacing, Instant now);
  // Merges one tank object into the entry of the one-based index; refuses one outside 1..32.
  void upsertFluid(std::int64_t index, const JSONValue& tank);
  void rebuildFluids();
  // "/v1/project/device/printer-head-param" (replacing), the "printer_head_param" member of
  // "/v1/project/device/info" (not replacing): a head list or an object holding one.
  void applyHeadParams(const JSONValue& value, bool replacing, Instant now);

  // --- Tasks and job progress -----------------------------------------------------------------

  // "/v1/project/task/list"; returns the records of the ended tasks it lists.
  std::vector<CompletedJobRecord> applyTaskLists(const JSONValue& value, Instant now);
  // The "info" task object of "/v1/project/task/printing-task-update".
  TaskUpdateResult applyTaskUpdate(const JSONValue& task, Instant now);
  // The remembered name of a task, else the id itself; the empty text for an empty id.
  std::string jobName(std::string_view id) const;
  void rememberJobName(const JSONValue& task);
  void updateActiveJob(const JSONValue& task);
  void syncActiveJob();

  // --- Pushed reports that set fields directly ------------------------------------------------

  // "/v1/project/device/info": ink tanks, fluids, climate, heads and the air-purifier time,
  // each from its own member, none replacing.
  void applyDeviceInfoReport(const JSONValue& value, Instant now);
  // "/v1/project/peripheral/air_purifier_run_time": needs an integer "airPurifierRunTime".
  void applyAirPurifierRunTime(const JSONValue& value, Instant now);
  // "/v1/project/peripheral/moisture_tank_status": needs a zero-based integer "index".
  void applyMoistureTankStatus(const JSONValue& value, Instant now);
  // A job-process notification names the running task; a different id starts a fresh job, so
  // the new job never inherits the old one's progress or elapsed time. An empty id is ignored.
  void setActiveJobID(std::string_view taskID);

 private:
  void confirmLink();
  void rebuildCartridges();
  void clearJobFields();

  PrinterSnapshot snapshot_;
  std::map<std::string, StoredCartridge> cartridgeStore_;
  std::map<std::int64_t, StoredFluid> fluidStore_;
  std::map<std::int64_t, double> headTemps_;
  std::map<std::int64_t, std::int64_t> headStates_;
  ActiveJob active_;
  bool loggedIn_ = false;
  UUIDSource newEventID_;
};

}  // namespace tintwell
