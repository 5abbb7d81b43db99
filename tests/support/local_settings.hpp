#pragma once

// Included by the *_locale_test.cpp files. CTest gives each run a TZ and LC_ALL; before any
// test runs, this checks that the zone really loaded (an unknown zone silently falls back to
// UTC) and switches the process to the environment's locale, as a GUI does, so that a
// comma-decimal locale can show any number text that depends on it.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace tintwell::test {

struct TestZone {
  std::string_view name;
  long januaryOffset;  // seconds east of UTC on 2024-01-15 12:00 UTC
  long julyOffset;     // on 2024-07-15 12:00 UTC
};

inline constexpr TestZone testZones[] = {
    {"Europe/Berlin", 3600, 7200},
    {"Asia/Kolkata", 19800, 19800},
};

inline long offsetAtUnixSeconds(std::time_t t) {
  tzset();
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

// The zone this run uses; only valid once the environment below has set up.
inline const TestZone*& currentTestZone() {
  static const TestZone* zone = nullptr;
  return zone;
}

inline bool inZone(std::string_view name) {
  return currentTestZone() != nullptr && currentTestZone()->name == name;
}

class LocalSettingsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    ASSERT_NE(tz, nullptr) << "TZ is not set: run this test through ctest";
    for (const TestZone& zone : testZones) {
      if (zone.name == tz) currentTestZone() = &zone;
    }
    ASSERT_NE(currentTestZone(), nullptr) << "no expectations for the zone " << tz;
    ASSERT_EQ(offsetAtUnixSeconds(1705320000), currentTestZone()->januaryOffset)
        << "the zone " << tz << " did not load (is tzdata installed?)";
    ASSERT_EQ(offsetAtUnixSeconds(1721044800), currentTestZone()->julyOffset);

    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr)
        << "the locale " << (std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "")
        << " is missing (scripts/install-deps.sh makes it)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "expected a comma-decimal locale";
  }
};

inline ::testing::Environment* const localSettingsEnvironment =
    ::testing::AddGlobalTestEnvironment(new LocalSettingsEnvironment);

}  // namespace tintwell::test
