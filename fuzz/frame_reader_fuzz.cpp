// Feeds bytes from outside to the two readers of the printer's side of the link: the upgrade
// reply and the frame stream. The first input byte picks how the rest is cut into receives
// and whether an upgrade reply is read first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "link/frame_reader.hpp"
#include "link/handshake_response.hpp"
#include "link/o1_socket_error.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  // Receive sizes from 1 to 64 bytes, or everything at once.
  const std::size_t chunk = (mode & 0x3F) == 0 ? rest.size() + 1 : (mode & 0x3F);

  tintwell::FrameReader reader;
  if ((mode & 0x40) != 0) {
    std::size_t received = 0;
    std::optional<std::size_t> used;
    try {
      while (!used && received < rest.size()) {
        received = std::min(rest.size(), received + chunk);
        used = tintwell::readHandshakeResponse(rest.first(received), "dGhlIHNhbXBsZSBub25jZQ==");
      }
    } catch (const tintwell::O1SocketError& e) {
      require(e.kind() == tintwell::O1SocketError::Kind::handshake);
      return 0;
    }
    if (!used) return 0;
    require(*used <= received);
    rest = rest.subspan(*used);
  }

  std::size_t offset = 0;
  while (offset < rest.size()) {
    const std::size_t n = std::min(chunk, rest.size() - offset);
    reader.append(rest.subspan(offset, n));
    offset += n;
    for (;;) {
      const auto event = reader.next();
      using Kind = tintwell::FrameReader::Event::Kind;
      if (event.kind == Kind::needMore) break;
      if (event.kind == Kind::closed) {
        require(reader.next().kind == Kind::closed);
        return 0;
      }
      if (event.kind == Kind::ping) {
        require(event.bytes.size() <= tintwell::FrameReader::maxControlPayloadSize);
      } else {
        require(event.bytes.size() <= tintwell::FrameReader::maxPayloadSize);
      }
    }
    // Never more buffered than one bounded frame and one receive.
    require(reader.bufferedSize() <= tintwell::FrameReader::maxPayloadSize + 14 + chunk);
  }
  return 0;
}
