/*
 * Checks the envelope format in both directions. As the expected bytes show, a 10-byte header
 * holds BA BE, a 3-byte length, the type, a payload checksum and a header checksum, all with the
 * high byte first; the payload follows. The type's top bit is set when the payload carries no
 * checksum. decodeEnvelopes returns the complete envelopes and a `rest`, which the caller must put
 * in front of the bytes that arrive next.
 */
#include "link/message_envelope.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tintwell {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// `a` is taken by value and extended, so the operands stay unchanged and can be reused in several
// cases.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The range is half-open and must lie within `bytes`: slice(x, 2, 5) gives the three length bytes.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Recomputes the header checksum after a test has altered header bytes 0 to 7.
Bytes withHeaderCRC(Bytes envelope) {
  // The header checksum covers the first eight bytes, payload checksum included. Without a fresh
  // one, an altered header would be skipped before the change under test was looked at.
  const auto crc = crc16ARC(std::span(envelope).first(8));
  envelope[8] = static_cast<std::uint8_t>(crc >> 8);
  envelope[9] = static_cast<std::uint8_t>(crc);
  return envelope;
}

Bytes json(std::string_view text) {
  return encodeEnvelope(bytesOf(text), 4, true);
}

DecodedEnvelope decoded(std::uint8_t type, std::string_view payload) {
  return DecodedEnvelope{type, bytesOf(payload)};
}

TEST(MessageEnvelope, CRC16ARC) {
  // 0xBB3D is the published check value of CRC-16/ARC for these nine digits. The empty input gives
  // 0, the starting value.
  EXPECT_EQ(crc16ARC(bytesOf("123456789")), 0xBB3D);
  EXPECT_EQ(crc16ARC(Bytes{}), 0x0000);
  EXPECT_EQ(crc16ARC(Bytes{0x01}), 0xC0C1);
  EXPECT_EQ(crc16ARC(Bytes{0x07}), 0xC241);
}

TEST(MessageEnvelope, EncodesByteExact) {
  struct Case {
    Bytes payload;
    std::uint8_t type;
    bool checksummed;
    Bytes expected;
  };
  // Dropping the payload checksum changes three things in the second case: the type byte goes from
  // 04 to 84, the checksum field is zero, and the header checksum differs because it covers both.
  const std::vector<Case> cases = {
      {bytesOf("{}"),
       4,
       true,
       {0xBA, 0xBE, 0x00, 0x00, 0x02, 0x04, 0xD1, 0xE2, 0x60, 0x49, 0x7B, 0x7D}},
      {bytesOf("{}"),
       4,
       false,
       {0xBA, 0xBE, 0x00, 0x00, 0x02, 0x84, 0x00, 0x00, 0x91, 0x94, 0x7B, 0x7D}},
      // Only the low seven bits of the type are written.
      {bytesOf("{}"),
       0x84,
       true,
       {0xBA, 0xBE, 0x00, 0x00, 0x02, 0x04, 0xD1, 0xE2, 0x60, 0x49, 0x7B, 0x7D}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encodeEnvelope(c.payload, c.type, c.checksummed), c.expected);
  }
  const auto empty = encodeEnvelope({}, 4, true);
  ASSERT_EQ(empty.size(), 10u);
  // With no payload the length and its checksum are zero. The slice stops before the header
  // checksum.
  EXPECT_EQ(slice(empty, 0, 8), (Bytes{0xBA, 0xBE, 0, 0, 0, 0x04, 0, 0}));
}

TEST(MessageEnvelope, LengthFieldLimits) {
  const Bytes largest(maxEnvelopePayloadSize, 0x20);
  const auto envelope = encodeEnvelope(largest, 4, true);
  // Three bytes of FF state 16777215, the most the length field can hold.
  EXPECT_EQ(slice(envelope, 2, 5), (Bytes{0xFF, 0xFF, 0xFF}));
  const auto result = decodeEnvelopes(envelope);
  ASSERT_EQ(result.envelopes.size(), 1u);
  EXPECT_EQ(result.envelopes[0].payload.size(), maxEnvelopePayloadSize);
  // One byte more cannot be stated in the length field.
  EXPECT_THROW(encodeEnvelope(Bytes(maxEnvelopePayloadSize + 1), 4, true), std::length_error);
}

