/*
 * Reads ink estimates out of log lines and keeps the largest one for each key. A line becomes an
 * estimate only if it has ink above zero and at least one key; the index then files it under each
 * key it has. Single inserts and whole merges go through the same helper, so both follow one rule.
 */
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

// emplace leaves an existing entry alone, and the strict comparison keeps the older one on a tie:
// with 5 stored, 7 replaces it, and a second 7 changes nothing.
void insertInto(std::map<std::int64_t, StudioInkVolumeEstimate>& table, std::int64_t key,
                const StudioInkVolumeEstimate& estimate) {
  const auto [at, added] = table.emplace(key, estimate);
  if (!added && total(at->second) < total(estimate)) at->second = estimate;
}

}  // namespace

void StudioInkVolumeEstimateIndex::insert(const StudioInkVolumeEstimate& estimate, Key key,
                                          std::int64_t value) {
  insertInto(key == Key::pdFileNum ? byPdFileNum : byEstimateTime, value, estimate);
}

// An estimate with neither key is not stored at all.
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
  std::vector<double> slots(inkSlotCount, 0.0);
  // A channel stands for its ink's first slot; a white's second slot stays empty.
  for (const InkCatalogueEntry& ink : inkCatalogue) {
    if (ink.studioChannel.empty()) continue;
    const auto value = LogFields::number(ink.studioChannel, object);
    // An infinite reading (hundreds of digits) is no reading.
    if (value && *value > 0 && std::isfinite(*value)) slots[ink.slots.first] = *value / 1'000'000;
  }
  return slots;
}

std::optional<StudioInkVolumeEstimate> parseInkVolumeEstimate(std::string_view line) {
  const std::size_t at = line.find("computeInkVolume");
  if (at == std::string_view::npos) return std::nullopt;
  // The search starts at the marker, so an object earlier on the line is not taken for the
  // estimate.
  const auto object = firstObject(line.substr(at));
  if (!object) return std::nullopt;
  StudioInkVolumeEstimate estimate;
  estimate.inkUsedUl = parseInkChannelVolumes(*object);
  bool any = false;
  for (const double v : estimate.inkUsedUl) any = any || v > 0;
  if (!any) return std::nullopt;
  estimate.pdFileNum = LogFields::integer("totalPdFileNum", *object);
  estimate.estimateTime = LogFields::integer("estimateTime", *object);
  // Without a key no job could be matched to the estimate.
  if (!estimate.pdFileNum && !estimate.estimateTime) return std::nullopt;
  return estimate;
}

}  // namespace tintwell
