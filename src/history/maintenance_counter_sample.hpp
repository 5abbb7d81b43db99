#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "base/json_coding.hpp"
#include "base/json_value.hpp"
#include "history/maintenance_snapshot.hpp"
#include "history/time_window.hpp"

namespace tintwell {

// A dated reading of the six head-cleaning counters (0 where not reported).
struct MaintenanceCounterSample {
  Instant date{};  // the observation's time
  std::int64_t head1StandardCleanCount = 0;
  std::int64_t head1FlashCleanCount = 0;
  std::int64_t head1DeepCleanCount = 0;
  std::int64_t head2StandardCleanCount = 0;
  std::int64_t head2FlashCleanCount = 0;
  std::int64_t head2DeepCleanCount = 0;
  std::optional<double> inkRemainMl;  // total ink left at that moment, when known

  // The reading of an observation, with the ink left then when known; counters it lacks are 0.
  // An ink total that is no finite number (a sum past the range of a double) is left out: the
  // sample itself is kept, and a stored sample must read back the same.
  static MaintenanceCounterSample fromObservation(const MaintenanceObservation& observation,
                                                  std::optional<double> inkRemainMl);

  // Head 1 plus head 2 per kind; absent when the sum would leave the 64-bit range.
  std::optional<std::int64_t> standardSum() const;
  std::optional<std::int64_t> deepSum() const;
  std::optional<std::int64_t> flashSum() const;

  // The JSON keys, which are the field names.
  enum class CodingKeys {
    date,
    head1StandardCleanCount,
    head1FlashCleanCount,
    head1DeepCleanCount,
    head2StandardCleanCount,
    head2FlashCleanCount,
    head2DeepCleanCount,
    inkRemainMl
  };
  static std::string_view stringValue(CodingKeys key);
  static std::optional<CodingKeys> codingKey(std::string_view text);

  // The stored form; reading fails with JSONDecodingError on a missing or mistyped required key.
  static MaintenanceCounterSample fromJSON(const JSONValue& json, DateCoding coding);
  JSONValue toJSON(DateCoding coding) const;

  friend bool operator==(const MaintenanceCounterSample&,
                         const MaintenanceCounterSample&) = default;
};

inline constexpr std::size_t kMaxCounterSamples = 4000;

// While the counters stay put, the newest sample stands for every reading this close to it,
// so that repeated readings add a sample only about every half hour.
inline constexpr std::chrono::seconds kCounterSampleCollapseWindow{1800};
// Readings this close to a stored sample are the same reading again and replace it.
inline constexpr std::chrono::seconds kCounterSampleReplaceWindow{5};

// The standard, deep and flash sums of both are known and pairwise equal; a sum that could not
// be formed equals nothing. Inline, as both merges ask it of every incoming sample.
inline bool sameSums(const MaintenanceCounterSample& a, const MaintenanceCounterSample& b) {
  const auto same = [](std::optional<std::int64_t> x, std::optional<std::int64_t> y) {
    return x && y && *x == *y;
  };
  return same(a.standardSum(), b.standardSum()) && same(a.deepSum(), b.deepSum()) &&
         same(a.flashSum(), b.flashSum());
}

// Lets the newest sample take in a reading within the collapse window with the same sums: only
// the reading's ink figure, when it has one, is kept. False when the reading stays separate.
inline bool collapseIntoNewest(MaintenanceCounterSample& newest,
                               const MaintenanceCounterSample& reading) {
  if (!closerThan(reading.date, newest.date, kCounterSampleCollapseWindow) ||
      !sameSums(reading, newest)) {
    return false;
  }
  if (reading.inkRemainMl) newest.inkRemainMl = reading.inkRemainMl;
  return true;
}

// Merges incoming samples into the list (kept oldest first, at most 4000 samples) and returns
// how many were appended. A reading with unchanged sums within 30 minutes of the newest sample
// only refreshes its ink figure; one within 5 s of a stored sample replaces it.
std::int64_t mergeCounterSamples(const std::vector<MaintenanceCounterSample>& incoming,
                                 std::vector<MaintenanceCounterSample>& list);

}  // namespace tintwell
