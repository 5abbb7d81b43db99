#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "history/ink_catalogue.hpp"

namespace tintwell {

// Studio's computation of the ink one print file needs, from a "computeInkVolume" line.
struct StudioInkVolumeEstimate {
  std::optional<std::int64_t> pdFileNum;     // "totalPdFileNum"
  std::optional<std::int64_t> estimateTime;  // "estimateTime", the second key
  std::vector<double> inkUsedUl = std::vector<double>(inkSlotCount, 0.0);  // per printer ink slot

  bool operator==(const StudioInkVolumeEstimate&) const = default;
};

// Estimates by print-file number and by time estimate; one with both keys is in both tables.
struct StudioInkVolumeEstimateIndex {
  std::map<std::int64_t, StudioInkVolumeEstimate> byPdFileNum;
  std::map<std::int64_t, StudioInkVolumeEstimate> byEstimateTime;

  enum class Key { pdFileNum, estimateTime };

  // An entry already under the key stays unless the new estimate's total is larger.
  void insert(const StudioInkVolumeEstimate& estimate, Key key, std::int64_t value);
  // Both of an estimate's keys, by the same rule.
  void insert(const StudioInkVolumeEstimate& estimate);
  void merge(const StudioInkVolumeEstimateIndex& other);

  bool operator==(const StudioInkVolumeEstimateIndex&) const = default;
};

// The twelve slots of a computeInkVolume object, in microlitres: each channel's first value
// above zero, divided by a million; slots 9 and 11 have no channel and stay 0.
std::vector<double> parseInkChannelVolumes(std::string_view object);

// The estimate of a "computeInkVolume" line; nothing without an object, without any ink above
// zero or without either key.
std::optional<StudioInkVolumeEstimate> parseInkVolumeEstimate(std::string_view line);

}  // namespace tintwell
