#include "link/incoming_message_buffer.hpp"

#include <string_view>

#include "link/message_envelope.hpp"

namespace tintwell {
namespace {

// Nothing when the bytes are not JSON; a tree over its budget is not "not JSON" and throws.
std::optional<JSONValue> parsed(std::span<const std::uint8_t> bytes) {
  try {
    return JSONValue::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const JSONBudgetExceeded&) {
    throw;
  } catch (const JSONParseError&) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<JSONValue> IncomingMessageBuffer::receive(std::span<const std::uint8_t> message) {
  std::vector<JSONValue> out;
  if (message.empty()) return out;
  buffer_.insert(buffer_.end(), message.begin(), message.end());

  DecodedEnvelopes decoded = decodeEnvelopes(buffer_);
  if (decoded.envelopes.empty() && buffer_.front() == '{') {
    // Bare JSON text; when it does not parse yet, its last part may still be coming.
    std::optional<JSONValue> value;
    try {
      value = parsed(buffer_);
    } catch (const JSONBudgetExceeded&) {
      buffer_.clear();
      throw;
    }
    if (value) {
      buffer_.clear();
      out.push_back(std::move(*value));
      return out;
    }
  } else {
    buffer_ = std::move(decoded.rest);
  }
  if (buffer_.size() > maxBufferedBytes) buffer_.clear();

  for (const DecodedEnvelope& envelope : decoded.envelopes) {
    if (envelope.type != envelopeTypeJSON) continue;
    if (auto value = parsed(envelope.payload)) out.push_back(std::move(*value));
  }
  return out;
}

}  // namespace tintwell
