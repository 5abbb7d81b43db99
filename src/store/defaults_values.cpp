/*
 * Looks up one key and turns the kind of value stored there into the type asked for. Each function
 * tests the variant's alternatives in turn and gives nothing when the key is absent or no
 * alternative fits, so a caller can tell "not set" from a real value.
 */
#include "store/defaults_values.hpp"

#include <variant>

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"

namespace tintwell::store {

std::optional<std::string> defaultsText(const UserDefaults& defaults, std::string_view key) {
  const auto value = defaults.value(key);
  if (!value) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&*value)) return *text;
  return std::nullopt;
}

std::optional<std::string> defaultsBytes(const UserDefaults& defaults, std::string_view key) {
  const auto value = defaults.value(key);
  if (!value) return std::nullopt;
  // Text is taken as bytes unchanged, with no decoding.
  if (const auto* data = std::get_if<DefaultsData>(&*value)) return data->bytes;
  if (const auto* text = std::get_if<std::string>(&*value)) return *text;
  return std::nullopt;
}

std::optional<bool> defaultsBool(const UserDefaults& defaults, std::string_view key) {
  const auto value = defaults.value(key);
  if (!value) return std::nullopt;
  if (const auto* flag = std::get_if<bool>(&*value)) return *flag;
  // A number other than zero counts as true, 0.5 and -1 included.
  if (const auto* number = std::get_if<double>(&*value)) return *number != 0;
  if (const auto* text = std::get_if<std::string>(&*value)) {
    // "TRUE" becomes "true" and matches; "yes" or "1.0" matches neither list and gives nothing,
    // not false.
    const std::string lower = lowercased(*text);
    if (lower == "true" || lower == "1") return true;
    if (lower == "false" || lower == "0") return false;
  }
  return std::nullopt;
}

std::optional<double> defaultsDouble(const UserDefaults& defaults, std::string_view key) {
  const auto value = defaults.value(key);
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<double>(&*value)) return *number;
  if (const auto* text = std::get_if<std::string>(&*value)) return parseCDouble(*text);
  return std::nullopt;
}

}  // namespace tintwell::store
