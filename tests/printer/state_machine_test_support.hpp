#pragma once

// Shared helpers of the PrinterStateMachine tests.

#include <cstdint>
#include <string_view>

#include "base/instant.hpp"
#include "base/json_value.hpp"
#include "base/uuid.hpp"
#include "printer/printer_state_machine.hpp"

namespace tintwell::test_support {

inline JSONValue json(std::string_view text) {
  return JSONValue::parse(text);
}

// An instant some seconds after 2024-01-01 00:00:00 UTC.
inline Instant at(std::int64_t seconds) {
  return instantFromUnixMicroseconds((1'704'067'200 + seconds) * 1'000'000);
}

// Ids 00000000-0000-0000-0000-000000000001, ...02 and so on.
inline UUIDSource countingUUIDs() {
  return [n = std::uint8_t{0}]() mutable {
    UUID id;
    id.bytes[15] = ++n;
    return id;
  };
}

inline UUID countedUUID(std::uint8_t n) {
  UUID id;
  id.bytes[15] = n;
  return id;
}

// A state machine whose link has logged in, as the session leaves it before polling.
inline PrinterStateMachine loggedInMachine() {
  PrinterStateMachine machine(countingUUIDs());
  machine.setLink(LinkPhase::connecting, "Connecting to 192.168.1.20\xE2\x80\xA6");
  machine.setLink(LinkPhase::reachable, "");
  machine.setLoggedIn(true);
  return machine;
}

}  // namespace tintwell::test_support
