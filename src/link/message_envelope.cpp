#include "link/message_envelope.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tintwell {
namespace {

constexpr std::uint8_t magic0 = 0xBA;
constexpr std::uint8_t magic1 = 0xBE;
constexpr std::uint8_t noChecksumFlag = 0x80;

constexpr std::array<std::uint16_t, 256> makeCRCTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint16_t i = 0; i < 256; ++i) {
    std::uint16_t crc = i;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    table[i] = crc;
  }
  return table;
}

constexpr auto crcTable = makeCRCTable();
static_assert(crcTable[1] == 0xC0C1 && crcTable[7] == 0xC241);

std::uint16_t bigEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace

std::uint16_t crc16ARC(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t b : bytes) {
    crc = static_cast<std::uint16_t>(crcTable[(crc ^ b) & 0xFF] ^ (crc >> 8));
  }
  return crc;
}

std::vector<std::uint8_t> encodeEnvelope(std::span<const std::uint8_t> payload, std::uint8_t type,
                                         bool checksumPayload) {
  // A longer payload would go out with a truncated length and desynchronise the printer.
  if (payload.size() > maxEnvelopePayloadSize) {
    throw std::length_error("envelope payload longer than 16777215 bytes");
  }
  std::vector<std::uint8_t> out(envelopeHeaderSize + payload.size());
  const std::size_t n = payload.size();
  out[0] = magic0;
  out[1] = magic1;
  out[2] = static_cast<std::uint8_t>(n >> 16);
  out[3] = static_cast<std::uint8_t>(n >> 8);
  out[4] = static_cast<std::uint8_t>(n);
  out[5] = static_cast<std::uint8_t>((checksumPayload ? 0 : noChecksumFlag) | (type & 0x7F));
  if (checksumPayload) {
    const std::uint16_t crc = crc16ARC(payload);
    out[6] = static_cast<std::uint8_t>(crc >> 8);
    out[7] = static_cast<std::uint8_t>(crc);
  }
  const std::uint16_t headerCRC = crc16ARC(std::span(out).first(8));
  out[8] = static_cast<std::uint8_t>(headerCRC >> 8);
  out[9] = static_cast<std::uint8_t>(headerCRC);
  std::copy(payload.begin(), payload.end(), out.begin() + envelopeHeaderSize);
  return out;
}

// The header checksum is tested before the envelope is required to be complete: it needs only
// the ten header bytes, and a stray magic pair with a false length must not hold back the
// envelopes behind it. After any rejected candidate the search resumes one byte further on.
DecodedEnvelopes decodeEnvelopes(std::span<const std::uint8_t> buffer) {
  DecodedEnvelopes result;
  const std::size_t count = buffer.size();
  const std::uint8_t* bytes = buffer.data();
  std::size_t pos = 0;
  while (count - pos >= envelopeHeaderSize) {
    const std::uint8_t* header = bytes + pos;
    if (header[0] != magic0 || header[1] != magic1) {
      ++pos;
      continue;
    }
    if (crc16ARC(buffer.subspan(pos, 8)) != bigEndian16(header + 8)) {
      ++pos;
      continue;
    }
    const std::size_t length =
        (std::size_t{header[2]} << 16) | (std::size_t{header[3]} << 8) | std::size_t{header[4]};
    if (length > count - pos - envelopeHeaderSize) break;  // the rest has not arrived yet
    const auto payload = buffer.subspan(pos + envelopeHeaderSize, length);
    if ((header[5] & noChecksumFlag) == 0 && crc16ARC(payload) != bigEndian16(header + 6)) {
      ++pos;
      continue;
    }
    result.envelopes.push_back(DecodedEnvelope{static_cast<std::uint8_t>(header[5] & 0x7F),
                                               {payload.begin(), payload.end()}});
    pos += envelopeHeaderSize + length;
  }
  result.rest.assign(bytes + pos, bytes + count);
  return result;
}

}  // namespace tintwell
