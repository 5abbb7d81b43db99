#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tintwell {

enum class LogLevel { debug, info, error };

// Text from outside (printer messages, error texts) as it may appear in the log: cut to
// `limit` bytes without splitting a UTF-8 sequence, control characters escaped as \xNN.
std::string sanitizedForLog(std::string_view text, std::size_t limit = 256);

// Writes "<prefix><sanitized detail>" to the system log under "com.zelk.Tintwell" with the
// given category. The detail is always passed as an argument, never as a format.
void writeLog(LogLevel level, std::string_view category, std::string_view prefix,
              std::string_view detail);

// Tests (and other platforms) may route the log elsewhere; an empty function restores syslog.
using LogSink = std::function<void(LogLevel, std::string_view category, std::string_view line)>;
void setLogSink(LogSink sink);

}  // namespace tintwell
