/*
 * Feeds hand-built WebSocket frames to FrameReader and checks the events that come out.
 * serverFrame and header127 make the bytes, concat strings frames together, and drain appends them
 * and collects events until the reader needs more or has closed. Several tests run the same bytes
 * both in one piece and one at a time, since the way bytes arrive must not change the result. The
 * limits are probed on both sides, at the largest accepted size and just beyond it.
 */
#include "link/frame_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "link/websocket_frame.hpp"

namespace tintwell {
namespace {

using Kind = FrameReader::Event::Kind;
using Cause = FrameReader::CloseCause;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// The two code forms force a 2-byte or 8-byte length field even where the payload would fit a
// shorter one, so a 5-byte payload can be sent in three ways.
enum class LengthForm { shortest, code126, code127 };

// A frame as a server writes it, with any length form (also the non-shortest ones).
Bytes serverFrame(std::uint8_t op, const Bytes& payload, bool fin = true, bool masked = false,
                  LengthForm form = LengthForm::shortest) {
  Bytes frame;
  // The top bit marks the final fragment and the low four bits hold the opcode, so a final text
  // frame starts with 0x81.
  frame.push_back(static_cast<std::uint8_t>((fin ? 0x80 : 0x00) | op));
  const std::uint8_t mask = masked ? 0x80 : 0x00;
  const std::uint64_t n = payload.size();
  // 65535 still fits the 2-byte field; 65536 is the first length that needs eight bytes.
  if (form == LengthForm::code127 || (form == LengthForm::shortest && n > 0xFFFF)) {
    frame.push_back(mask | 127);
    // Most significant byte first: 65536 is written as 00 00 00 00 00 01 00 00.
    for (int shift = 56; shift >= 0; shift -= 8)
      frame.push_back(static_cast<std::uint8_t>(n >> shift));
  } else if (form == LengthForm::code126 || (form == LengthForm::shortest && n > 125)) {
    frame.push_back(mask | 126);
    // Also high byte first, so 126 becomes 00 7E.
    frame.push_back(static_cast<std::uint8_t>(n >> 8));
    frame.push_back(static_cast<std::uint8_t>(n));
  } else {
    frame.push_back(static_cast<std::uint8_t>(mask | n));
  }
  // The four key bytes differ and none is zero, so skipping the unmasking or using the wrong key
  // position changes the payload and fails the comparison.
  const std::uint8_t key[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  if (masked) frame.insert(frame.end(), key, key + 4);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    frame.push_back(masked ? static_cast<std::uint8_t>(payload[i] ^ key[i % 4]) : payload[i]);
  }
  return frame;
}

// Writes only a header that declares `length`; no payload follows, which lets a test claim sizes
// that could never be allocated.
Bytes header127(std::uint8_t first, std::uint64_t length) {
  Bytes frame = {first, 127};
  for (int shift = 56; shift >= 0; shift -= 8)
    frame.push_back(static_cast<std::uint8_t>(length >> shift));
  return frame;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Every event until the reader needs more, feeding the bytes one at a time or all at once.
std::vector<FrameReader::Event> drain(FrameReader& reader, const Bytes& bytes, bool byteAtATime) {
  std::vector<FrameReader::Event> events;
  // Empties the reader after an append, as one append can complete several frames. It has to stop
  // at `closed` as well as at `needMore`: a closed reader keeps answering `closed`, and the loop
  // would never end.
  const auto take = [&] {
    for (;;) {
      auto event = reader.next();
      if (event.kind == Kind::needMore) return;
      // Noted before the event is moved into the list.
      const bool closed = event.kind == Kind::closed;
      events.push_back(std::move(event));
      if (closed) return;
    }
  };
  if (byteAtATime) {
    for (std::uint8_t b : bytes) {
      reader.append(std::span(&b, 1));
      take();
      if (!events.empty() && events.back().kind == Kind::closed) break;
    }
  } else {
    reader.append(bytes);
    take();
  }
  return events;
}

TEST(FrameReader, ReadsEveryLengthFormMaskedOrNot) {
  struct Case {
    std::size_t length;
    LengthForm form;
  };
  // The lengths sit on both sides of each change of form: 125 and 126, then 65535 and 65536. The
  // last three use a longer form than they need.
  const Case cases[] = {
      {0, LengthForm::shortest},   {5, LengthForm::shortest},     {125, LengthForm::shortest},
      {126, LengthForm::shortest}, {65535, LengthForm::shortest}, {65536, LengthForm::shortest},
      {5, LengthForm::code126},    {5, LengthForm::code127},      {300, LengthForm::code127},
  };
  for (const auto& c : cases) {
    for (bool masked : {false, true}) {
      for (bool byteAtATime : {false, true}) {
        if (byteAtATime && c.length > 1000) continue;  // covered all at once
        Bytes payload(c.length);
        // The pattern repeats only every 256 bytes, so a payload shifted by a few bytes does not
        // compare equal.
        for (std::size_t i = 0; i < c.length; ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
        FrameReader reader;
        const auto events =
            drain(reader, serverFrame(opcode::binary, payload, true, masked, c.form), byteAtATime);
        ASSERT_EQ(events.size(), 1u) << c.length;
        EXPECT_EQ(events[0].kind, Kind::message);
        EXPECT_EQ(events[0].bytes, payload) << c.length << " masked " << masked;
        // Header, key and payload must all have been consumed, with nothing left to be misread as
        // the next frame.
        EXPECT_EQ(reader.bufferedSize(), 0u);
      }
    }
  }
  // A large frame delivered one receive at a time, in 1000-byte pieces.
  const Bytes payload(65536, 0x5A);
  const Bytes frame = serverFrame(opcode::text, payload, true, true);
  FrameReader reader;
  for (std::size_t i = 0; i < frame.size(); i += 1000) {
    // The frame is 2 + 8 + 4 + 65536 = 65550 bytes, so the last piece, at 65000, has only 550.
    // Without the min, subspan would reach past the end.
    reader.append(std::span(frame).subspan(i, std::min<std::size_t>(1000, frame.size() - i)));
    const auto event = reader.next();
    if (i + 1000 < frame.size()) {
      ASSERT_EQ(event.kind, Kind::needMore) << i;
    } else {
      ASSERT_EQ(event.kind, Kind::message);
      EXPECT_EQ(event.bytes, payload);
    }
  }
}

TEST(FrameReader, FramesAsTheyAre) {
  FrameReader reader;
  Bytes first = serverFrame(opcode::text, bytesOf("ab"), false);
  first[0] |= 0x70;  // reserved bits are ignored
  reader.append(concat({first, serverFrame(opcode::ping, bytesOf("p"), true, true)}));
  // nextFrame hands out single frames without joining fragments, so the first shows fin as false.
  // std::get throws if the reader returns another alternative, which fails the test.
  auto frame = std::get<FrameReader::Frame>(reader.nextFrame());
  EXPECT_EQ(frame, (FrameReader::Frame{false, opcode::text, bytesOf("ab")}));
  frame = std::get<FrameReader::Frame>(reader.nextFrame());
  EXPECT_EQ(frame, (FrameReader::Frame{true, opcode::ping, bytesOf("p")}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(reader.nextFrame()));
}

TEST(FrameReader, JoinsFragmentsAcrossControlFrames) {
  // Eight frames give three events. The ping is reported at once, ahead of the message it
  // interrupts, while the pong and the reserved opcodes 3 and 11 give no event and leave the
  // partial text intact. One fragment is masked, so unmasking has to be done per frame.
  const Bytes stream = concat({
      serverFrame(opcode::text, bytesOf("Hel"), false),
      serverFrame(opcode::ping, bytesOf("are you there")),
      serverFrame(opcode::continuation, bytesOf("lo "), false, true),
      serverFrame(opcode::pong, bytesOf("x")),
      serverFrame(3, bytesOf("reserved")),
      serverFrame(11, bytesOf("reserved control")),
      serverFrame(opcode::continuation, bytesOf("world")),
      serverFrame(opcode::binary, Bytes{0x00, 0xFF}),
  });
  for (bool byteAtATime : {false, true}) {
    FrameReader reader;
    const auto events = drain(reader, stream, byteAtATime);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::ping);
    EXPECT_EQ(events[0].bytes, bytesOf("are you there"));
    EXPECT_EQ(events[1].kind, Kind::message);
    EXPECT_EQ(events[1].bytes, bytesOf("Hello world"));
    EXPECT_EQ(events[2].kind, Kind::message);
    EXPECT_EQ(events[2].bytes, (Bytes{0x00, 0xFF}));
  }
}

TEST(FrameReader, NewDataFrameReplacesAPartialMessage) {
  FrameReader reader;
  // The unfinished "lost" gives no event and must not leak into the next message, which would
  // otherwise read "lostnewer".
  const auto events = drain(reader,
                            concat({serverFrame(opcode::binary, bytesOf("lost"), false),
                                    serverFrame(opcode::text, bytesOf("new"), false),
                                    serverFrame(opcode::continuation, bytesOf("er"))}),
                            false);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bytes, bytesOf("newer"));
}

TEST(FrameReader, StrayContinuationsAreDropped) {
  FrameReader reader;
  // The first orphan lacks FIN; if it opened a message, the second would complete it and a bogus
  // event would precede "kept".
  const auto events = drain(reader,
                            concat({serverFrame(opcode::continuation, bytesOf("orphan"), false),
                                    serverFrame(opcode::continuation, bytesOf("orphan end")),
                                    serverFrame(opcode::text, bytesOf("kept"))}),
                            false);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bytes, bytesOf("kept"));
}

TEST(FrameReader, CloseFrameEndsTheLinkForGood) {
  FrameReader reader;
  // The payload is close code 1000, 0x03E8 with the high byte first. The text frame behind it is
  // already buffered, yet it must never be reported.
  const auto events = drain(reader,
                            concat({serverFrame(opcode::close, Bytes{0x03, 0xE8}),
                                    serverFrame(opcode::text, bytesOf("late"))}),
                            false);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::closed);
  EXPECT_EQ(events[0].cause, Cause::closeFrame);
  EXPECT_EQ(reader.next().kind, Kind::closed);
}

TEST(FrameReader, BoundsEndTheLinkWithoutWaitingForTheDeclaredBytes) {
  struct Case {
    std::string name;
    Bytes bytes;
    Cause cause;
  };
  // The oversized cases send little more than a header, so the cause has to come from the declared
  // length alone. 2^64-1 also catches wrapping sums: adding a 10-byte header gives 9. In the last
  // case both frames are within the frame limit, but 100 + (maxPayloadSize - 99) is one byte over
  // the message limit. Opcode 12 is reserved, yet the rule against fragmented control frames still
  // applies to it.
  const Case cases[] = {
      {"length 2^63", header127(0x82, std::uint64_t{1} << 63), Cause::frameTooLarge},
      {"length 2^64-1", header127(0x82, ~std::uint64_t{0}), Cause::frameTooLarge},
      {"masked length 2^63",
       [] {
         Bytes b = header127(0x82, std::uint64_t{1} << 63);
         // Sets the mask bit, turning 127 into 0xFF; the four key bytes appended next complete the
         // masked header.
         b[1] |= 0x80;
         b.insert(b.end(), {1, 2, 3, 4});
         return b;
       }(),
       Cause::frameTooLarge},
      {"one byte over", header127(0x82, FrameReader::maxPayloadSize + 1), Cause::frameTooLarge},
      {"continuation over", header127(0x00, FrameReader::maxPayloadSize + 1), Cause::frameTooLarge},
      {"ping of 126", serverFrame(opcode::ping, Bytes(126, 1)), Cause::badControlFrame},
      {"close of 126", serverFrame(opcode::close, Bytes(126, 1)), Cause::badControlFrame},
      {"fragmented ping", serverFrame(opcode::ping, bytesOf("p"), false), Cause::badControlFrame},
      {"reserved control without FIN", serverFrame(12, {}, false), Cause::badControlFrame},
      {"message over the bound",
       concat({serverFrame(opcode::binary, Bytes(100, 1), false),
               header127(0x80, FrameReader::maxPayloadSize - 99)}),
       Cause::messageTooLarge},
  };
  for (const auto& c : cases) {
    FrameReader reader;
    const auto events = drain(reader, c.bytes, false);
    // Exactly one event: the refusal itself, with no partial message before it.
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, Kind::closed) << c.name;
    EXPECT_EQ(events[0].cause, c.cause) << c.name;
    EXPECT_EQ(reader.next().kind, Kind::closed) << c.name;
  }
}

