#pragma once

#include <string>
#include <string_view>

namespace tintwell {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes) noexcept;

// Log bytes as UTF-8 text: kept as they are when they are UTF-8, otherwise read as ISO Latin-1
// (which accepts every byte) and converted.
std::string decodeLogText(std::string bytes);

// Bytes read as ISO Latin-1 (every byte a code point), as UTF-8. Byte by byte, so a text may be
// converted in pieces cut anywhere.
std::string latin1ToUtf8(std::string_view bytes);

}  // namespace tintwell
