/*
 * Builds the HTTP request that asks the printer to switch to WebSocket, and computes the accept
 * value that belongs to its key. The shorter makeUpgradeRequest draws a key and passes it to the
 * longer one, but does not hand it back. A caller that checks the reply therefore calls
 * makeHandshakeKey first, passes that key in and compares the reply with webSocketAcceptKey.
 */
#include "link/upgrade_request.hpp"

#include <openssl/evp.h>

#include <array>
#include <charconv>

#include "link/secure_random.hpp"

namespace tintwell {

std::string base64Encode(std::span<const std::uint8_t> bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Each started group of three bytes takes four characters: 16 bytes reserve (16 + 2) / 3 * 4 =
  // 24.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text += alphabet[(v >> 18) & 63];
    text += alphabet[(v >> 12) & 63];
    text += alphabet[(v >> 6) & 63];
    text += alphabet[v & 63];
  }
  const std::size_t left = bytes.size() - i;
  // One byte left gives two characters and "==", two give three and "=": the single byte 0x4D
  // becomes "TQ==".
  if (left > 0) {
    std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    if (left == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
    text += alphabet[(v >> 18) & 63];
    text += alphabet[(v >> 12) & 63];
    text += left == 2 ? alphabet[(v >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::string makeHandshakeKey() {
  std::array<std::uint8_t, 16> nonce;
  secureRandomBytes(nonce);
  return base64Encode(nonce);
}

std::string webSocketAcceptKey(std::string_view key) {
  // The protocol's fixed GUID; it is appended to the Base64 text of the key, not to the decoded
  // nonce.
  static constexpr std::string_view guid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string input(key);
  input += guid;
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest;
  unsigned int length = 0;
  EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha1(), nullptr);
  // Only the first `length` bytes are digest: 20 for SHA-1, which makes 28 characters.
  return base64Encode(std::span(digest.data(), length));
}

std::vector<std::uint8_t> makeUpgradeRequest(const WebSocketURL& url) {
  return makeUpgradeRequest(url, makeHandshakeKey());
}

std::vector<std::uint8_t> makeUpgradeRequest(const WebSocketURL& url, std::string_view key) {
  char port[8];
  const auto portEnd = std::to_chars(port, port + sizeof port, url.port).ptr;
  // The host is stored without brackets, so they are put back here: ::1 with port 28900 goes out
  // as [::1]:28900.
  const bool bracket = isIPv6Literal(url.host);

  std::string text;
  text += "GET " + url.requestTarget() + " HTTP/1.1\r\n";
  text += "Host: ";
  text += bracket ? "[" + url.host + "]" : url.host;
  text += ':';
  text.append(port, portEnd);
  text += "\r\n";
  text += "Upgrade: websocket\r\n";
  text += "Connection: Upgrade\r\n";
  text += "Sec-WebSocket-Key: ";
  text += key;
  text += "\r\n";
  text += "Sec-WebSocket-Version: 13\r\n";
  text += "Origin: ";
  text += upgradeOrigin;
  text += "\r\n";
  text += "User-Agent: ";
  text += upgradeUserAgent;
  text += "\r\n\r\n";
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace tintwell
