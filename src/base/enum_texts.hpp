#pragma once

// Tables of texts indexed by an enum whose enumerators count up from 0 without gaps.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tintwell {

// How many enumerators such an enum has, named by its last one. Each table indexed by an enum
// checks its size against this, so that an enumerator added before the last one, or a row
// left out, stops the build instead of indexing past the table:
//   static_assert(texts.size() == enumCount(Kind::last));
template <typename Enum>
requires std::is_enum_v<Enum>
constexpr std::size_t enumCount(Enum last) {
  return static_cast<std::size_t>(static_cast<std::underlying_type_t<Enum>>(last)) + 1;
}

// The enumerator whose text is `text` (exact comparison), or nothing.
template <typename Enum, std::size_t N>
requires std::is_enum_v<Enum>
constexpr std::optional<Enum> enumFromText(const std::array<std::string_view, N>& texts,
                                           std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace tintwell
