/*
 * Checks the bytes webSocketFrame lays out: a header, the four masking-key bytes, then the payload
 * XORed with the repeating key. The first two tests pass a fixed key, so the expected bytes can be
 * written down. The last leaves the key out and has to read it back from the frame.
 */
#include "link/websocket_frame.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace tintwell {
namespace {

const std::array<std::uint8_t, 4> key = {0x11, 0x22, 0x33, 0x44};

TEST(WebSocketFrame, HeadersForEachLengthForm) {
  struct Case {
    std::size_t length;
    std::vector<std::uint8_t> header;  // before the masking key
  };
  // The lengths sit on both sides of each change of form. 125 fits in the second byte, 0x80 | 125
  // = 0xFD; 126 needs the marker 0xFE and two big-endian bytes; 65536 needs 0xFF and eight.
  const Case cases[] = {
      {0, {0x82, 0x80}},
      {125, {0x82, 0xFD}},
      {126, {0x82, 0xFE, 0x00, 0x7E}},
      {65535, {0x82, 0xFE, 0xFF, 0xFF}},
      {65536, {0x82, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> payload(c.length, 0xAB);
    const auto frame = webSocketFrame(opcode::binary, payload, key);
    ASSERT_EQ(frame.size(), c.header.size() + 4 + c.length) << c.length;
    EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), frame.begin())) << c.length;
    EXPECT_TRUE(
        std::equal(key.begin(), key.end(), frame.begin() + static_cast<long>(c.header.size())))
        << c.length;
    for (std::size_t i = 0; i < c.length; ++i) {
      ASSERT_EQ(frame[c.header.size() + 4 + i], 0xAB ^ key[i % 4]) << c.length << " at " << i;
    }
  }
}

TEST(WebSocketFrame, EmptyPongIsSixBytes) {
  const auto frame = webSocketFrame(opcode::pong, {}, key);
  EXPECT_EQ(frame, (std::vector<std::uint8_t>{0x8A, 0x80, 0x11, 0x22, 0x33, 0x44}));
}

TEST(WebSocketFrame, RandomKeyUnmasksToThePayload) {
  std::vector<std::uint8_t> envelope(12);
  std::iota(envelope.begin(), envelope.end(), std::uint8_t{1});
  const auto first = webSocketFrame(opcode::binary, envelope);
  const auto second = webSocketFrame(opcode::binary, envelope);
  ASSERT_EQ(first.size(), 2u + 4u + 12u);
  EXPECT_EQ(first[0], 0x82);
  EXPECT_EQ(first[1], 0x8C);
  std::vector<std::uint8_t> unmasked;
  // Twelve bytes need only a two-byte header, so the key is at 2 to 5 and the payload starts at 6.
  for (std::size_t i = 0; i < 12; ++i) unmasked.push_back(first[6 + i] ^ first[2 + i % 4]);
  EXPECT_EQ(unmasked, envelope);
  EXPECT_FALSE(std::equal(first.begin() + 2, first.begin() + 6, second.begin() + 2));
}

}  // namespace
}  // namespace tintwell
