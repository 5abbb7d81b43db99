#include "link/time_zone_name.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "base/unicode_text.hpp"

namespace tintwell {
namespace {

std::string linkTarget(const char* path) {
  std::array<char, 4096> buffer;
  const ssize_t n = ::readlink(path, buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::string smallFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::array<char, 512> buffer;
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::string timeZoneNameFrom(const char* tz, std::string_view localtimeTarget,
                             std::string_view timezoneFile) {
  if (tz != nullptr) {
    std::string_view name(tz);
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    if (!name.empty()) return std::string(name);
  }
  constexpr std::string_view marker = "zoneinfo/";
  if (const auto at = localtimeTarget.find(marker); at != std::string_view::npos) {
    const std::string_view name = localtimeTarget.substr(at + marker.size());
    if (!name.empty()) return std::string(name);
  }
  std::string_view line = timezoneFile.substr(0, timezoneFile.find('\n'));
  line = trimmedView(line);
  if (!line.empty()) return std::string(line);
  return "UTC";
}

std::string currentTimeZoneName() {
  return timeZoneNameFrom(std::getenv("TZ"), linkTarget("/etc/localtime"),
                          smallFile("/etc/timezone"));
}

}  // namespace tintwell
