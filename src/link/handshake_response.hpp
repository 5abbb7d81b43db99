#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tintwell {

// The longest upgrade reply waited for before its blank line.
inline constexpr std::size_t maxHandshakeResponseSize = 16384;

// Judges the reply to an upgrade request sent with `key`, given every byte received so far.
// Returns the length of the reply (its header block and blank line; what follows is the
// start of the frame stream) once it is complete and accepted, or nothing while more bytes
// are needed. Throws O1SocketError::handshake when the reply refuses the upgrade, carries a
// wrong Sec-WebSocket-Accept, or grows past the limit without its blank line.
std::optional<std::size_t> readHandshakeResponse(std::span<const std::uint8_t> received,
                                                 std::string_view key);

// `bytes` as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string decodeUTF8Lossy(std::span<const std::uint8_t> bytes);

}  // namespace tintwell
