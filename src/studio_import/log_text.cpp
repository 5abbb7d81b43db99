/*
 * Checks a whole buffer for well-formed UTF-8 and, if any sequence is malformed, rereads all of it
 * as Latin-1. The functions keep no state between calls.
 */
#include "studio_import/log_text.hpp"

#include <cstdint>
#include <cstring>

namespace tintwell {

bool isValidUtf8(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  // At the top of each round p is at the start of a character, since every step below moves over
  // whole characters.
  while (p < end) {
    // Logs are mostly ASCII: test 32 bytes at a time, then eight.
    while (end - p >= 32) {
      std::uint64_t words[4];
      std::memcpy(words, p, sizeof words);
      // The mask picks the top bit of every byte, which is clear only in ASCII.
      if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) != 0) break;
      p += 32;
    }
    if (p == end) break;
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    // Must come before p[1] is read: a text that ends in a lone C3 is malformed.
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += length;
  }
  return true;
}

std::string decodeLogText(std::string bytes) {
  if (isValidUtf8(bytes)) return bytes;
  // One bad byte converts everything, so a valid pair C3 A9 elsewhere becomes two characters.
  return latin1ToUtf8(bytes);
}

std::string latin1ToUtf8(std::string_view bytes) {
  std::size_t high = 0;
  for (const char c : bytes) high += static_cast<unsigned char>(c) >> 7;
  std::string text;
  // Exact, as each byte from 0x80 on grows to two.
  text.reserve(bytes.size() + high);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      text.push_back(c);
    } else {
      // E9, for example: E9 >> 6 is 3, giving C3, and E9 & 3F is 29, giving A9.
      text.push_back(static_cast<char>(0xC0 | (b >> 6)));
      text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return text;
}

}  // namespace tintwell
