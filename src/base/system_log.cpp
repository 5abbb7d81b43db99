/*
 * Joins a prefix with a shortened, escaped detail and hands the line to the custom sink if one is
 * set, otherwise to syslog. One mutex covers both replacing and calling the sink, so sink calls
 * run one at a time; the syslog path runs after it is released.
 */
#include "base/system_log.hpp"

#include <syslog.h>

#include <mutex>

namespace tintwell {
namespace {

std::mutex sinkMutex;
LogSink customSink;

int syslogPriority(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return LOG_DEBUG;
    case LogLevel::info:
      return LOG_INFO;
    case LogLevel::error:
      return LOG_ERR;
  }
  return LOG_ERR;
}

// Length of the longest prefix of `text` of at most `limit` bytes that ends on a UTF-8
// character boundary.
std::size_t boundaryAtOrBefore(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // The text is longer than `limit` here, so text[end] exists. If it is a continuation byte, the
  // cut moves back to that character's lead byte.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

std::string sanitizedForLog(std::string_view text, std::size_t limit) {
  static constexpr char hex[] = "0123456789abcdef";
  const std::string_view kept = text.substr(0, boundaryAtOrBefore(text, limit));
  std::string out;
  out.reserve(kept.size() + 3);
  for (const char c : kept) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // A newline becomes \x0a, so a detail cannot begin a new log line.
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  if (kept.size() < text.size()) out += "…";
  return out;
}

void writeLog(LogLevel level, std::string_view category, std::string_view prefix,
              std::string_view detail) {
  std::string line(prefix);
  line += sanitizedForLog(detail);
  {
    std::lock_guard lock(sinkMutex);
    if (customSink) {
      // The sink runs with the mutex held, so it must not call writeLog or setLogSink itself.
      customSink(level, category, line);
      return;
    }
  }
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("com.zelk.Tintwell", LOG_PID, LOG_USER); });
  const std::string cat(category);
  syslog(syslogPriority(level), "[%s] %s", cat.c_str(), line.c_str());
}

void setLogSink(LogSink sink) {
  std::lock_guard lock(sinkMutex);
  customSink = std::move(sink);
}

}  // namespace tintwell
