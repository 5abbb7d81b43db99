// PrinterStateMachine: the link phase, doors, climate, counters, identity, device state,
// alarms and the waste tank.

#include "printer/printer_state_machine.hpp"

#include <utility>

#include "base/number_text.hpp"
#include "history/maintenance_snapshot.hpp"
#include "printer/printer_state_machine_internal.hpp"

namespace tintwell {

using namespace state_machine_detail;

// An empty function is replaced by random ids, so newEventID_ can be called without a check.
PrinterStateMachine::PrinterStateMachine(UUIDSource newEventID)
    : newEventID_(newEventID ? std::move(newEventID) : UUIDSource(UUID::random)) {}

// Sets link and reachable together, since reachable must be true exactly when the phase is
// reachable. An empty message keeps the previous status text. Leaving the reachable phase also
// drops the login, so confirmLink does nothing until setLoggedIn(true) is called again.
void PrinterStateMachine::setLink(LinkPhase phase, std::string_view message) {
  snapshot_.link = phase;
  snapshot_.reachable = phase == LinkPhase::reachable;
  if (!message.empty()) snapshot_.statusMessage = std::string(message);
  if (phase != LinkPhase::reachable) loggedIn_ = false;
}

void PrinterStateMachine::setLoggedIn(bool loggedIn) {
  loggedIn_ = loggedIn;
}

// Called after applied data to show that the printer is answering. The login check keeps data
// handled while logged out from overriding a phase such as pairing. Success also clears the status
// message left by setLink.
void PrinterStateMachine::confirmLink() {
  if (!loggedIn_) return;
  snapshot_.link = LinkPhase::reachable;
  snapshot_.reachable = true;
  snapshot_.statusMessage.clear();
}

// Updates only what the value contains: a door without both a status and a type is skipped, and an
// absent lid or filter keeps its last known state. Both time stamps move forward even when no
// field was found.
void PrinterStateMachine::applyDoors(const JSONValue& value, Instant now) {
  if (const auto* doors = arrayMember(value, "doors")) {
    for (const JSONValue& door : *doors) {
      const auto open = boolMember(door, "status");
      const auto type = intMember(door, "type");
      if (!open || !type) continue;
      if (*type == 1) snapshot_.frontDoorOpen = *open;
      if (*type == 2) snapshot_.rearDoorOpen = *open;
    }
  }
  if (const auto lid = boolMember(value, "lid")) snapshot_.coverOpen = *lid;
  if (const auto filter = boolMember(value, "filter")) snapshot_.filterInstalled = *filter;
  snapshot_.lastSuccessfulCheck = now;
  snapshot_.lastSensorUpdate = now;
  confirmLink();
}

// Readings are rounded to tenths, and a missing one leaves the old value in place.
void PrinterStateMachine::applyTempHumidity(const JSONValue& value, Instant now) {
  if (const auto temp = numberMember(value, "temp"))
    snapshot_.ambientCelsius = roundedToTenth(*temp);
  // "humity" is the printer's own spelling; it wins over the correct one.
  if (const auto humidity = numberMember(value, "humity")) {
    snapshot_.ambientHumidity = roundedToTenth(*humidity);
  } else if (const auto humidity = numberMember(value, "humidity")) {
    snapshot_.ambientHumidity = roundedToTenth(*humidity);
  }
  snapshot_.lastSuccessfulCheck = now;
  snapshot_.lastSensorUpdate = now;
  confirmLink();
}

// Accepts a value that is either JSON itself or a string holding JSON text. A string that does not
// parse is returned unchanged instead of raising an error. Only one level is unwrapped.
JSONValue PrinterStateMachine::decodeEmbeddedJSON(const JSONValue& value) {
  const std::string* text = value.stringValue();
  if (text == nullptr) return value;
  try {
    return JSONValue::parse(*text);
  } catch (const JSONParseError&) {
    return value;
  }
}

namespace {

// The standby time as a string of hours ("1.5"), in whole seconds truncated toward zero.
std::optional<std::int64_t> standbySecondsFromHoursText(std::string_view text) {
  // For example, "1.5" becomes 1.5 * 3600 = 5400 seconds; text that is not a number gives nothing.
  const auto hours = parseCDouble(text);
  if (!hours) return std::nullopt;
  // truncatedInt64 refuses NaN, the infinities and anything beyond 64 bits.
  return truncatedInt64(*hours * 3600.0);
}

}  // namespace

void PrinterStateMachine::applyCounters(const JSONValue& value, Instant now) {
  // Every lookup below must use the decoded v, as the counters may arrive wrapped in a string.
  const JSONValue v = decodeEmbeddedJSON(value);
  if (const auto seconds = intMember(v, "processTotalTime")) snapshot_.workingSeconds = *seconds;
  if (const JSONValue* standby = v.member("standbyTime")) {
    // The type decides the unit: an integer is taken as seconds, a string as hours, so 5400 and
    // "1.5" store the same time.
    if (const auto seconds = standby->intValue()) {
      snapshot_.standbySeconds = *seconds;
    } else if (const std::string* hours = standby->stringValue()) {
      if (const auto seconds = standbySecondsFromHoursText(*hours))
        snapshot_.standbySeconds = *seconds;
    }
  }
  if (const auto count = intMember(v, "processCount")) snapshot_.sessionCount = *count;
  if (const auto seconds = intMember(v, "uvLampRunTime")) snapshot_.uvLampSeconds = *seconds;
  if (const auto seconds = intMember(v, "airPurifierRunTime"))
    snapshot_.airPurifierSeconds = *seconds;

  MaintenanceObservation observation;
  observation.values =
      MaintenanceValues::read([&](std::string_view key) { return jsonInt(v, key); },
                              [&](std::string_view key) { return jsonDate(v, key); });
  observation.source = MaintenanceSource::live;
  observation.observedAt = now;
  // An answer without any maintenance value must not replace the last useful observation.
  if (observation.hasAnyValue()) snapshot_.maintenanceObservation = std::move(observation);

  snapshot_.lastSuccessfulCheck = now;
  confirmLink();
}

// Empty or missing texts are ignored, so a partial answer cannot erase an identity already known.
void PrinterStateMachine::applyDeviceInfo(const JSONValue& value, Instant now) {
  if (const auto* name = nonEmptyStringMember(value, "deviceName")) snapshot_.deviceName = *name;
  if (const auto* serial = nonEmptyStringMember(value, "sn")) snapshot_.serialNumber = *serial;
  if (const JSONValue* firmware = value.member("firmware")) {
    if (const auto* version = nonEmptyStringMember(*firmware, "version")) {
      snapshot_.firmwareVersion = *version;
    }
  }
  snapshot_.lastSuccessfulCheck = now;
  confirmLink();
}

void PrinterStateMachine::applyMacAddress(const JSONValue& value, Instant now) {
  if (const auto* mac = nonEmptyStringMember(value, "mac_addr")) snapshot_.macAddress = *mac;
  snapshot_.lastSuccessfulCheck = now;
  confirmLink();
}

// Unlike the answers that call confirmLink, a device state changes neither the link phase nor
// lastSuccessfulCheck. An unfamiliar name still overwrites the status, with unknown.
void PrinterStateMachine::applyDeviceState(std::string_view deviceState, Instant now) {
  snapshot_.status = printerActivityFromDeviceState(deviceState);
  snapshot_.lastSensorUpdate = now;
}

void PrinterStateMachine::applyAlarms(const JSONValue& value, Instant now) {
  const auto* elements = value.arrayValue();
  // A value that is not an array keeps the current alarms, whereas an empty array clears them.
  if (elements == nullptr) return;
  std::vector<PrinterAlarm> alarms;
  for (const JSONValue& element : *elements) {
    if (auto alarm = parseAlarm(element)) alarms.push_back(std::move(*alarm));
  }
  // The list is replaced as a whole, so alarms absent from the new value disappear.
  snapshot_.alarms = std::move(alarms);
  snapshot_.lastSensorUpdate = now;
}

// Code and level may each be a string or an integer; the number 5027 becomes the text "5027".
std::optional<PrinterAlarm> PrinterStateMachine::parseAlarm(const JSONValue& value) {
  std::string code;
  std::string message;
  if (const JSONValue* info = value.member("info")) {
    if (const auto* text = stringMember(*info, "code")) {
      code = *text;
    } else if (const auto number = intMember(*info, "code")) {
      code = formatInteger(*number);
    }
    if (const auto* text = stringMember(*info, "message")) message = *text;
  }
  std::string level;
  if (const auto* text = stringMember(value, "level")) {
    level = *text;
  } else if (const auto number = intMember(value, "level")) {
    level = formatInteger(*number);
  }
  // A level alone does not make an alarm; a code or a message is needed.
  if (code.empty() && message.empty()) return std::nullopt;
  return PrinterAlarm{std::move(code), std::move(level), std::move(message)};
}

void PrinterStateMachine::applyWasteTank(const JSONValue& value, Instant now) {
  if (const auto present = boolMember(value, "exist")) snapshot_.wasteTankPresent = *present;
  // Level 2 means full and any other integer means not full; without a level the last state stays.
  if (const auto level = intMember(value, "level")) snapshot_.wasteTankFull = *level == 2;
  snapshot_.lastSensorUpdate = now;
}

// Spreads one combined report over the handlers for its parts. Ink tanks and heads are handed
// their own member, while the fluid, climate and purifier handlers look up their keys in the whole
// report. Since applyTempHumidity runs unconditionally, each report refreshes both time stamps
// and, when logged in, confirms the link, even without climate readings.
void PrinterStateMachine::applyDeviceInfoReport(const JSONValue& value, Instant now) {
  if (const JSONValue* inkTanks = value.member("ink_tanks")) applyInkTanks(*inkTanks, false, now);
  applyFluidTanks(value, false, now);
  applyTempHumidity(value, now);
  if (const JSONValue* heads = value.member("printer_head_param"))
    applyHeadParams(*heads, false, now);
  applyAirPurifierRunTime(value, now);
}

void PrinterStateMachine::applyAirPurifierRunTime(const JSONValue& value, Instant now) {
  const auto seconds = intMember(value, "airPurifierRunTime");
  // Returning here leaves the time stamp alone when the counter is missing. The field is shared
  // with applyCounters, so the latest value from either wins.
  if (!seconds) return;
  snapshot_.airPurifierSeconds = *seconds;
  snapshot_.lastSensorUpdate = now;
}

}  // namespace tintwell
