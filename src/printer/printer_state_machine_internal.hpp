#pragma once

// Helpers shared by the source files of PrinterStateMachine; not part of its interface.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace tintwell::state_machine_detail {

// Multiplied by 10, rounded half away from zero, divided by 10.
inline double roundedToTenth(double x) {
  return std::round(x * 10.0) / 10.0;
}

// At most 100; NaN stays NaN (unlike fmin, which would turn it into 100).
inline double cappedAt100(double x) {
  return 100.0 < x ? 100.0 : x;
}

// Shared by cartridges and fluid tanks: absent unless both are known and full > 0; capped at
// 100 and rounded to 0.1; anything that is not a number >= 0 gives 0.
inline std::optional<double> fillPercentage(std::optional<double> remain,
                                            std::optional<double> full) {
  if (!remain || !full || !(*full > 0)) return std::nullopt;
  const double r = *remain / *full * 100.0;
  const double p = roundedToTenth(cappedAt100(r));
  return p >= 0 ? p : 0.0;
}

inline bool isOneBasedPrinterNumber(std::int64_t n, std::int64_t max) {
  return n >= 1 && n <= max;
}

// The member when it is a string (empty or not).
inline const std::string* stringMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member ? member->stringValue() : nullptr;
}

// The member when it is a non-empty string.
inline const std::string* nonEmptyStringMember(const JSONValue& value, std::string_view key) {
  const std::string* text = stringMember(value, key);
  return text && !text->empty() ? text : nullptr;
}

inline std::optional<std::int64_t> intMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member ? member->intValue() : std::nullopt;
}

inline std::optional<double> numberMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member ? member->numberValue() : std::nullopt;
}

inline std::optional<bool> boolMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member ? member->boolValue() : std::nullopt;
}

inline const JSONValue::Array* arrayMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member ? member->arrayValue() : nullptr;
}

}  // namespace tintwell::state_machine_detail
