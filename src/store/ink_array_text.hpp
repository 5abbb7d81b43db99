#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell::store {

// The stored form of a job's ink figures: a compact JSON array of numbers. An entry that is
// not finite is written as 0; whole numbers have no fraction ("[0,12.5,3]").
void appendInkArrayText(std::span<const double> values, std::string& out);
std::string inkArrayText(std::span<const double> values);
// Whether `text` is exactly what those functions write for `values`.
bool isInkArrayText(std::span<const double> values, std::string_view text);

// The numbers of a JSON array of numbers, whatever its spacing; nothing for any other text.
std::optional<std::vector<double>> parseInkArrayText(std::string_view text);

}  // namespace tintwell::store
