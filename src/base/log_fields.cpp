/*
 * Builds a pattern from a key and a number shape, copies out the first match's capture group and
 * passes it to the number parsers, which give an integer or an instant. A miss at any step gives
 * an empty optional.
 */
#include "base/log_fields.hpp"

#include "base/number_text.hpp"
#include "base/regex.hpp"

namespace tintwell {

std::optional<std::string> firstCapture(std::string_view pattern, std::string_view text) {
  const auto regex = cachedRegex(pattern);
  if (!regex) return std::nullopt;
  const auto match = regex->firstMatch(text);
  if (!match) return std::nullopt;
  const auto group = match->group(1);
  if (!group) return std::nullopt;
  return std::string(*group);
}

std::optional<std::int64_t> intField(std::string_view key, std::string_view text) {
  std::string pattern(key);
  pattern += R"(: (-?\d+))";
  const auto captured = firstCapture(pattern, text);
  if (!captured) return std::nullopt;
  // With Unicode classes on, \d also matches digits outside ASCII; parseInt64 refuses those.
  return parseInt64(*captured);
}

std::optional<Instant> logDateField(std::string_view key, std::string_view text) {
  std::string pattern(key);
  pattern += R"(: (-?\d+(?:\.\d+)?))";
  const auto captured = firstCapture(pattern, text);
  if (!captured) return std::nullopt;
  const auto value = parseCDouble(*captured);
  if (!value) return std::nullopt;
  return instantFromSecondsOrMilliseconds(*value);
}

}  // namespace tintwell
