/*
 * Checks the HTTP request that opens a WebSocket connection, together with the key and Base64
 * helpers, without any network. With a fixed key the whole request text is compared, so header
 * order, spelling and line ends all count. With a generated key only its length, its change
 * between calls and the request's ending are checked. The local decoder measures that key in bytes
 * without relying on the encoder under test.
 */
#include "link/upgrade_request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tintwell {
namespace {

std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Gathers six bits per character and emits a byte once eight are held. For "Zg==", 25 and 32 make
// 1632 in twelve bits; shifted right by 4 that is 102, 'f', and the four spare bits are dropped. A
// character outside the alphabet empties the result, so a length check on it fails.
std::vector<std::uint8_t> base64Decode(const std::string& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    const auto index = alphabet.find(c);
    if (index == std::string::npos) return {};
    // Used bits are not cleared: they move up and out of the unsigned word, and the cast to a byte
    // cuts off what remains of them.
    bits = (bits << 6) | static_cast<std::uint32_t>(index);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

const std::string userAgent = "HomeAssistant xtool_omni (compatible; xToolStudio/1.9.11)";

TEST(UpgradeRequest, ByteExact) {
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  const std::string query = "id=0f8fad5b-d9cb-469f-a165-70867728950e&function=instruction";
  struct Case {
    WebSocketURL url;
    std::string requestLine;
    std::string hostLine;
  };
  // An empty path must become "/", and the "?" appears only when there is a query.
  const Case cases[] = {
      {{"192.168.1.20", 28900, "/websocket", query},
       "GET /websocket?" + query + " HTTP/1.1",
       "Host: 192.168.1.20:28900"},
      {{"printer.lan", 8443, "/websocket", {}},
       "GET /websocket HTTP/1.1",
       "Host: printer.lan:8443"},
      {{"10.0.0.1", 28900, "", {}}, "GET / HTTP/1.1", "Host: 10.0.0.1:28900"},
      {{"10.0.0.1", 28900, "", "x=1"}, "GET /?x=1 HTTP/1.1", "Host: 10.0.0.1:28900"},
      // An IPv6 literal is bracketed next to its port.
      {{"fe80::1", 8443, "/websocket", {}}, "GET /websocket HTTP/1.1", "Host: [fe80::1]:8443"},
  };
  for (const auto& c : cases) {
    const std::string expected = c.requestLine + "\r\n" + c.hostLine +
                                 "\r\n"
                                 "Upgrade: websocket\r\n"
                                 "Connection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                 "Sec-WebSocket-Version: 13\r\n"
                                 "Origin: atomm://renderer\r\n"
                                 "User-Agent: " +
                                 userAgent + "\r\n\r\n";
    EXPECT_EQ(text(makeUpgradeRequest(c.url, key)), expected);
  }
}

TEST(UpgradeRequest, FreshKeyOfSixteenRandomBytes) {
  const WebSocketURL url{"127.0.0.1", 28900, "/websocket", {}};
  const std::string first = text(makeUpgradeRequest(url));
  const std::string second = text(makeUpgradeRequest(url));
  const auto keyOf = [](const std::string& request) {
    const std::string marker = "Sec-WebSocket-Key: ";
    const auto start = request.find(marker) + marker.size();
    return request.substr(start, request.find("\r\n", start) - start);
  };
  // Sixteen bytes are five groups of three and one left over: 20 characters, then four ending in
  // "==".
  EXPECT_EQ(keyOf(first).size(), 24u);
  EXPECT_EQ(base64Decode(keyOf(first)).size(), 16u);
  EXPECT_NE(keyOf(first), keyOf(second));
  // Exactly one empty line, at the end.
  EXPECT_EQ(first.find("\r\n\r\n"), first.size() - 4);
  EXPECT_EQ(makeHandshakeKey().size(), 24u);
}

TEST(UpgradeRequest, AcceptKeyOfTheWebSocketStandard) {
  EXPECT_EQ(webSocketAcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(UpgradeRequest, Base64) {
  const auto encode = [](std::string_view s) {
    return base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  };
  EXPECT_EQ(encode(""), "");
  EXPECT_EQ(encode("f"), "Zg==");
  EXPECT_EQ(encode("fo"), "Zm8=");
  EXPECT_EQ(encode("foo"), "Zm9v");
  EXPECT_EQ(encode("foobar"), "Zm9vYmFy");
  // Bytes above 0x7F show up sign extension; their sextets are 63, 63, 59 and 61.
  const std::vector<std::uint8_t> high = {0xFF, 0xFE, 0xFD};
  EXPECT_EQ(base64Encode(high), "//79");
}

}  // namespace
}  // namespace tintwell
