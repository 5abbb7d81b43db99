#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/ink_keys.hpp"
#include "printer/printer_snapshot.hpp"

namespace tintwell {

// A supply the printer uses whose spare count on hand is below the alert level.
struct InkSupplyAlert {
  CartridgeInventoryKey key = CartridgeInventoryKey::uvC;
  std::int64_t count = 0;  // on hand when the list was made

  std::string id() const { return std::string(rawValue(key)); }
  std::string title() const { return std::string(displayName(key)); }

  friend bool operator==(const InkSupplyAlert&, const InkSupplyAlert&) = default;
};

// The supplies in use (inks of the cartridges present, moisturizing fluid when a tank is
// present) whose count is below the level, in key order.
std::vector<InkSupplyAlert> supplyAlerts(const PrinterSnapshot& snapshot,
                                         const InkStockTable& counts, std::int64_t threshold);

// Whether the count under a key text (0 when absent) is below the level.
bool isBelowThreshold(std::string_view key, const InkStockTable& counts, std::int64_t threshold);

}  // namespace tintwell
