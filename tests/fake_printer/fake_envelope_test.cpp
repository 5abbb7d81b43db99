/*
 * Checks the envelope code in two ways: fixed byte strings pin the checksum and the encoder, and
 * damaged or unusual envelopes pin each complaint of the decoder. Those envelopes mostly come from
 * the encoder itself, so the second test leans on what the first one establishes.
 */
#include "fake_printer/fake_envelope.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tintwell::fake {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fake's envelope code stands on its own, so it is held to the published examples too.
TEST(FakeEnvelope, PublishedExamples) {
  const std::string digits = "123456789";
  EXPECT_EQ(fakeCrc16(Bytes(digits.begin(), digits.end())), 0xBB3D);
  EXPECT_EQ(fakeCrc16({}), 0x0000);
  const Bytes payload = {0x7B, 0x7D};
  EXPECT_EQ(fakeEncodeEnvelope(payload, 4, true),
            (Bytes{0xBA, 0xBE, 0x00, 0x00, 0x02, 0x04, 0xD1, 0xE2, 0x60, 0x49, 0x7B, 0x7D}));
  EXPECT_EQ(fakeEncodeEnvelope(payload, 4, false),
            (Bytes{0xBA, 0xBE, 0x00, 0x00, 0x02, 0x84, 0x00, 0x00, 0x91, 0x94, 0x7B, 0x7D}));
}

TEST(FakeEnvelope, JudgesWhatTheClientSends) {
  std::string problem;
  const Bytes good = fakeEncodeEnvelope(Bytes{'{', '}'});
  auto envelope = fakeDecodeSingleEnvelope(good, problem);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(envelope->payload, (Bytes{'{', '}'}));

  struct Case {
    Bytes bytes;
    std::string problem;
  };
  Bytes badPayload = good;
  // Turns 7D into 7C and leaves the header alone, so the length and header checks pass and only
  // the payload checksum fails.
  badPayload.back() ^= 1;
  Bytes badHeader = good;
  badHeader[9] ^= 1;
  Bytes twoEnvelopes = good;
  twoEnvelopes.insert(twoEnvelopes.end(), good.begin(), good.end());
  // The twelve zero bytes are long enough to get past the size check and reach the magic check.
  const Case cases[] = {
      {{0xBA, 0xBE}, "shorter than an envelope header"},
      {Bytes(12, 0), "no envelope magic"},
      {badPayload, "bad payload checksum"},
      {badHeader, "bad header checksum"},
      {twoEnvelopes, "length field does not match the message"},
      {fakeEncodeEnvelope(Bytes{'{', '}'}, 4, false), "payload sent without checksum"},
      {fakeEncodeEnvelope(Bytes{'{', '}'}, 3, true), "type is not JSON"},
  };
  for (const auto& c : cases) {
    // One string serves for all cases, since the decoder clears it at the start of each call.
    fakeDecodeSingleEnvelope(c.bytes, problem);
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
}  // namespace tintwell::fake
