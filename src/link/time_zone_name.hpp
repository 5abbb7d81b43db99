#pragma once

#include <string>
#include <string_view>

namespace tintwell {

// The name of the system's current time zone as the time-zone database has it
// ("Europe/Berlin"): the TZ variable (without a leading ':'), else where /etc/localtime points
// below "zoneinfo/", else the first line of /etc/timezone, else "UTC".
std::string currentTimeZoneName();

// The same from given facts, for tests: TZ's value (absent when null), the /etc/localtime link
// target (empty when none) and the text of /etc/timezone (empty when none).
std::string timeZoneNameFrom(const char* tz, std::string_view localtimeTarget,
                             std::string_view timezoneFile);

}  // namespace tintwell