TEST(MessageEnvelope, Decodes) {
  const Bytes first = json("{\"a\":1}");
  const Bytes second = json("[2]");
  Bytes unchecked = encodeEnvelope(bytesOf("x"), 4, false);
  unchecked[6] = 0x12;  // not examined when the payload carries no checksum
  unchecked[7] = 0x34;
  unchecked = withHeaderCRC(unchecked);
  Bytes badPayload = json("{\"b\":2}");
  // Flips a payload bit and leaves the header valid, so only the payload checksum can reveal it;
  // the next change damages the header checksum instead.
  badPayload.back() ^= 0x01;
  Bytes badHeader = json("{\"c\":3}");
  badHeader[9] ^= 0x01;
  // A stray magic pair whose false length runs far past the buffer's end.
  const Bytes stray = {0xBA, 0xBE, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00, 0x00};
  // The values 0 to 99 never include BA. The decoder still keeps the last nine bytes, one short of
  // a header, as too few to be judged.
  Bytes noMagic(100);
  for (std::size_t i = 0; i < noMagic.size(); ++i) noMagic[i] = static_cast<std::uint8_t>(i);

  struct Case {
    const char* name;
    Bytes buffer;
    std::vector<DecodedEnvelope> envelopes;
    Bytes rest;
  };
  // An incomplete envelope stays whole in `rest`: the 11 bytes in one case are a full header and
  // one of three payload bytes. Damaged envelopes are passed over and decoding resumes at the next
  // valid one. In "garbage before", a lone BA comes directly before the real BA BE, so the search
  // must not skip the second BA. In the last case the magic pair is payload of a valid envelope
  // and must not be searched.
  const std::vector<Case> cases = {
      {"empty", {}, {}, {}},
      {"nine bytes", slice(first, 0, 9), {}, slice(first, 0, 9)},
      {"no magic", noMagic, {}, slice(noMagic, 91, 100)},
      {"one", first, {decoded(4, "{\"a\":1}")}, {}},
      {"two back to back", first + second, {decoded(4, "{\"a\":1}"), decoded(4, "[2]")}, {}},
      {"one and the start of another",
       first + slice(second, 0, 5),
       {decoded(4, "{\"a\":1}")},
       slice(second, 0, 5)},
      {"header complete, payload not yet",
       first + slice(second, 0, 11),
       {decoded(4, "{\"a\":1}")},
       slice(second, 0, 11)},
      {"empty payload", encodeEnvelope({}, 4, true), {decoded(4, "")}, {}},
      {"no payload checksum", unchecked, {decoded(4, "x")}, {}},
      {"other types pass through", encodeEnvelope(bytesOf("z"), 3, true), {decoded(3, "z")}, {}},
      {"bad payload checksum skipped", badPayload + second, {decoded(4, "[2]")}, {}},
      {"bad header checksum skipped", badHeader + second, {decoded(4, "[2]")}, {}},
      {"garbage before", bytesOf("\xBA\x01garbage\xBE\xBA") + first, {decoded(4, "{\"a\":1}")}, {}},
      {"stray magic pair does not hold back what follows",
       stray + first + second,
       {decoded(4, "{\"a\":1}"), decoded(4, "[2]")},
       {}},
      {"stray magic pair inside an envelope's payload",
       json(std::string_view("\xBA\xBE\xFF\xFF\xFF", 5)) + first,
       {decoded(4, std::string_view("\xBA\xBE\xFF\xFF\xFF", 5)), decoded(4, "{\"a\":1}")},
       {}},
  };
  for (const auto& c : cases) {
    const auto result = decodeEnvelopes(c.buffer);
    EXPECT_EQ(result.envelopes, c.envelopes) << c.name;
    EXPECT_EQ(result.rest, c.rest) << c.name;
  }
}

// The receiver keeps the rest and decodes it again with the next message; whatever the split,
// the same envelopes come out in the same order.
TEST(MessageEnvelope, DecodesAcrossAnySplit) {
  Bytes damaged = json("{\"lost\":true}");
  // Index 12 is the third payload byte, so the payload checksum fails and "lost" must never
  // appear.
  damaged[12] ^= 0xFF;
  const Bytes stream = Bytes{0x00, 0xBA} + json("{\"a\":1}") +
                       Bytes{0xBA, 0xBE, 0x7F, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00, 0x00} + damaged +
                       encodeEnvelope({}, 9, false) + json("[\"tail\"]");
  const std::vector<DecodedEnvelope> expected = {decoded(4, "{\"a\":1}"), decoded(9, ""),
                                                 decoded(4, "[\"tail\"]")};
  // Decoding in one piece comes first; if that fails, the split runs would say nothing useful.
  ASSERT_EQ(decodeEnvelopes(stream).envelopes, expected);

  for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
    std::vector<DecodedEnvelope> got;
    Bytes buffer;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      // The new piece goes behind the kept rest. At chunk size 1 a header is thus rebuilt over ten
      // rounds.
      buffer = buffer + slice(stream, at, std::min(stream.size(), at + chunk));
      auto result = decodeEnvelopes(buffer);
      got.insert(got.end(), result.envelopes.begin(), result.envelopes.end());
      buffer = std::move(result.rest);
    }
    EXPECT_EQ(got, expected) << "chunk " << chunk;
    // The stream ends with a complete envelope, so nothing may remain.
    EXPECT_TRUE(buffer.empty()) << "chunk " << chunk;
  }
}

TEST(MessageEnvelope, EncodedPayloadsDecodeBack) {
  // The sizes lie on both sides of the points where the length needs a second byte (255, 256) and
  // a third (65535, 65536).
  for (const std::size_t size : {0u, 1u, 2u, 255u, 256u, 65535u, 65536u, 70000u}) {
    Bytes payload(size);
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>(i * 31 + 7);
    // 0 and 127 are the ends of the 7-bit range. Type 127 without a checksum is written as FF, and
    // the decoder has to remove the top bit again.
    for (const std::uint8_t type : {0, 4, 127}) {
      for (const bool checksummed : {true, false}) {
        const auto result = decodeEnvelopes(encodeEnvelope(payload, type, checksummed));
        ASSERT_EQ(result.envelopes.size(), 1u) << size;
        EXPECT_EQ(result.envelopes[0], (DecodedEnvelope{type, payload})) << size;
        EXPECT_TRUE(result.rest.empty()) << size;
      }
    }
  }
}

}  // namespace
}  // namespace tintwell
