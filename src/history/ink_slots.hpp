#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "history/ink_catalogue.hpp"
#include "history/ink_keys.hpp"

namespace tintwell {

// A job reports ink per printer slot, in microlitres (`inkSlotCount` slots); slots 8 and 9 both
// hold the flexible white, 10 and 11 the rigid white. The ink of a slot (0 to 11):
InkCostKey inkSlotKey(std::size_t slot);

// Sums the slots per ink. Only keys that received a non-zero value get an entry (NaN counts
// as non-zero); slots past 11 are ignored.
std::map<InkCostKey, double> inkTotalsByCostKey(std::span<const double> slots);

// The first 12 values, or the values followed by zeros up to 12.
std::vector<double> padTo12(std::vector<double> values);

// A slot array written as text, "[1.5, 2, 3]": numbers in C notation between brackets, empty
// pieces dropped, padded to 12; nothing when any piece is not a number.
std::optional<std::vector<double>> parseInkArray(std::string_view text);

// A slot array from JSON: a string as above, or an array whose number elements count (others
// skipped; an array without any number gives nothing unless it is empty).
std::optional<std::vector<double>> parseInkArray(const JSONValue* json);

}  // namespace tintwell
