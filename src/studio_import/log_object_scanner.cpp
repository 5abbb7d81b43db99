#include "studio_import/log_object_scanner.hpp"

#include <cstdint>
#include <cstring>
#include <limits>

namespace tintwell {
namespace {

enum class Quote { none, single, dbl };

// Where the object scan that is outside any string at `from` and one brace deep first comes
// back to depth 0, for every `from` in [base, size]. A scan that fails walks to the end of the
// text; repeating that from every later brace would be quadratic, so after the first failure
// the closing positions of all later starts are worked out in one backward pass instead.
template <typename Index>
class ClosingTable {
 public:
  static constexpr Index none = std::numeric_limits<Index>::max();

  ClosingTable(std::string_view text, std::size_t base)
      : base_(base), close_(text.size() - base + 1, none) {
    const std::size_t n = text.size();
    // Where the string that is open at p (not just after a backslash) closes, for p + 1 and
    // p + 2: a string's end only depends on the next two positions.
    Index single1 = none, single2 = none, double1 = none, double2 = none;
    for (std::size_t p = n; p-- > base;) {
      const char c = text[p];
      Index single0, double0;
      if (c == '\\') {
        single0 = p + 1 < n ? single2 : none;
        double0 = p + 1 < n ? double2 : none;
      } else {
        single0 = c == '\'' ? static_cast<Index>(p) : single1;
        double0 = c == '"' ? static_cast<Index>(p) : double1;
      }
      Index result;
      switch (c) {
        case '}':
          result = static_cast<Index>(p);
          break;
        case '{':
          result = after(close_[p + 1 - base]);
          break;
        case '\'':
          result = after(single1);
          break;
        case '"':
          result = after(double1);
          break;
        default:
          result = close_[p + 1 - base];
      }
      close_[p - base] = result;
      single2 = single1;
      single1 = single0;
      double2 = double1;
      double1 = double0;
    }
  }

  // The closing brace of the "{" at `open` (open >= base).
  std::optional<std::size_t> closing(std::size_t open) const {
    const Index at = close_[open + 1 - base_];
    if (at == none) return std::nullopt;
    return static_cast<std::size_t>(at);
  }

 private:
  // The scan continues outside strings, at the same depth, just after `end`.
  Index after(Index end) const { return end == none ? none : close_[end + 1 - base_]; }

  std::size_t base_;
  std::vector<Index> close_;
};

bool carriesID(std::string_view object) {
  return object.find("id: '") != std::string_view::npos ||
         object.find("id: \"") != std::string_view::npos;
}

template <typename Index>
void takeJobObjects(std::string_view text, std::size_t failed, std::vector<std::string_view>& out) {
  const ClosingTable<Index> table(text, failed);
  for (std::size_t i = failed + 1; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    if (const auto end = table.closing(i)) {
      const std::string_view object = text.substr(i, *end - i + 1);
      if (carriesID(object)) out.push_back(object);
      i = *end;
    }
  }
}

}  // namespace

std::optional<std::size_t> scanBalancedObject(std::string_view text, std::size_t from) {
  if (from >= text.size() || text[from] != '{') return std::nullopt;
  std::size_t depth = 0;
  Quote quote = Quote::none;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != Quote::none) {
      if (c == '\\') {
        ++i;
      } else if ((c == '\'' && quote == Quote::single) || (c == '"' && quote == Quote::dbl)) {
        quote = Quote::none;
      }
      continue;
    }
    switch (c) {
      case '\'':
        quote = Quote::single;
        break;
      case '"':
        quote = Quote::dbl;
        break;
      case '{':
        ++depth;
        break;
      case '}':
        if (--depth == 0) return i;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> scanBalancedArray(std::string_view text, std::size_t from) {
  if (from >= text.size() || text[from] != '[') return std::nullopt;
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
        ++depth;
        break;
      case ']':
        if (--depth == 0) return i;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> firstObject(std::string_view text) {
  const std::size_t open = text.find('{');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = scanBalancedObject(text, open);
  if (!close) return std::nullopt;
  return text.substr(open, *close - open + 1);
}

std::vector<std::string_view> allObjects(std::string_view text) {
  std::vector<std::string_view> objects;
  std::size_t open = std::string_view::npos;
  for (std::size_t i = text.find_first_of("{}"); i != std::string_view::npos;
       i = text.find_first_of("{}", i + 1)) {
    if (text[i] == '{') {
      open = i;
    } else if (open != std::string_view::npos) {
      objects.push_back(text.substr(open, i - open + 1));
      open = std::string_view::npos;
    }
  }
  return objects;
}

std::vector<std::string_view> jobObjects(std::string_view text) {
  std::vector<std::string_view> objects;
  for (std::size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1)) {
    const auto close = scanBalancedObject(text, i);
    if (!close) {
      // Every later brace is resolved from one table; 32-bit positions halve its size.
      if (text.size() < std::numeric_limits<std::uint32_t>::max()) {
        takeJobObjects<std::uint32_t>(text, i, objects);
      } else {
        takeJobObjects<std::uint64_t>(text, i, objects);
      }
      break;
    }
    const std::string_view object = text.substr(i, *close - i + 1);
    if (carriesID(object)) objects.push_back(object);
    i = *close;
  }
  return objects;
}

}  // namespace tintwell
