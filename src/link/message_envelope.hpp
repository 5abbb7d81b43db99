#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tintwell {

// Every message to and from the printer travels in an envelope: a 10-byte header (magic BA BE,
// 24-bit big-endian payload length, flags and type, CRC-16/ARC of the payload, CRC-16/ARC of
// the first eight header bytes) followed by the payload.
inline constexpr std::size_t envelopeHeaderSize = 10;
inline constexpr std::size_t maxEnvelopePayloadSize = 0xFFFFFF;
// The type of a JSON text payload, the only one that is sent or read.
inline constexpr std::uint8_t envelopeTypeJSON = 4;

struct DecodedEnvelope {
  std::uint8_t type = 0;  // 0 to 127, without the no-checksum flag
  std::vector<std::uint8_t> payload;

  friend bool operator==(const DecodedEnvelope&, const DecodedEnvelope&) = default;
};

struct DecodedEnvelopes {
  std::vector<DecodedEnvelope> envelopes;  // in stream order
  std::vector<std::uint8_t> rest;          // the unconsumed tail, to be decoded again later

  friend bool operator==(const DecodedEnvelopes&, const DecodedEnvelopes&) = default;
};

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
std::uint16_t crc16ARC(std::span<const std::uint8_t> bytes);

// Wraps one payload. Only the low 7 bits of `type` are used. Throws std::length_error for a
// payload longer than the 24-bit length field can state.
std::vector<std::uint8_t> encodeEnvelope(std::span<const std::uint8_t> payload, std::uint8_t type,
                                         bool checksumPayload);

// Cuts the complete, valid envelopes out of a receive buffer; damaged or foreign bytes are
// skipped one at a time. The returned payloads and rest are copies.
DecodedEnvelopes decodeEnvelopes(std::span<const std::uint8_t> buffer);

}  // namespace tintwell
