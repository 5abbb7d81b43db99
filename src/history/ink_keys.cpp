/*
 * Resolves supply texts to keys and back, and tidies the stock table. Key texts, names and
 * capacities come from a key's catalogue row, and a priced ink passes through inventoryKey()
 * first, so both enums read the same rows. A free-text label is tried as an exact text, then
 * without its family prefix, and last by the name it starts with. A type code goes through the
 * catalogue's printer codes instead.
 */
#include "history/ink_keys.hpp"

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"
#include "history/ink_catalogue.hpp"

namespace tintwell {
namespace {

using Key = CartridgeInventoryKey;

// Both lists count up from 0, so that a priced ink and its supply kind share a number.
static_assert([] {
  for (std::size_t i = 0; i < allCartridgeInventoryKeys.size(); ++i) {
    if (static_cast<std::size_t>(allCartridgeInventoryKeys[i]) != i) return false;
  }
  for (std::size_t i = 0; i < allInkCostKeys.size(); ++i) {
    if (static_cast<std::size_t>(allInkCostKeys[i]) != i) return false;
  }
  return true;
}());

// The first key, in key order, whose text in that column of the catalogue is `text`.
std::optional<CartridgeInventoryKey> keyWith(std::string_view InkCatalogueEntry::*column,
                                             std::string_view text) {
  // Only the twelve stock rows are searched. The DT rows repeat names such as "Cyan" but carry no
  // key, so "Cyan" gives uvC.
  for (const auto key : allCartridgeInventoryKeys) {
    if (catalogueEntry(key).*column == text) return key;
  }
  return std::nullopt;
}

std::optional<CartridgeInventoryKey> keyWithRawValue(std::string_view text) {
  return keyWith(&InkCatalogueEntry::keyText, text);
}

std::optional<CartridgeInventoryKey> keyWithName(std::string_view text) {
  return keyWith(&InkCatalogueEntry::name, text);
}

std::optional<CartridgeInventoryKey> inkWithNamePrefix(std::string_view text) {
  for (const auto key : allInkCostKeys) {
    if (hasCharacterPrefix(text, displayName(key))) return inventoryKey(key);
  }
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(CartridgeInventoryKey key) {
  return catalogueEntry(key).keyText;
}
std::string_view displayName(CartridgeInventoryKey key) {
  return catalogueEntry(key).name;
}
std::string_view name(CartridgeInventoryKey key) {
  return catalogueEntry(key).name;
}

std::optional<CartridgeInventoryKey> cartridgeInventoryKeyFromRawValue(std::string_view text) {
  return keyWithRawValue(text);
}

std::string_view rawValue(InkCostKey key) {
  return rawValue(inventoryKey(key));
}
std::string_view shortLabel(InkCostKey key) {
  return rawValue(inventoryKey(key));
}
std::string_view displayName(InkCostKey key) {
  return displayName(inventoryKey(key));
}

std::optional<InkCostKey> inkCostKeyFromRawValue(std::string_view text) {
  const auto key = keyWithRawValue(text);
  // "moist" and "waste" are found as supply kinds but have no cost key, so they give nothing here.
  return key ? inkCostKey(*key) : std::nullopt;
}

double cartridgeCapacityMl(InkCostKey key) {
  // Relies on every ink row holding a capacity. The waste tank has none, but no InkCostKey can
  // name it.
  return *catalogueEntry(key).capacityMl;
}

std::string strippedInkLabel(std::string_view label) {
  const std::string_view text = trimmedView(label);
  const std::string upper = uppercased(text);
  for (const std::string_view prefix : {"UV ", "DT ", "UV-", "DT-"}) {
    // The prefix is matched on the upper-cased copy but cut from the original, so the rest keeps
    // its case.
    if (hasCharacterPrefix(upper, prefix)) return trimmed(dropFirstCharacters(text, 3));
  }
  return std::string(text);
}

std::optional<CartridgeInventoryKey> cartridgeInventoryKeyFromLabel(std::string_view label) {
  const std::string_view text = trimmedView(label);
  if (text.empty()) return std::nullopt;
  if (hasCharacterPrefix(text, name(Key::moist)) || text == rawValue(Key::moist) ||
      hasCharacterPrefix(text, "moist-")) {
    return Key::moist;
  }
  if (hasCharacterPrefix(text, "Waste") || text == rawValue(Key::waste)) return Key::waste;
  if (const auto key = keyWithRawValue(text)) return key;
  if (const auto key = keyWithName(text)) return key;
  const std::string stripped = strippedInkLabel(text);
  // If nothing was stripped, the lookups above have already failed for this text. "DT-C" becomes
  // "C", which matches only once "UV-" is put before it; a bare "C" is not retried that way and
  // names nothing.
  if (stripped != text) {
    if (const auto key = keyWithRawValue(stripped)) return key;
    if (const auto key = keyWithName(stripped)) return key;
    if (const auto key = keyWithRawValue("UV-" + stripped)) return key;
  }
  if (const auto key = inkWithNamePrefix(stripped)) return key;
  return inkWithNamePrefix(text);
}

std::optional<CartridgeInventoryKey> cartridgeInventoryKeyFromTypeCode(std::string_view code) {
  // The type code is the printer's ink code; only the stocked inks have a key.
  const InkCatalogueEntry* ink = inkWithCode(uppercased(trimmedView(code)));
  // A DT code such as "DC" finds a row without a key, so it gives nothing, like an unknown code.
  return ink ? ink->key : std::nullopt;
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
  // Adds to a "moist" count already there: 3 with "moist-1" at 2 and "moist-2" at 1 becomes 6.
  if (tanks != 0) {
    auto& moist = table["moist"];
    moist = saturatingAdd(moist, tanks);
  }
  // Runs after the merge so that a "moist" total that comes to 0 is dropped too; negative counts
  // stay.
  std::erase_if(table, [](const auto& entry) { return entry.second == 0; });
  return table;
}

}  // namespace tintwell
