/*
 * Checks how the printer's answer to the WebSocket upgrade is judged. readHandshakeResponse has
 * three outcomes: the length of the header through its blank line, nullopt while that line is
 * missing, or an O1SocketError, whose reason `refusal` extracts for comparison. The tests share
 * one key and its matching accept value. decodeUTF8Lossy is tested on its own at the end.
 */
#include "link/handshake_response.hpp"

#include <gtest/gtest.h>

#include "link/o1_socket_error.hpp"
#include "link/upgrade_request.hpp"

namespace tintwell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The two constants belong together: the WebSocket standard derives the accept value from the key,
// so changing one means recomputing the other.
const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
const std::string goodAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

Bytes bytesOf(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// The reason of the handshake failure, or "" when the reply was not refused.
std::string refusal(const Bytes& reply) {
  try {
    // The result is dropped, so an accepted reply and an incomplete one both end in "".
    readHandshakeResponse(reply, key);
  } catch (const O1SocketError& e) {
    EXPECT_EQ(e.kind(), O1SocketError::Kind::handshake);
    EXPECT_EQ(std::string(e.what()), "The printer refused the connection (" + e.reason() + ").");
    return e.reason();
  }
  return "";
}

TEST(HandshakeResponse, AcceptsSwitchingProtocolsAndKeepsWhatFollows) {
  const std::string reply =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      goodAccept + "\r\n\r\n";
  // The four extra bytes are a text frame sent right behind the header. The returned length
  // excludes them, so the caller can pass them on to the frame reader.
  Bytes bytes = bytesOf(reply + "\x81\x02hi");
  EXPECT_EQ(readHandshakeResponse(bytes, key), reply.size());

  // Without the accept header, in other letter cases, and with the header after a blank-free
  // status line only.
  for (std::string r :
       {std::string("HTTP/1.1 101 Switching Protocols\r\n\r\n"),
        std::string("HTTP/1.1 101\r\n\r\n"),
        std::string("\r\nHTTP/1.0 101 OK\r\nsec-websocket-accept:  ") + goodAccept + " \r\n\r\n"}) {
    // The count includes the leading line break in the third reply. One such break is tolerated;
    // two form a blank line and are refused as "no status" below.
    EXPECT_EQ(readHandshakeResponse(bytesOf(r), key), r.size()) << r;
  }
}

TEST(HandshakeResponse, WaitsForTheBlankLine) {
  EXPECT_EQ(readHandshakeResponse({}, key), std::nullopt);
  EXPECT_EQ(readHandshakeResponse(bytesOf("HTTP/1.1 101 Switching Protocols\r\n\r"), key),
            std::nullopt);
}

TEST(HandshakeResponse, RefusalsAndTheirReasons) {
  struct Case {
    std::string reply;
    std::string reason;
  };
  // The reason is normally the status line as received. An accept header that is present but empty
  // is refused, although a missing one is accepted above.
  const Case cases[] = {
      {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 403 Forbidden"},
      {"\r\n\r\n", "no status"},
      {"\r\n\r\nHTTP/1.1 101 Switching Protocols\r\n\r\n", "no status"},
      // The status code itself must be 101, not merely contain it.
      {"HTTP/1.1 403 Forbidden 101\r\n\r\n", "HTTP/1.1 403 Forbidden 101"},
      {"HTTP/1.1 1010 Nope\r\n\r\n", "HTTP/1.1 1010 Nope"},
      {"101 Switching Protocols\r\n\r\n", "101 Switching Protocols"},
      {"HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: "
       "AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
       "invalid accept key"},
      {"HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept:\r\n\r\n", "invalid accept key"},
      // Bytes that are not UTF-8 reach the user's text replaced, never raw.
      {"HTTP/1.1 500 Caf\xC3\xA9 \xFF\xC3\r\n\r\n",
       "HTTP/1.1 500 Caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(bytesOf(c.reply)), c.reason) << c.reply;
  }
}

TEST(HandshakeResponse, SizeLimitWithoutBlankLine) {
  std::string head = "HTTP/1.1 101 Switching Protocols\r\nX-Filler: ";
  // Fills the header up to the limit exactly; one more byte without a blank line turns waiting
  // into a refusal.
  std::string atLimit = head + std::string(maxHandshakeResponseSize - head.size(), 'a');
  ASSERT_EQ(atLimit.size(), 16384u);
  EXPECT_EQ(readHandshakeResponse(bytesOf(atLimit), key), std::nullopt);
  EXPECT_EQ(refusal(bytesOf(atLimit + "a")),
            "the printer did not complete the WebSocket handshake");
  // Completed at the limit's edge it is still a reply.
  const std::string completed = atLimit + "\r\n\r\n";
  // This reply has 16384 + 4 = 16388 bytes, so the limit applies only while the blank line is
  // missing.
  EXPECT_EQ(readHandshakeResponse(bytesOf(completed), key), completed.size());
}

TEST(HandshakeResponse, LossyUTF8) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  // Bytes that can never start or continue a valid character are replaced one by one, so the
  // surrogate ED A0 80 gives three marks. E2 82 is a valid beginning that was cut short and gives
  // one.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xC0\xAF", r + r},                  // overlong
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xE2\x82", r},                      // truncated sequence is one unit
      {"\xE2\x82x", r + "x"},
      {"\x80", r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeUTF8Lossy(bytesOf(c.in)), c.out);
  }
}

}  // namespace
}  // namespace tintwell
