#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/enum_texts.hpp"

namespace tintwell {

// The twelve kinds of supply counted in stock: the ten inks, moisturizing fluid and the waste
// tank, in this order (also the order in which every list of them is shown).
enum class CartridgeInventoryKey {
  uvC,
  uvM,
  uvY,
  uvK,
  uvV,
  uvW,
  uvFY,
  uvFR,
  uvFW,
  uvRW,
  moist,
  waste
};

inline constexpr std::array<CartridgeInventoryKey, 12> allCartridgeInventoryKeys = {
    CartridgeInventoryKey::uvC,  CartridgeInventoryKey::uvM,   CartridgeInventoryKey::uvY,
    CartridgeInventoryKey::uvK,  CartridgeInventoryKey::uvV,   CartridgeInventoryKey::uvW,
    CartridgeInventoryKey::uvFY, CartridgeInventoryKey::uvFR,  CartridgeInventoryKey::uvFW,
    CartridgeInventoryKey::uvRW, CartridgeInventoryKey::moist, CartridgeInventoryKey::waste};
static_assert(allCartridgeInventoryKeys.size() == enumCount(CartridgeInventoryKey::waste));

// The ten priced inks: the first ten supply kinds, same order and texts.
enum class InkCostKey { uvC, uvM, uvY, uvK, uvV, uvW, uvFY, uvFR, uvFW, uvRW };

inline constexpr std::array<InkCostKey, 10> allInkCostKeys = {
    InkCostKey::uvC, InkCostKey::uvM,  InkCostKey::uvY,  InkCostKey::uvK,  InkCostKey::uvV,
    InkCostKey::uvW, InkCostKey::uvFY, InkCostKey::uvFR, InkCostKey::uvFW, InkCostKey::uvRW};
static_assert(allInkCostKeys.size() == enumCount(InkCostKey::uvRW));

// "UV-C" ... "UV-RW", "moist", "waste": the identity and JSON form of a key.
std::string_view rawValue(CartridgeInventoryKey key);
// "Cyan" ... "Rigid White", "Moisturizing Fluid", "Waste Tank".
std::string_view displayName(CartridgeInventoryKey key);
std::string_view name(CartridgeInventoryKey key);
std::optional<CartridgeInventoryKey> cartridgeInventoryKeyFromRawValue(std::string_view text);

std::string_view rawValue(InkCostKey key);
std::string_view shortLabel(InkCostKey key);
std::string_view displayName(InkCostKey key);
std::optional<InkCostKey> inkCostKeyFromRawValue(std::string_view text);

constexpr CartridgeInventoryKey inventoryKey(InkCostKey key) {
  return static_cast<CartridgeInventoryKey>(static_cast<int>(key));
}

constexpr std::optional<InkCostKey> inkCostKey(CartridgeInventoryKey key) {
  if (key == CartridgeInventoryKey::moist || key == CartridgeInventoryKey::waste) {
    return std::nullopt;
  }
  return static_cast<InkCostKey>(static_cast<int>(key));
}

// Millilitres in one cartridge.
double cartridgeCapacityMl(InkCostKey key);

// A free-text label without its family prefix ("UV ", "DT ", "UV-" or "DT-", in any case),
// trimmed: "uv-Cyan" gives "Cyan".
std::string strippedInkLabel(std::string_view label);

// The supply kind a free-text cartridge or tank label names ("UV Cyan", "DT-C", "moist-2",
// "Waste ink cartridge"), or nothing. Comparisons are case-sensitive.
std::optional<CartridgeInventoryKey> cartridgeInventoryKeyFromLabel(std::string_view label);

// The ink of a two-letter type code from a serial or change record ("UC" is cyan, "US"
// flexible white), after trimming and upper-casing; nothing for any other text.
std::optional<CartridgeInventoryKey> cartridgeInventoryKeyFromTypeCode(std::string_view code);

// `text` without its first `count` user-perceived characters.
std::string stringDropFirst(std::string_view text, std::size_t count);

// Sealed cartridges on hand, by raw key text.
using InkStockTable = std::map<std::string, std::int64_t, std::less<>>;

// Folds the per-tank entries "moist-1" and "moist-2" into "moist" and drops zero counts.
InkStockTable mergeMoistureInventory(InkStockTable table);

}  // namespace tintwell
