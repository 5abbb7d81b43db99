#pragma once

// Cutting object literals ("{ key: 'value', n: 3 }") and arrays out of Studio log text.
// Indices are byte offsets; every delimiter is ASCII, so UTF-8 text scans as characters do.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tintwell {

// The index of the "}" that closes the "{" at `from`. Strings in single or double quotes are
// skipped (a backslash inside one makes the next character inert); nothing when `from` holds
// no "{" or the object does not close.
std::optional<std::size_t> scanBalancedObject(std::string_view text, std::size_t from);

// The same for "[" and "]"; only double quotes open strings, braces are ordinary.
std::optional<std::size_t> scanBalancedArray(std::string_view text, std::size_t from);

// The object that the first "{" opens, when it closes; later braces are not tried.
std::optional<std::string_view> firstObject(std::string_view text);

// Every innermost brace pair ("{" followed by "}" with no brace between), quotes not
// considered, in the order of their opening braces.
std::vector<std::string_view> allObjects(std::string_view text);

// The top-level objects that carry an id ("id: '" or "id: \""): at each "{" that closes, the
// object is taken and the walk goes on after it; at one that does not, with the next character.
// Linear in the text's length, however many braces stay open.
std::vector<std::string_view> jobObjects(std::string_view text);

}  // namespace tintwell
