// Feeds arbitrary bytes to the envelope decoder and checks what the receive path relies on:
// the rest is the input's tail, decoding in two pieces gives what decoding at once gives, and
// what was decoded encodes and decodes back to the same envelopes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "link/message_envelope.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tintwell;
  const std::span<const std::uint8_t> input(data, size);

  const auto whole = decodeEnvelopes(input);
  require(whole.rest.size() <= size);
  require(std::equal(whole.rest.begin(), whole.rest.end(), input.end() - whole.rest.size()));
  if (size >= envelopeHeaderSize && whole.envelopes.empty()) {
    // Nothing consumed only while a candidate header waits for its payload.
    require(whole.rest.size() < size || (data[0] == 0xBA && data[1] == 0xBE));
  }

  // The receiver keeps the rest and prepends it to the next message.
  const std::size_t split = size == 0 ? 0 : data[size - 1] % (size + 1);
  const auto first = decodeEnvelopes(input.first(split));
  std::vector<std::uint8_t> buffer = first.rest;
  buffer.insert(buffer.end(), input.begin() + split, input.end());
  const auto second = decodeEnvelopes(buffer);
  std::vector<DecodedEnvelope> pieced = first.envelopes;
  pieced.insert(pieced.end(), second.envelopes.begin(), second.envelopes.end());
  require(pieced == whole.envelopes);
  require(second.rest == whole.rest);

  std::vector<std::uint8_t> again;
  for (const auto& envelope : whole.envelopes) {
    const auto bytes = encodeEnvelope(envelope.payload, envelope.type, true);
    again.insert(again.end(), bytes.begin(), bytes.end());
  }
  const auto redecoded = decodeEnvelopes(again);
  require(redecoded.envelopes == whole.envelopes);
  require(redecoded.rest.empty());
  return 0;
}
