#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The fake printer's own envelope code, written apart from the client's.
namespace tintwell::fake {

struct FakeEnvelope {
  std::uint8_t type = 0;
  bool checksummed = true;
  std::vector<std::uint8_t> payload;
  bool operator==(const FakeEnvelope&) const = default;
};

// CRC-16/ARC, computed bit by bit.
std::uint16_t fakeCrc16(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> fakeEncodeEnvelope(std::span<const std::uint8_t> payload,
                                             std::uint8_t type = 4, bool checksummed = true);

// Reads `bytes` as exactly one envelope, as the client must send it. On success `problem`
// stays empty; otherwise it says what is wrong (and the envelope is returned when its frame
// could still be read).
std::optional<FakeEnvelope> fakeDecodeSingleEnvelope(std::span<const std::uint8_t> bytes,
                                                     std::string& problem);

}  // namespace tintwell::fake
