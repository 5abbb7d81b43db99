/*
 * Buffers WebSocket bytes and cuts them into frames, which next also joins into messages. Both
 * nextFrame and next peek at the header, check its limits, wait for the payload and only then take
 * the frame, which moves head_ past it. They share the buffer and closed_, so a limit broken in
 * one also ends the other.
 */
#include "link/frame_reader.hpp"

#include "link/websocket_frame.hpp"

namespace tintwell {

void FrameReader::append(std::span<const std::uint8_t> bytes) {
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  } else if (head_ > 65536 && head_ > buffer_.size() / 2) {
    // Consumed bytes are dropped only when they outnumber the unread ones, so each such move
    // copies less than has been consumed.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<FrameReader::Header> FrameReader::peekHeader() const {
  const std::size_t available = bufferedSize();
  if (available < 2) return std::nullopt;
  const std::uint8_t* p = buffer_.data() + head_;
  Header header{};
  header.fin = (p[0] & 0x80) != 0;
  header.opcode = p[0] & 0x0F;
  const bool masked = (p[1] & 0x80) != 0;
  const std::uint8_t code = p[1] & 0x7F;
  std::size_t size = 2;
  if (code == 126) {
    size = 4;
  } else if (code == 127) {
    size = 10;
  }
  // A masked frame with code 126 has 2 + 2 + 4 = 8 header bytes, with its key in the last four.
  if (masked) size += 4;
  if (available < size) return std::nullopt;
  if (code == 126) {
    // Lengths arrive with the high byte first: 0x01 0x00 is 256.
    header.length = (std::uint64_t{p[2]} << 8) | p[3];
  } else if (code == 127) {
    header.length = 0;
    for (int i = 2; i < 10; ++i) header.length = (header.length << 8) | p[i];
  } else {
    header.length = code;
  }
  if (masked) {
    std::array<std::uint8_t, 4> key;
    for (int i = 0; i < 4; ++i) key[i] = p[size - 4 + i];
    header.maskingKey = key;
  }
  header.size = size;
  return header;
}

std::optional<FrameReader::CloseCause> FrameReader::violation(const Header& header) const {
  // Bit 0x08 marks the control opcodes, such as close, ping and pong.
  if ((header.opcode & 0x08) != 0 && (header.length > maxControlPayloadSize || !header.fin)) {
    return CloseCause::badControlFrame;
  }
  if (header.length > maxPayloadSize) return CloseCause::frameTooLarge;
  return std::nullopt;
}

// Needs the whole frame in the buffer; the payload is copied out, so a later append cannot disturb
// it.
FrameReader::Frame FrameReader::take(const Header& header) {
  // The caller has checked the bound, so the length fits in size_t and nothing overflows.
  const auto length = static_cast<std::size_t>(header.length);
  const std::uint8_t* start = buffer_.data() + head_ + header.size;
  Frame frame;
  frame.fin = header.fin;
  frame.opcode = header.opcode;
  frame.payload.assign(start, start + length);
  if (header.maskingKey) {
    for (std::size_t i = 0; i < length; ++i) frame.payload[i] ^= (*header.maskingKey)[i % 4];
  }
  head_ += header.size + length;
  return frame;
}

std::variant<std::monostate, FrameReader::Frame, FrameReader::CloseCause> FrameReader::nextFrame() {
  if (closed_) return *closed_;
  const auto header = peekHeader();
  if (!header) return std::monostate{};
  if (const auto cause = violation(*header)) {
    closed_ = cause;
    return *cause;
  }
  // peekHeader has made sure that the header is buffered, so this subtraction cannot wrap, whereas
  // adding to an unchecked length could.
  if (bufferedSize() - header->size < header->length) return std::monostate{};
  return take(*header);
}

FrameReader::Event FrameReader::next() {
  for (;;) {
    if (closed_) return Event{Event::Kind::closed, {}, *closed_};
    const auto header = peekHeader();
    if (!header) return Event{};
    if (const auto cause = violation(*header)) {
      closed_ = cause;
      continue;
    }
    // A message that would outgrow the bound is refused before its last frame is buffered.
    if (header->opcode == opcode::continuation && messageBegun_ &&
        header->length > maxPayloadSize - message_.size()) {
      closed_ = CloseCause::messageTooLarge;
      continue;
    }
    if (bufferedSize() - header->size < header->length) return Event{};

    Frame frame = take(*header);
    switch (frame.opcode) {
      case opcode::close:
        closed_ = CloseCause::closeFrame;
        continue;
      case opcode::ping:
        // A ping may come between the frames of a message; message_ stays as it is and the next
        // call carries on with it.
        return Event{Event::Kind::ping, std::move(frame.payload)};
      case opcode::text:
      case opcode::binary:
        if (frame.fin) {
          message_.clear();
          messageBegun_ = false;
          return Event{Event::Kind::message, std::move(frame.payload)};
        }
        // Starts a new message in place of any unfinished one.
        message_ = std::move(frame.payload);
        messageBegun_ = true;
        continue;
      case opcode::continuation:
        if (!messageBegun_) continue;  // nothing to continue: dropped
        message_.insert(message_.end(), frame.payload.begin(), frame.payload.end());
        if (frame.fin) {
          messageBegun_ = false;
          Event event{Event::Kind::message, std::move(message_)};
          // A moved-from vector has an unspecified content, so it is emptied explicitly.
          message_.clear();
          return event;
        }
        continue;
      default:
        continue;  // pongs and reserved opcodes
    }
  }
}

}  // namespace tintwell
