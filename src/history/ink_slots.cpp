/*
 * Turns per-slot ink amounts into totals per ink, and reads slot arrays from text or JSON. The
 * totals look up each slot's ink in a table derived from the catalogue; both parsers finish
 * through padTo12, so a successful parse holds exactly 12 values.
 */
#include "history/ink_slots.hpp"

#include <array>

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"

namespace tintwell {

namespace {

// Built at compile time by inverting the catalogue's slot runs: flexible white's {8, 2} fills
// entries 8 and 9.
constexpr std::array<InkCostKey, inkSlotCount> slotKeys = [] {
  std::array<InkCostKey, inkSlotCount> keys{};
  for (const InkCostKey key : allInkCostKeys) {
    const InkSlots slots = catalogueEntry(key).slots;
    for (std::size_t slot = slots.first; slot < slots.first + slots.count; ++slot) keys[slot] = key;
  }
  return keys;
}();

}  // namespace

InkCostKey inkSlotKey(std::size_t slot) {
  // at() throws std::out_of_range from slot 12 on, which the loop bound in inkTotalsByCostKey
  // prevents.
  return slotKeys.at(slot);
}

std::map<InkCostKey, double> inkTotalsByCostKey(std::span<const double> slots) {
  std::map<InkCostKey, double> totals;
  for (std::size_t i = 0; i < slots.size() && i < inkSlotCount; ++i) {
    if (slots[i] == 0) continue;
    totals[inkSlotKey(i)] += slots[i];
  }
  return totals;
}

std::vector<double> padTo12(std::vector<double> values) {
  values.resize(inkSlotCount, 0.0);
  return values;
}

std::optional<std::vector<double>> parseInkArray(std::string_view text) {
  const std::string_view trimmedText = trimmedView(text);
  if (!hasCharacterPrefix(trimmedText, "[") || suffixCharacters(trimmedText, 1) != "]") {
    return std::nullopt;
  }
  // The bracket tests need two different characters, so size() - 2 cannot wrap.
  const std::string_view inner = trimmedText.substr(1, trimmedText.size() - 2);
  std::vector<double> values;
  std::size_t start = 0;
  while (start <= inner.size()) {
    std::size_t comma = inner.find(',', start);
    if (comma == std::string_view::npos) comma = inner.size();
    const std::string_view piece = inner.substr(start, comma - start);
    // A dropped piece moves later values down a slot: "[1,,2]" gives 1, 2, then zeros.
    if (!piece.empty()) {
      const auto value = parseCDouble(trimmedView(piece));
      if (!value) return std::nullopt;
      values.push_back(*value);
    }
    start = comma + 1;
  }
  return padTo12(std::move(values));
}

std::optional<std::vector<double>> parseInkArray(const JSONValue* json) {
  if (json == nullptr) return std::nullopt;
  if (const std::string* text = json->stringValue()) return parseInkArray(std::string_view(*text));
  const JSONValue::Array* elements = json->arrayValue();
  if (elements == nullptr) return std::nullopt;
  std::vector<double> values;
  for (const JSONValue& element : *elements) {
    if (const auto number = element.numberValue()) values.push_back(*number);
  }
  // [] gives twelve zeros, but [null] gives nothing.
  if (values.empty() && !elements->empty()) return std::nullopt;
  return padTo12(std::move(values));
}

}  // namespace tintwell
