/*
 * Builds and checks one framed message: a ten-byte header of magic, 24-bit payload length, type
 * byte, payload checksum and header checksum, followed by the payload, with numbers in big-endian
 * order. Encoding and decoding share the checksum routine but no layout code, so a change to the
 * header has to be made in both. The decoder returns nothing when the frame does not hold, and
 * otherwise the envelope with the first complaint about its payload.
 */
#include "fake_printer/fake_envelope.hpp"

namespace tintwell::fake {

std::uint16_t fakeCrc16(std::span<const std::uint8_t> bytes) {
  // Bits are taken lowest first, which is why the register shifts right. Empty input gives the
  // start value 0.
  std::uint16_t crc = 0;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                      : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

std::vector<std::uint8_t> fakeEncodeEnvelope(std::span<const std::uint8_t> payload,
                                             std::uint8_t type, bool checksummed) {
  const std::size_t n = payload.size();
  std::vector<std::uint8_t> out = {
      0xBA,
      0xBE,
      static_cast<std::uint8_t>(n >> 16),
      static_cast<std::uint8_t>(n >> 8),
      static_cast<std::uint8_t>(n),
      static_cast<std::uint8_t>((checksummed ? 0x00 : 0x80) | (type & 0x7F)),
      0,
      0};
  if (checksummed) {
    const std::uint16_t crc = fakeCrc16(payload);
    out[6] = static_cast<std::uint8_t>(crc >> 8);
    out[7] = static_cast<std::uint8_t>(crc);
  }
  // Covers the first eight bytes, so the payload checksum must already be in place. For the two
  // bytes 7B 7D as type 4 the header ends in 04 D1 E2 and this adds 60 49.
  const std::uint16_t headerCrc = fakeCrc16(out);
  out.push_back(static_cast<std::uint8_t>(headerCrc >> 8));
  out.push_back(static_cast<std::uint8_t>(headerCrc));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<FakeEnvelope> fakeDecodeSingleEnvelope(std::span<const std::uint8_t> bytes,
                                                     std::string& problem) {
  problem.clear();
  if (bytes.size() < 10) {
    problem = "shorter than an envelope header";
    return std::nullopt;
  }
  if (bytes[0] != 0xBA || bytes[1] != 0xBE) {
    problem = "no envelope magic";
    return std::nullopt;
  }
  const std::size_t n = (std::size_t{bytes[2]} << 16) | (std::size_t{bytes[3]} << 8) | bytes[4];
  // An exact match also refuses trailing bytes: two joined 12-byte envelopes make 24 where the
  // first one's length field calls for 12.
  if (bytes.size() != 10 + n) {
    problem = "length field does not match the message";
    return std::nullopt;
  }
  const std::uint16_t headerCrc = static_cast<std::uint16_t>((bytes[8] << 8) | bytes[9]);
  if (fakeCrc16(bytes.first(8)) != headerCrc) {
    problem = "bad header checksum";
    return std::nullopt;
  }
  FakeEnvelope envelope;
  envelope.type = bytes[5] & 0x7F;
  envelope.checksummed = (bytes[5] & 0x80) == 0;
  envelope.payload.assign(bytes.begin() + 10, bytes.end());
  const std::uint16_t payloadCrc = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  if (!envelope.checksummed) {
    problem = "payload sent without checksum";
  } else if (fakeCrc16(envelope.payload) != payloadCrc) {
    problem = "bad payload checksum";
  } else if (envelope.type != 4) {
    problem = "type is not JSON";
  }
  return envelope;
}

}  // namespace tintwell::fake
