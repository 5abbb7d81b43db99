#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tintwell {

// WebSocket opcodes the link reads or writes.
namespace opcode {
inline constexpr std::uint8_t continuation = 0;
inline constexpr std::uint8_t text = 1;
inline constexpr std::uint8_t binary = 2;
inline constexpr std::uint8_t close = 8;
inline constexpr std::uint8_t ping = 9;
inline constexpr std::uint8_t pong = 10;
}  // namespace opcode

// One complete client frame: final, masked with a fresh secure random key, shortest length
// form. Only the low four bits of `opcode` are used.
std::vector<std::uint8_t> webSocketFrame(std::uint8_t opcode,
                                         std::span<const std::uint8_t> payload);
// The same with a given masking key.
std::vector<std::uint8_t> webSocketFrame(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                                         const std::array<std::uint8_t, 4>& maskingKey);

}  // namespace tintwell
