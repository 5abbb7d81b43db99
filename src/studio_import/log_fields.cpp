/*
 * Looks up one value in a piece of log text by joining a key to a fixed pattern tail and returning
 * what the tail's single group captures. Each public lookup goes through capture, which first
 * rules out text lacking the key by plain search, then picks a regex from the shared table or the
 * cache and runs it from the place found. The numeric lookups convert the captured digits
 * afterwards, and a date is a number converted once more. Absence, a failed conversion and a
 * pattern that cannot be had all come back as an empty optional.
 */
#include "studio_import/log_fields.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/number_text.hpp"
#include "base/regex.hpp"

namespace tintwell {
namespace {

// The values index both the suffix list and the per-suffix maps, so their order must match the
// list below; count is only the size.
enum class Suffix { integer, number, singleText, doubleText, singleArray, doubleArray, count };

// Each suffix has exactly one group, which capture reads as group 1. The array forms end at the
// first closing bracket and need the quote right after it, so '[1, [2], 3]' does not match.
constexpr std::array<std::string_view, static_cast<std::size_t>(Suffix::count)> suffixes = {
    R"re(: (-?\d+))re",   R"re(: (-?\d+(?:\.\d+)?))re", R"re(: '([^']*)')re",
    R"re(: "([^"]*)")re", R"re(: '(\[[^\]]*\])')re",    R"re(: "(\[[^\]]*\])")re",
};

// The keys of the lines the Studio import reads, by the suffixes they are used with.
constexpr std::string_view integerKeys[] = {"head1StandardCleanCount",
                                            "head1FlashCleanCount",
                                            "head1DeepCleanCount",
                                            "head2StandardCleanCount",
                                            "head2FlashCleanCount",
                                            "head2DeepCleanCount",
                                            "index",
                                            "createdAt",
                                            "finishTime",
                                            "updatedAt",
                                            "processingTime",
                                            "timeUse",
                                            "estimateTime",
                                            "pdFileNum",
                                            "totalPrintPass",
                                            "totalPdFileNum"};
// A key listed here is precompiled for this suffix alone; asking for it as an integer goes through
// the cache instead.
constexpr std::string_view numberKeys[] = {"remain_ml",
                                           "Ink_C",
                                           "Ink_M",
                                           "Ink_Y",
                                           "Ink_K",
                                           "Ink_V",
                                           "Ink_W",
                                           "Ink_VY",
                                           "Ink_VR",
                                           "Ink_SW",
                                           "Ink_HW",
                                           "inkPadCleanedAt",
                                           "inkPadReplacedAt",
                                           "wiperBladeCleanedAt",
                                           "wiperBladeReplacedAt"};
constexpr std::string_view textKeys[] = {"serial", "color", "id",
                                         "status", "name",  "processingMode"};
constexpr std::string_view arrayKeys[] = {"inkUsedUl", "cleanInkUsedUl", "moistUsedUl"};

// The key goes in unescaped, so any regex characters in it act as pattern syntax.
std::string patternText(std::string_view key, Suffix suffix) {
  std::string pattern(key);
  pattern += suffixes[static_cast<std::size_t>(suffix)];
  return pattern;
}

// Built once and then only read, so any number of imports can share it.
class PatternTable {
 public:
  PatternTable() {
    for (const auto key : integerKeys) add(key, Suffix::integer);
    for (const auto key : numberKeys) add(key, Suffix::number);
    for (const auto key : textKeys) {
      add(key, Suffix::singleText);
      add(key, Suffix::doubleText);
    }
    for (const auto key : arrayKeys) {
      add(key, Suffix::singleArray);
      add(key, Suffix::doubleArray);
    }
  }

  // The pointer belongs to the table, and null means this pair of key and suffix was not
  // precompiled.
  const Regex* find(std::string_view key, Suffix suffix) const {
    const auto& table = tables_[static_cast<std::size_t>(suffix)];
    const auto found = table.find(key);
    return found == table.end() ? nullptr : found->second.get();
  }

 private:
  void add(std::string_view key, Suffix suffix) {
    tables_[static_cast<std::size_t>(suffix)].emplace(
        key, std::make_unique<Regex>(patternText(key, suffix)));
  }

  // One map per suffix. The views used as map keys don't own their characters, which works because
  // add is only given the literals above.
  std::array<std::unordered_map<std::string_view, std::unique_ptr<Regex>>,
             static_cast<std::size_t>(Suffix::count)>
      tables_;
};

const PatternTable& patternTable() {
  static const PatternTable table;
  return table;
}

// A key such as "a.b" fails this test: as a pattern it also matches "axb: 1", which a plain search
// for the key would miss.
bool isIdentifier(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// What every match begins with: the key, a colon and a space, and for the quoted forms the quote.
std::string_view literalStart(Suffix suffix) {
  // These strings must stay literal beginnings of the matching suffixes; one that differed would
  // make capture drop real matches.
  switch (suffix) {
    case Suffix::singleText:
    case Suffix::singleArray:
      return ": '";
    case Suffix::doubleText:
    case Suffix::doubleArray:
      return ": \"";
    default:
      return ": ";
  }
}

std::optional<std::string_view> capture(std::string_view key, Suffix suffix,
                                        std::string_view text) {
  // Every match starts with the key and the suffix's literal start, so the leftmost match
  // starts at or after the first place they occur; without them there is none. This spares
  // most searches, since an object is asked for many keys it does not hold.
  // (Only for keys that are plain identifiers, which read the same as text and as a pattern.)
  std::size_t at = 0;
  if (isIdentifier(key)) {
    const std::string_view start = literalStart(suffix);
    at = text.find(key);
    // Near the end of the text substr returns a shorter view, which compares unequal, so a cut-off
    // field is passed over.
    while (at != std::string_view::npos && text.substr(at + key.size(), start.size()) != start) {
      // Moving on by one character keeps overlapping places: for "aa" in "aaa: 1" the try at 0
      // fails and the one at 1 fits.
      at = text.find(key, at + 1);
    }
    if (at == std::string_view::npos) return std::nullopt;
  }
  // Holds a share of the cached regex so that the raw pointer stays valid through the match below.
  std::shared_ptr<const Regex> cached;
  const Regex* regex = patternTable().find(key, suffix);
  if (!regex) {
    cached = cachedRegex(patternText(key, suffix));
    if (!cached) return std::nullopt;
    regex = cached.get();
  }
  // The place found is only a lower bound. With key "id" as an integer in "id: x, id: 7", the
  // search starts at 0 and the match is the second field.
  const auto match = regex->firstMatch(text, at);
  if (!match) return std::nullopt;
  return match->group(1);
}

std::optional<std::string_view> quotedCapture(std::string_view key, Suffix single, Suffix dbl,
                                              std::string_view text) {
  // The single-quoted form wins wherever it stands: name: "a", name: 'b' gives b. An empty '' also
  // counts as found, so the double-quoted form is not tried.
  if (const auto found = capture(key, single, text)) return found;
  return capture(key, dbl, text);
}

}  // namespace

// The pattern needs nothing after the digits, so "index: 12.7" gives 12 rather than no value.
std::optional<std::int64_t> LogFields::integer(std::string_view key, std::string_view text) {
  const auto captured = capture(key, Suffix::integer, text);
  if (!captured) return std::nullopt;
  return parseInt64(*captured);
}

// Exponents are not part of the pattern: "1e5" is read as 1.
std::optional<double> LogFields::number(std::string_view key, std::string_view text) {
  const auto captured = capture(key, Suffix::number, text);
  if (!captured) return std::nullopt;
  // Hundreds of digits read as infinity: no figure to store or to add up.
  const auto value = parseCDouble(*captured);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<Instant> LogFields::date(std::string_view key, std::string_view text) {
  const auto value = number(key, text);
  if (!value) return std::nullopt;
  return instantFromSecondsOrMilliseconds(*value);
}

std::optional<std::string_view> LogFields::text(std::string_view key, std::string_view text) {
  return quotedCapture(key, Suffix::singleText, Suffix::doubleText, text);
}

// Only the brackets and quotes are matched; the elements are not checked to be numbers, so '[x]'
// is returned as [x].
std::optional<std::string_view> LogFields::doubleArray(std::string_view key,
                                                       std::string_view text) {
  return quotedCapture(key, Suffix::singleArray, Suffix::doubleArray, text);
}

}  // namespace tintwell
