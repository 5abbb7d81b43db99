// Feeds arbitrary bytes (ill-formed UTF-8 included) to the text, number, date and log-field
// readers that take text from outside. None may crash; results must stay inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/local_date.hpp"
#include "base/log_fields.hpp"
#include "base/number_text.hpp"
#include "base/regex.hpp"
#include "base/unicode_text.hpp"
#include "history/ink_keys.hpp"
#include "printer/snapshot_display.hpp"

namespace {

using namespace tintwell;

void require(bool condition) {
  if (!condition) std::abort();
}

// Compares addresses, not contents: the part must lie within the same buffer. An empty part
// standing right at the end still passes.
bool inside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view trimmedText = trimmedView(text);
  // An empty result is let through wherever it points, as it reads no bytes.
  require(inside(trimmedText, text) || trimmedText.empty());
  static_cast<void>(uppercased(text));
  static_cast<void>(lowercased(text));
  // A character takes at least one byte, so the count cannot exceed the size: "é" in UTF-8 is two
  // bytes but one character.
  const std::size_t count = characterCount(text);
  require(count <= text.size());
  // The next three checks use the full count as the boundary: dropping that many leaves nothing,
  // and taking that many from either end gives back the whole text, ill-formed bytes included.
  require(dropFirstCharacters(text, count).empty());
  require(prefixCharacters(text, count) == text);
  require(suffixCharacters(text, count) == text);
  // The division rounds down, so 5 characters give a prefix of 2, which must then be recognised as
  // a prefix of the text.
  const std::string_view half = prefixCharacters(text, count / 2);
  require(hasCharacterPrefix(text, half));
  require(compareCanonically(text, text) == std::strong_ordering::equal);
  static_cast<void>(parseCDouble(text));
  static_cast<void>(parseInt64(text, true));
  static_cast<void>(parseLocalDate(text, "yyyy-MM-dd HH:mm:ss.SSS"));
  static_cast<void>(parseLocalDate(text, "d MMM yyyy"));
  static_cast<void>(intField("head1StandardCleanCount", text));
  static_cast<void>(logDateField("inkPadCleanedAt", text));
  static_cast<void>(firstCapture(R"re(Alarm info:\s*',\s*'(.*)',\s*true)re", text));
  // Static, so the pattern is compiled once and reused for all later inputs.
  static const Regex waste(R"re(waste\s*:\s*\{[^}]*\bexist:\s*(true|false))re",
                           RegexOptions::caseInsensitive);
  // Group 0 is the whole match, which must point into the input itself and not into a copy.
  for (const auto& match : waste.allMatches(text)) require(inside(*match.group(0), text));
  static_cast<void>(cartridgeInventoryKeyFromLabel(text));
  static_cast<void>(strippedInkLabel(text));
  static_cast<void>(inkDisplayName(text));
  return 0;
}
