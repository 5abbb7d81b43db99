#include "studio_import/studio_ink_volume_estimate.hpp"

#include <cmath>
#include <numeric>
#include <utility>

#include "studio_import/log_fields.hpp"
#include "studio_import/log_object_scanner.hpp"

namespace tintwell {
namespace {

double total(const StudioInkVolumeEstimate& estimate) {
  return std::accumulate(estimate.inkUsedUl.begin(), estimate.inkUsedUl.end(), 0.0);
}

void insertInto(std::map<std::int64_t, StudioInkVolumeEstimate>& table, std::int64_t key,
                const StudioInkVolumeEstimate& estimate) {
  const auto [at, added] = table.emplace(key, estimate);
  if (!added && total(at->second) < total(estimate)) at->second = estimate;
}

constexpr std::pair<std::string_view, std::size_t> channels[] = {
    {"Ink_C", 0},  {"Ink_M", 1},  {"Ink_Y", 2},  {"Ink_K", 3},  {"Ink_V", 4},
    {"Ink_W", 5},  {"Ink_VY", 6}, {"Ink_VR", 7}, {"Ink_SW", 8}, {"Ink_HW", 10},
};

}  // namespace

void StudioInkVolumeEstimateIndex::insert(const StudioInkVolumeEstimate& estimate, Key key,
                                          std::int64_t value) {
  insertInto(key == Key::pdFileNum ? byPdFileNum : byEstimateTime, value, estimate);
}

void StudioInkVolumeEstimateIndex::insert(const StudioInkVolumeEstimate& estimate) {
  if (estimate.pdFileNum) insert(estimate, Key::pdFileNum, *estimate.pdFileNum);
  if (estimate.estimateTime) insert(estimate, Key::estimateTime, *estimate.estimateTime);
}

void StudioInkVolumeEstimateIndex::merge(const StudioInkVolumeEstimateIndex& other) {
  for (const auto& [key, estimate] : other.byPdFileNum) insertInto(byPdFileNum, key, estimate);
  for (const auto& [key, estimate] : other.byEstimateTime) {
    insertInto(byEstimateTime, key, estimate);
  }
}

std::vector<double> parseInkChannelVolumes(std::string_view object) {
  std::vector<double> slots(12, 0.0);
  for (const auto& [name, slot] : channels) {
    const auto value = LogFields::number(name, object);
    // An infinite reading (hundreds of digits) is no reading.
    if (value && *value > 0 && std::isfinite(*value)) slots[slot] = *value / 1'000'000;
  }
  return slots;
}

std::optional<StudioInkVolumeEstimate> parseInkVolumeEstimate(std::string_view line) {
  const std::size_t at = line.find("computeInkVolume");
  if (at == std::string_view::npos) return std::nullopt;
  const auto object = firstObject(line.substr(at));
  if (!object) return std::nullopt;
  StudioInkVolumeEstimate estimate;
  estimate.inkUsedUl = parseInkChannelVolumes(*object);
  bool any = false;
  for (const double v : estimate.inkUsedUl) any = any || v > 0;
  if (!any) return std::nullopt;
  estimate.pdFileNum = LogFields::integer("totalPdFileNum", *object);
  estimate.estimateTime = LogFields::integer("estimateTime", *object);
  if (!estimate.pdFileNum && !estimate.estimateTime) return std::nullopt;
  return estimate;
}

}  // namespace tintwell
