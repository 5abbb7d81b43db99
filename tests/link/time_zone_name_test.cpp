// The time-zone name the login sends, from TZ and the system's zone settings.

#include "link/time_zone_name.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace tintwell {
namespace {

namespace fs = std::filesystem;

// The TZ values that name zone files on the imagined system.
bool isZoneFile(std::string_view tz) {
  static const std::set<std::string_view> files = {
      "Europe/Berlin",
      "Asia/Kolkata",
      "UTC",
      "EST5EDT",  // a legacy zone whose name reads like a rule
      "posix/Europe/Berlin",
      "right/Asia/Tokyo",
      "posixrules",
      "/usr/share/zoneinfo/Europe/Berlin",
      "/usr/share/zoneinfo/posix/America/Sao_Paulo",
      "/home/me/zoneinfo/right/Asia/Beirut",
      "/etc/localtime",
      "/home/me/my-zone",
  };
  return files.contains(tz);
}

TEST(TimeZoneName, Sources) {
  constexpr std::string_view berlinLink = "/usr/share/zoneinfo/Europe/Berlin";
  struct Case {
    std::optional<std::string_view> tz;
    std::string_view localtimeTarget;
    std::string_view timezoneFile;
    std::string_view name;
  } cases[] = {
      // TZ naming a zone wins over the system's settings.
      {":Europe/Berlin", "/usr/share/zoneinfo/UTC", "Etc/UTC\n", "Europe/Berlin"},
      {"Asia/Kolkata", "", "", "Asia/Kolkata"},
      {"UTC", berlinLink, "", "UTC"},
      {"EST5EDT", berlinLink, "", "EST5EDT"},
      {"posixrules", berlinLink, "", "posixrules"},
      {"posix/Europe/Berlin", "", "", "Europe/Berlin"},
      {"right/Asia/Tokyo", "", "", "Asia/Tokyo"},
      {":/usr/share/zoneinfo/Europe/Berlin", "", "", "Europe/Berlin"},
      {":/usr/share/zoneinfo/posix/America/Sao_Paulo", berlinLink, "", "America/Sao_Paulo"},
      {"/home/me/zoneinfo/right/Asia/Beirut", "", "", "Asia/Beirut"},
      // Set but empty, with or without the colon: UTC, whatever the system says.
      {"", berlinLink, "Europe/Berlin", "UTC"},
      {":", "/usr/share/zoneinfo/America/New_York", "", "UTC"},
      // Rule strings, unknown names and paths that say no name: the system's zone.
      {"CET-1CEST,M3.5.0,M10.5.0/3", berlinLink, "", "Europe/Berlin"},
      {":CET-1CEST,M3.5.0,M10.5.0/3", "", "Europe/Rome\n", "Europe/Rome"},
      {"JST-9", "", "", "UTC"},
      {"Mars/Olympus", berlinLink, "", "Europe/Berlin"},
      {"Europe", berlinLink, "", "Europe/Berlin"},  // a folder, not a zone
      {":/etc/localtime", "/usr/share/zoneinfo/Asia/Kolkata", "", "Asia/Kolkata"},
      {"/home/me/my-zone", "", "Asia/Kolkata", "Asia/Kolkata"},
      {"/usr/share/zoneinfo/Europe/Nowhere", berlinLink, "", "Europe/Berlin"},
      // TZ unset.
      {std::nullopt, "../usr/share/zoneinfo/Europe/Paris", "", "Europe/Paris"},
      {std::nullopt, "/usr/share/zoneinfo/posix/Europe/Berlin", "", "Europe/Berlin"},
      {std::nullopt, "/etc/zoneinfo/right/Asia/Kolkata", "Etc/UTC", "Asia/Kolkata"},
      {std::nullopt, "/usr/share/zoneinfo/", "Europe/Rome", "Europe/Rome"},
      {std::nullopt, "/usr/share/myzoneinfo/Europe/Paris", "Europe/Rome", "Europe/Rome"},
      {std::nullopt, "/etc/somewhere", " Europe/Rome \nrest", "Europe/Rome"},
      {std::nullopt, "", " \n Europe/Rome", "UTC"},
      {std::nullopt, "", "", "UTC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timeZoneNameFrom(c.tz, c.localtimeTarget, c.timezoneFile, isZoneFile), c.name)
        << "TZ " << (c.tz ? "\"" + std::string(*c.tz) + "\"" : "unset") << ", link \""
        << c.localtimeTarget << "\"";
  }
}

TEST(TimeZoneName, ZoneFilesAreRegularFiles) {
  std::string pattern = (fs::temp_directory_path() / "zone-folder-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  fs::create_directories(folder / "Europe");
  std::ofstream(folder / "Europe" / "Berlin") << "TZif";

  struct Case {
    std::string tz;
    bool isZone;
  } cases[] = {
      {"Europe/Berlin", true}, {(folder / "Europe" / "Berlin").string(), true},
      {"Europe", false},       {(folder / "Europe").string(), false},
      {"Europe/Paris", false}, {"CET-1CEST,M3.5.0,M10.5.0/3", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesZoneFile(c.tz, folder.string()), c.isZone) << c.tz;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tintwell
