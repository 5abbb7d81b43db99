#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace tintwell {

// Reads the printer's side of a WebSocket: fed the bytes as they arrive, it cuts them into
// frames and joins the frames into messages. It does no I/O, so it can be driven by the socket
// and by tests alike.
//
// Bounds: a frame or an assembled message larger than `maxPayloadSize`, and a control frame
// larger than 125 bytes or not final, end the link. Sizes are checked as soon as a frame's
// header has arrived, so a declared length is never allocated or waited for beyond the bound.
class FrameReader {
 public:
  // One envelope (16 MiB of payload and its header) and some slack.
  static constexpr std::size_t maxPayloadSize = 16 * 1024 * 1024 + 16;
  static constexpr std::size_t maxControlPayloadSize = 125;

  enum class CloseCause { closeFrame, frameTooLarge, messageTooLarge, badControlFrame };

  struct Frame {
    bool fin = false;
    std::uint8_t opcode = 0;
    std::vector<std::uint8_t> payload;  // unmasked
    bool operator==(const Frame&) const = default;
  };

  struct Event {
    enum class Kind { needMore, message, ping, closed };
    Kind kind = Kind::needMore;
    std::vector<std::uint8_t> bytes;  // the message, or the ping's payload to echo
    CloseCause cause = CloseCause::closeFrame;
  };

  void append(std::span<const std::uint8_t> bytes);

  // The next frame whose bytes have all arrived (nothing while more are needed), or why the
  // link must end. Frames taken here bypass message assembly.
  std::variant<std::monostate, Frame, CloseCause> nextFrame();

  // The next message or ping. Text and binary messages are returned alike; pongs and
  // reserved opcodes are skipped; a continuation with no message begun is dropped. Once the
  // link must end, every further call says `closed` again.
  Event next();

  // Bytes received and not yet consumed.
  std::size_t bufferedSize() const { return buffer_.size() - head_; }

 private:
  struct Header {
    bool fin;
    std::uint8_t opcode;
    std::uint64_t length;
    std::size_t size;  // header bytes including the masking key
    std::optional<std::array<std::uint8_t, 4>> maskingKey;
  };

  std::optional<Header> peekHeader() const;
  std::optional<CloseCause> violation(const Header& header) const;
  Frame take(const Header& header);

  std::vector<std::uint8_t> buffer_;
  std::size_t head_ = 0;
  std::vector<std::uint8_t> message_;
  bool messageBegun_ = false;
  std::optional<CloseCause> closed_;
};

}  // namespace tintwell
