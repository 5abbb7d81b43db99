#pragma once

// "key: value" fields of Studio log text. Each pattern is the key followed by a fixed suffix;
// the match may start anywhere, so a key also matches as the tail of a longer key ("id" finds
// "taskid: '7'"). The keys that Studio's lines carry have their patterns compiled once, on
// first use; any other key compiles its own and keeps it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/instant.hpp"

namespace tintwell {

class LogFields {
 public:
  // key ": (-?\d+)": a signed 64-bit integer; beyond the range gives nothing.
  static std::optional<std::int64_t> integer(std::string_view key, std::string_view text);
  // key ": (-?\d+(?:\.\d+)?)": a double; one too long to be finite gives nothing.
  static std::optional<double> number(std::string_view key, std::string_view text);
  // The same number as a date: seconds since 1970, milliseconds from 10^12 on; nothing for 0,
  // a negative value or one out of range.
  static std::optional<Instant> date(std::string_view key, std::string_view text);
  // key ": '([^']*)'", else the same with double quotes: the text between, possibly empty.
  static std::optional<std::string_view> text(std::string_view key, std::string_view text);
  // key ": '(\[[^\]]*\])'", else with double quotes: the array's text, brackets included.
  static std::optional<std::string_view> doubleArray(std::string_view key, std::string_view text);
};

inline std::optional<double> doubleField(std::string_view key, std::string_view text) {
  return LogFields::number(key, text);
}
inline std::optional<std::string_view> textField(std::string_view key, std::string_view text) {
  return LogFields::text(key, text);
}
inline std::optional<std::string_view> doubleArrayField(std::string_view key,
                                                        std::string_view text) {
  return LogFields::doubleArray(key, text);
}

}  // namespace tintwell
