/*
 * Gathers the supplies the printer holds into a set of keys, so that two cartridges of one ink
 * count once, then walks the fixed key list and reports those whose spare count is under the
 * threshold.
 */
#include "accounting/ink_supply_alert.hpp"

#include <set>

namespace tintwell {

namespace {

std::int64_t countOf(std::string_view key, const InkStockTable& counts) {
  auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

bool isBelowThreshold(std::string_view key, const InkStockTable& counts, std::int64_t threshold) {
  // The comparison is strict: with a threshold of 2, a count of 2 raises nothing and a count of 1
  // does.
  return countOf(key, counts) < threshold;
}

std::vector<InkSupplyAlert> supplyAlerts(const PrinterSnapshot& snapshot,
                                         const InkStockTable& counts, std::int64_t threshold) {
  std::set<CartridgeInventoryKey> inUse;
  for (const auto& cartridge : snapshot.cartridges) {
    if (!cartridge.exists) continue;
    auto key = cartridgeInventoryKeyFromLabel(cartridge.name);
    // Labels that give no inventory key, and keys without an ink cost key, are left out.
    if (key && inkCostKey(*key)) inUse.insert(*key);
  }
  for (const auto& tank : snapshot.fluids) {
    if (tank.exists) {
      inUse.insert(CartridgeInventoryKey::moist);
      break;
    }
  }
  std::vector<InkSupplyAlert> alerts;
  for (auto key : allCartridgeInventoryKeys) {
    if (!inUse.count(key)) continue;
    const std::int64_t count = countOf(rawValue(key), counts);
    if (count < threshold) alerts.push_back({key, count});
  }
  return alerts;
}

}  // namespace tintwell
