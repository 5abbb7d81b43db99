#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// The name of the system's current time zone as the time-zone database has it
// ("Europe/Berlin"), as the login sends it.
std::string currentTimeZoneName();

// The same from given facts: TZ's value (nothing when unset), where /etc/localtime points
// (empty when it is no link), the text of /etc/timezone (empty when none), and whether a TZ
// value without its leading ':' names a zone file (a path, or a name below the zone folder).
//
// TZ gives the name when it names a zone file (a path gives its part below "zoneinfo/"); an
// empty TZ means UTC, as the C library takes it. Otherwise (unset, a rule string such as
// "CET-1CEST,M3.5.0,M10.5.0/3", or a path that says no name) the system's zone stands in: the
// /etc/localtime target below "zoneinfo/", else the first line of /etc/timezone, else "UTC".
// A leading "posix/" or "right/" folder is dropped everywhere.
std::string timeZoneNameFrom(std::optional<std::string_view> tz, std::string_view localtimeTarget,
                             std::string_view timezoneFile,
                             const std::function<bool(std::string_view)>& namesZoneFile);

// Whether a TZ value (without its leading ':') names a regular file: an absolute path as it
// stands, anything else below `zoneFolder`.
bool namesZoneFile(std::string_view tz, std::string_view zoneFolder);

}  // namespace tintwell
