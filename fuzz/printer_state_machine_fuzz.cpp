// Feeds one printer message, parsed from arbitrary text, to every applier of the state
// machine, bare and inside the shapes the session builds for pushed reports. No applier may
// throw, and the snapshot must keep its ordering and range invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json_value.hpp"
#include "printer/printer_state_machine.hpp"
#include "snapshot_invariants.hpp"

namespace {

using tintwell::Instant;
using tintwell::JSONValue;
using tintwell::PrinterStateMachine;

// An empty violation list is the only pass. Aborting, unlike throwing, cannot be swallowed by the
// catch blocks around the calls.
void checkInvariants(const PrinterStateMachine& m) {
  if (!tintwell::test_support::snapshotInvariantViolations(m).empty()) std::abort();
}

// Gives the fallback both when no member is found under the key and when the member has no integer
// value, so any parsed message yields some route and tank number.
std::int64_t memberOr(const JSONValue& v, std::string_view key, std::int64_t fallback) {
  const JSONValue* member = v.member(key);
  const auto n = member ? member->intValue() : std::nullopt;
  return n ? *n : fallback;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JSONValue v;
  try {
    v = JSONValue::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const tintwell::JSONParseError&) {
    // Text that is not JSON is no finding. Only the parse error is caught here, so another
    // exception from the parser would escape and end the run.
    return 0;
  }
  // The fixed time and the constant UUID leave the input bytes as the only variable, so a failing
  // input fails again on replay.
  const Instant now = tintwell::instantFromUnixMicroseconds(1'700'000'000'000'000);
  PrinterStateMachine m([] { return tintwell::UUID{}; });
  m.setLink(tintwell::LinkPhase::reachable, "");
  m.setLoggedIn(true);
  try {
    // Both passes use one machine, so the second, with replacing false, starts from the state the
    // first one left.
    for (const bool replacing : {true, false}) {
      m.applyDoors(v, now);
      m.applyInkTanks(v, replacing, now);
      m.applyFluidTanks(v, replacing, now);
      m.applyTempHumidity(v, now);
      m.applyHeadParams(v, replacing, now);
      m.applyTaskLists(v, now);
      m.applyCounters(v, now);
      m.applyDeviceInfo(v, now);
      m.applyMacAddress(v, now);
      m.applyAlarms(v, now);
      m.applyWasteTank(v, now);
      m.applyDeviceInfoReport(v, now);
      m.applyAirPurifierRunTime(v, now);
      m.applyMoistureTankStatus(v, now);
      m.applyInkTankStatus(memberOr(v, "route", 0), memberOr(v, "tank_id", 0), v, now);
      m.applyTaskUpdate(v, now);
      if (const auto* mode = v.stringValue()) m.applyDeviceState(*mode, now);
      // An array is also walked element by element, each applied on top of the state left by those
      // before it.
      if (const auto* elements = v.arrayValue()) {
        for (const JSONValue& e : *elements) {
          m.applyTaskUpdate(e, now);
          m.applyInkTankStatus(memberOr(e, "route", 0), memberOr(e, "tank_id", 0), e, now);
          m.applyMoistureTankStatus(e, now);
          if (const auto* id = e.stringValue()) m.setActiveJobID(*id);
        }
      }
      checkInvariants(m);
    }
  } catch (...) {
    std::abort();
  }
  return 0;
}
