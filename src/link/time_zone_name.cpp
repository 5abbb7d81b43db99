#include "link/time_zone_name.hpp"

#include <fcntl.h>
#include <sys/stat.h>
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

// The variants folders hold the same zones under the same names.
std::string_view withoutVariantFolder(std::string_view name) {
  for (std::string_view folder : {std::string_view("posix/"), std::string_view("right/")}) {
    if (name.starts_with(folder)) return name.substr(folder.size());
  }
  return name;
}

// The database name in a path into the zone folder; empty when the path is not in one. The
// last "zoneinfo/" counts, so that a link such as "../usr/share/zoneinfo/Europe/Paris" or a
// zone folder below another folder of that name still gives the zone.
std::string_view nameBelowZoneFolder(std::string_view path) {
  constexpr std::string_view marker = "zoneinfo/";
  const auto at = path.rfind(marker);
  if (at == std::string_view::npos || (at > 0 && path[at - 1] != '/')) return {};
  return withoutVariantFolder(path.substr(at + marker.size()));
}

// The zone TZ names, if it names one by a name we can tell.
std::optional<std::string_view> zoneOfTZ(std::string_view tz,
                                         const std::function<bool(std::string_view)>& isZone) {
  if (tz.starts_with(':')) tz.remove_prefix(1);
  if (tz.empty() || !isZone(tz)) return std::nullopt;
  const std::string_view name =
      tz.starts_with('/') ? nameBelowZoneFolder(tz) : withoutVariantFolder(tz);
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

std::string timeZoneNameFrom(std::optional<std::string_view> tz, std::string_view localtimeTarget,
                             std::string_view timezoneFile,
                             const std::function<bool(std::string_view)>& namesZoneFile) {
  if (tz) {
    // The C library reads an empty name, with or without the colon, as UTC.
    if (*tz == "" || *tz == ":") return "UTC";
    if (auto name = zoneOfTZ(*tz, namesZoneFile)) return std::string(*name);
  }
  if (auto name = nameBelowZoneFolder(localtimeTarget); !name.empty()) return std::string(name);
  const std::string_view line =
      withoutVariantFolder(trimmedView(timezoneFile.substr(0, timezoneFile.find('\n'))));
  if (!line.empty()) return std::string(line);
  return "UTC";
}

bool namesZoneFile(std::string_view tz, std::string_view zoneFolder) {
  std::string path;
  if (!tz.starts_with('/')) {
    path = zoneFolder;
    path += '/';
  }
  path += tz;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string currentTimeZoneName() {
  const char* tz = std::getenv("TZ");
  const char* folder = std::getenv("TZDIR");  // where the C library looks for zone names
  const std::string zoneFolder = folder && *folder ? folder : "/usr/share/zoneinfo";
  return timeZoneNameFrom(
      tz ? std::optional<std::string_view>(tz) : std::nullopt, linkTarget("/etc/localtime"),
      smallFile("/etc/timezone"),
      [&zoneFolder](std::string_view value) { return namesZoneFile(value, zoneFolder); });
}

}  // namespace tintwell
