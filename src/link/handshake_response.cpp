/*
 * Checks the printer's answer to the WebSocket upgrade request. readHandshakeResponse waits for
 * the blank line that ends the headers, decodes the block to text, requires status 101 and
 * compares the accept key if one is sent. It returns how many bytes the response took, so that the
 * caller can tell them from frame bytes that arrived with it. Refusals are thrown as
 * O1SocketError.
 */
#include "link/handshake_response.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "link/o1_socket_error.hpp"
#include "link/upgrade_request.hpp"

namespace tintwell {
namespace {

constexpr std::string_view crlf = "\r\n";

// Changes only A to Z, whatever the locale; other bytes pass through.
char lowerASCII(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerASCII(x) == lowerASCII(y);
         });
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "HTTP/<version> 101" followed by the end or a space.
bool isSwitchingProtocols(std::string_view statusLine) {
  if (statusLine.substr(0, 5) != "HTTP/") return false;
  const auto space = statusLine.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view rest = statusLine.substr(space + 1);
  // The character after the code is checked too, so "1010" does not pass for 101.
  return rest.substr(0, 3) == "101" && (rest.size() == 3 || rest[3] == ' ');
}

}  // namespace

// Each malformed sequence becomes U+FFFD. ASCII bytes are never swallowed by one, so line ends and
// colons survive: E2 82 41 gives one replacement and then "A".
std::string decodeUTF8Lossy(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      text += static_cast<char>(b);
      ++i;
      continue;
    }
    // Expected length and the allowed range of the second byte (which rules out overlong
    // forms, surrogates and code points above U+10FFFF).
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    // A stray continuation byte or a byte that cannot begin a sequence is replaced alone.
    if (length == 0) {
      text += replacement;
      ++i;
      continue;
    }
    // The longest valid prefix is replaced as one unit, as the usual practice does.
    std::size_t n = 1;
    while (n < length && i + n < bytes.size()) {
      const std::uint8_t c = bytes[i + n];
      // Only the second byte has a narrowed range. For ED A0 80, a surrogate, A0 is above 9F, so
      // ED is replaced alone and the other two bytes follow as strays, three replacements in all.
      const bool ok = n == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
      if (!ok) break;
      ++n;
    }
    if (n == length) {
      text.append(reinterpret_cast<const char*>(bytes.data() + i), length);
    } else {
      text += replacement;
    }
    i += n;
  }
  return text;
}

std::optional<std::size_t> readHandshakeResponse(std::span<const std::uint8_t> received,
                                                 std::string_view key) {
  static constexpr std::array<std::uint8_t, 4> terminator = {0x0D, 0x0A, 0x0D, 0x0A};
  const auto end =
      std::search(received.begin(), received.end(), terminator.begin(), terminator.end());
  // Nothing is consumed while the end is missing, so the caller passes the same bytes again with
  // more added. Past the size limit the wait ends with an error.
  if (end == received.end()) {
    if (received.size() > maxHandshakeResponseSize) {
      throw O1SocketError::handshake("the printer did not complete the WebSocket handshake");
    }
    return std::nullopt;
  }
  const auto blockSize = static_cast<std::size_t>(end - received.begin());
  // Kept in a named string because the views below point into it.
  const std::string block = decodeUTF8Lossy(received.first(blockSize));
  std::string_view rest = block;
  while (rest.substr(0, crlf.size()) == crlf) rest.remove_prefix(crlf.size());
  const auto lineEnd = rest.find(crlf);
  // Without a line end, substr takes the whole block, which is then a status line with no headers.
  const std::string_view statusLine = rest.substr(0, lineEnd);
  if (!isSwitchingProtocols(statusLine)) {
    throw O1SocketError::handshake(statusLine.empty() ? std::string("no status")
                                                      : std::string(statusLine));
  }

  // A printer may leave Sec-WebSocket-Accept out; when it is there it must be right.
  const std::string expected = webSocketAcceptKey(key);
  rest = lineEnd == std::string_view::npos ? std::string_view{} : rest.substr(lineEnd + 2);
  while (!rest.empty()) {
    const auto next = rest.find(crlf);
    const std::string_view line = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 2);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // The header name is matched in any case, but the key exactly, since Base64 is case-sensitive.
    // If the header is repeated, each copy has to match.
    if (equalsIgnoringCase(trimmed(line.substr(0, colon)), "Sec-WebSocket-Accept") &&
        trimmed(line.substr(colon + 1)) != expected) {
      throw O1SocketError::handshake("invalid accept key");
    }
  }
  // The search stopped before the four terminator bytes, so they are added: a block of 125 bytes
  // gives 129.
  return blockSize + terminator.size();
}

}  // namespace tintwell
