#include "history/ink_keys.hpp"

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"

namespace tintwell {
namespace {

struct KeyTexts {
  std::string_view raw;
  std::string_view name;
};

constexpr std::array<KeyTexts, 12> keyTexts = {{
    {"UV-C", "Cyan"},
    {"UV-M", "Magenta"},
    {"UV-Y", "Yellow"},
    {"UV-K", "Black"},
    {"UV-V", "Varnish"},
    {"UV-W", "White"},
    {"UV-FY", "Fluorescent Yellow"},
    {"UV-FR", "Fluorescent Red"},
    {"UV-FW", "Flexible White"},
    {"UV-RW", "Rigid White"},
    {"moist", "Moisturizing Fluid"},
    {"waste", "Waste Tank"},
}};

const KeyTexts& texts(CartridgeInventoryKey key) { return keyTexts[static_cast<std::size_t>(key)]; }

std::optional<CartridgeInventoryKey> keyWithRawValue(std::string_view text) {
  for (const auto key : allCartridgeInventoryKeys) {
    if (texts(key).raw == text) return key;
  }
  return std::nullopt;
}

std::optional<CartridgeInventoryKey> keyWithName(std::string_view text) {
  for (const auto key : allCartridgeInventoryKeys) {
    if (texts(key).name == text) return key;
  }
  return std::nullopt;
}

std::optional<CartridgeInventoryKey> inkWithNamePrefix(std::string_view text) {
  for (const auto key : allInkCostKeys) {
    if (hasCharacterPrefix(text, displayName(key))) return inventoryKey(key);
  }
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(CartridgeInventoryKey key) { return texts(key).raw; }
std::string_view displayName(CartridgeInventoryKey key) { return texts(key).name; }
std::string_view name(CartridgeInventoryKey key) { return texts(key).name; }

std::optional<CartridgeInventoryKey> cartridgeInventoryKeyFromRawValue(std::string_view text) {
  return keyWithRawValue(text);
}

std::string_view rawValue(InkCostKey key) { return rawValue(inventoryKey(key)); }
std::string_view shortLabel(InkCostKey key) { return rawValue(inventoryKey(key)); }
std::string_view displayName(InkCostKey key) { return displayName(inventoryKey(key)); }

std::optional<InkCostKey> inkCostKeyFromRawValue(std::string_view text) {
  const auto key = keyWithRawValue(text);
  return key ? inkCostKey(*key) : std::nullopt;
}

CartridgeInventoryKey inventoryKey(InkCostKey key) {
  return static_cast<CartridgeInventoryKey>(static_cast<int>(key));
}

std::optional<InkCostKey> inkCostKey(CartridgeInventoryKey key) {
  if (key == CartridgeInventoryKey::moist || key == CartridgeInventoryKey::waste) return std::nullopt;
  return static_cast<InkCostKey>(static_cast<int>(key));
}

double cartridgeCapacityMl(InkCostKey key) {
  return key == InkCostKey::uvFW || key == InkCostKey::uvRW ? 290.0 : 125.0;
}

std::string strippedInkLabel(std::string_view label) {
  const std::string_view text = trimmedView(label);
  const std::string upper = uppercased(text);
  for (const std::string_view prefix : {"UV ", "DT ", "UV-", "DT-"}) {
    if (hasCharacterPrefix(upper, prefix)) return trimmed(dropFirstCharacters(text, 3));
  }
  return std::string(text);
}

std::optional<CartridgeInventoryKey> cartridgeInventoryKeyFromLabel(std::string_view label) {
  const std::string_view text = trimmedView(label);
  if (text.empty()) return std::nullopt;
  if (hasCharacterPrefix(text, "Moisturizing Fluid") || text == "moist" ||
      hasCharacterPrefix(text, "moist-")) {
    return CartridgeInventoryKey::moist;
  }
  if (hasCharacterPrefix(text, "Waste") || text == "waste") return CartridgeInventoryKey::waste;
  if (const auto key = keyWithRawValue(text)) return key;
  if (const auto key = keyWithName(text)) return key;
  const std::string stripped = strippedInkLabel(text);
  if (stripped != text) {
    if (const auto key = keyWithRawValue(stripped)) return key;
    if (const auto key = keyWithName(stripped)) return key;
    if (const auto key = keyWithRawValue("UV-" + stripped)) return key;
  }
  if (const auto key = inkWithNamePrefix(stripped)) return key;
  return inkWithNamePrefix(text);
}

std::optional<CartridgeInventoryKey> cartridgeInventoryKeyFromTypeCode(std::string_view code) {
  static constexpr std::array<std::pair<std::string_view, CartridgeInventoryKey>, 10> codes = {{
      {"UC", CartridgeInventoryKey::uvC},
      {"UM", CartridgeInventoryKey::uvM},
      {"UY", CartridgeInventoryKey::uvY},
      {"UK", CartridgeInventoryKey::uvK},
      {"UV", CartridgeInventoryKey::uvV},
      {"UW", CartridgeInventoryKey::uvW},
      {"UH", CartridgeInventoryKey::uvFY},
      {"UR", CartridgeInventoryKey::uvFR},
      {"US", CartridgeInventoryKey::uvFW},
      {"UD", CartridgeInventoryKey::uvRW},
  }};
  const std::string normalized = uppercased(trimmedView(code));
  for (const auto& [text, key] : codes) {
    if (text == normalized) return key;
  }
  return std::nullopt;
}

std::string stringDropFirst(std::string_view text, std::size_t count) {
  return std::string(dropFirstCharacters(text, count));
}

InkStockTable mergeMoistureInventory(InkStockTable table) {
  std::int64_t tanks = 0;
  for (const std::string_view perTank : {"moist-1", "moist-2"}) {
    if (const auto entry = table.find(perTank); entry != table.end()) {
      tanks = saturatingAdd(tanks, entry->second);
      table.erase(entry);
    }
  }
  if (tanks != 0) {
    auto& moist = table["moist"];
    moist = saturatingAdd(moist, tanks);
  }
  std::erase_if(table, [](const auto& entry) { return entry.second == 0; });
  return table;
}

}  // namespace tintwell
