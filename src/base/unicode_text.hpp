#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace tintwell {

// Text is UTF-8. These helpers follow Unicode's rules (through ICU) and take a short cut for
// pure ASCII, which is what the printer and the Studio logs almost always send. Ill-formed
// UTF-8 never fails: a bad byte counts as one character that is not white space.

bool isASCII(std::string_view text);

// Unicode white space and line breaks: the Z categories, U+0009 to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t scalar);

// `text` without white space and line breaks at either end.
std::string_view trimmedView(std::string_view text);
std::string trimmed(std::string_view text);

// Full, locale-independent case mapping ("ß" becomes "SS").
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// Whether uppercased(text) is `upperWord`, without building the upper-case text when `text` is
// ASCII: for checks run on every record of a long list.
bool isUppercased(std::string_view text, std::string_view upperWord);

// User-perceived characters (extended grapheme clusters): "\r\n" is one, so is "e" followed
// by a combining accent.
std::size_t characterCount(std::string_view text);
std::string_view dropFirstCharacters(std::string_view text, std::size_t count);
std::string_view prefixCharacters(std::string_view text, std::size_t count);
std::string_view suffixCharacters(std::string_view text, std::size_t count);

// True when `text` begins with exactly the bytes of `prefix` and the prefix ends between two
// characters of `text`.
bool hasCharacterPrefix(std::string_view text, std::string_view prefix);

// The canonical (NFC) form, and an ordering of texts by the Unicode scalars of their
// canonical forms.
std::string canonicalForm(std::string_view text);
std::strong_ordering compareCanonically(std::string_view a, std::string_view b);

}  // namespace tintwell
