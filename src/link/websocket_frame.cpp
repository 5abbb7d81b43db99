/*
 * Encodes one whole WebSocket frame as a client sends it: header, masking key, masked payload. The
 * overload without a key draws four random bytes and leaves the rest to the other.
 */
#include "link/websocket_frame.hpp"

#include "link/secure_random.hpp"

namespace tintwell {

std::vector<std::uint8_t> webSocketFrame(std::uint8_t opcode,
                                         std::span<const std::uint8_t> payload) {
  std::array<std::uint8_t, 4> key;
  secureRandomBytes(key);
  return webSocketFrame(opcode, payload, key);
}

std::vector<std::uint8_t> webSocketFrame(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                                         const std::array<std::uint8_t, 4>& maskingKey) {
  const std::uint64_t n = payload.size();
  std::vector<std::uint8_t> frame;
  // The longest header is 14 bytes: two fixed, eight of extended length, four of key.
  frame.reserve(14 + payload.size());
  frame.push_back(static_cast<std::uint8_t>(0x80 | (opcode & 0x0F)));
  if (n <= 125) {
    // 0x80 is the mask bit here; 0xFE and 0xFF below are the same bit with the length codes 126
    // and 127.
    frame.push_back(static_cast<std::uint8_t>(0x80 | n));
  } else if (n <= 0xFFFF) {
    frame.push_back(0xFE);
    // Lengths go out high byte first: 300 becomes 0x01 0x2C.
    frame.push_back(static_cast<std::uint8_t>(n >> 8));
    frame.push_back(static_cast<std::uint8_t>(n));
  } else {
    frame.push_back(0xFF);
    for (int shift = 56; shift >= 0; shift -= 8) {
      frame.push_back(static_cast<std::uint8_t>(n >> shift));
    }
  }
  frame.insert(frame.end(), maskingKey.begin(), maskingKey.end());
  for (std::size_t i = 0; i < payload.size(); ++i) {
    frame.push_back(static_cast<std::uint8_t>(payload[i] ^ maskingKey[i % 4]));
  }
  return frame;
}

}  // namespace tintwell
