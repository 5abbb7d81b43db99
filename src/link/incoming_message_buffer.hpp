#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/json_value.hpp"

namespace tintwell {

// Turns the printer's WebSocket messages into JSON messages: envelopes of JSON text, possibly
// several in one WebSocket message or one spread over several, or now and then bare JSON text
// without an envelope. Bytes that are not yet a whole envelope wait for the next message.
class IncomingMessageBuffer {
 public:
  // Undecodable bytes are never held beyond this between two messages.
  static constexpr std::size_t maxBufferedBytes = 1'048'576;

  // The JSON messages completed by one WebSocket message, in stream order. Payloads that are
  // not JSON, envelopes of other types and an empty message give nothing. A message whose tree
  // would pass its decoding budget (JSONDecodeBudget::forText of its size) throws
  // JSONBudgetExceeded, with the bytes before it dropped: the link must end.
  std::vector<JSONValue> receive(std::span<const std::uint8_t> message);

  void clear() { buffer_.clear(); }
  std::size_t bufferedBytes() const { return buffer_.size(); }

 private:
  std::vector<std::uint8_t> buffer_;
};

}  // namespace tintwell