TEST(FrameReader, LargestAllowedMessageArrives) {
  // Two fragments adding up to exactly the bound.
  const std::size_t half = FrameReader::maxPayloadSize / 2;
  FrameReader reader;
  const auto events = drain(
      reader,
      concat({serverFrame(opcode::binary, Bytes(half, 1), false),
              serverFrame(opcode::continuation, Bytes(FrameReader::maxPayloadSize - half, 2))}),
      false);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::message);
  EXPECT_EQ(events[0].bytes.size(), FrameReader::maxPayloadSize);
  EXPECT_EQ(events[0].bytes.back(), 2);

  // The frame of exactly 125 bytes is a valid ping.
  FrameReader pings;
  const auto ping = drain(pings, serverFrame(opcode::ping, Bytes(125, 9)), false);
  ASSERT_EQ(ping.size(), 1u);
  EXPECT_EQ(ping[0].kind, Kind::ping);
}

TEST(FrameReader, OwnClientFramesReadBack) {
  // The reader accepts masked frames, so the writer's output reads back as it was.
  const Bytes payload = bytesOf("envelope bytes");
  FrameReader reader;
  reader.append(webSocketFrame(opcode::binary, payload));
  // Only the payload is compared, not the wire bytes, so the check does not depend on the masking
  // key.
  const auto event = reader.next();
  EXPECT_EQ(event.kind, Kind::message);
  EXPECT_EQ(event.bytes, payload);
}

}  // namespace
}  // namespace tintwell
