#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/instant.hpp"

namespace tintwell {

// Readers of "key: value" text in log lines.

// The text of capture group 1 of the first match of `pattern` in `text`; nothing when the
// pattern does not compile, nothing matches or group 1 took no part.
std::optional<std::string> firstCapture(std::string_view pattern, std::string_view text);

// `key` followed by ": " and a signed decimal integer; nothing beyond the 64-bit range.
// The key is put into the pattern as it stands: keys are fixed identifiers.
std::optional<std::int64_t> intField(std::string_view key, std::string_view text);

// `key` followed by ": " and a decimal number: seconds since 1970, or milliseconds from
// 10^12 on; nothing for 0, a negative value or a value out of range.
std::optional<Instant> logDateField(std::string_view key, std::string_view text);

}  // namespace tintwell
