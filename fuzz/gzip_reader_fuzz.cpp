// Feeds arbitrary bytes to the gzip reader: no text, a UTF-8 text within the cap, or the
// damaged-archive error; and a text that was read reads the same with zero padding after it,
// which gzip -d ignores too (unless the last member has no data at all). The reading in pieces
// gives the same outcome and bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "studio_import/gzip_reader.hpp"
#include "studio_import/log_text.hpp"
#include "studio_import/omni_log_import_error.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::uint64_t kCap = 1 << 20;

// "text", "none" or "damaged", and the bytes decoded in pieces of a size the input chooses.
std::pair<std::string, std::string> inPieces(tintwell::ArchiveBytes input) {
  using namespace tintwell;
  std::string bytes;
  const std::size_t pieceSize = input.empty() ? 1 : 1 + input[input.size() / 2] % 64;
  try {
    const bool decoded = gunzipInPieces(
        input,
        [&](std::string&& piece) {
          require(!piece.empty() && piece.size() <= pieceSize);
          bytes += piece;
        },
        kCap, pieceSize);
    return {decoded ? "text" : "none", bytes};
  } catch (const OmniLogImportError& error) {
    require(error.kind() == OmniLogImportError::Kind::corruptArchive);
    return {"damaged", bytes};
  }
}

// Whether a gzip header that begins at `at` ends exactly at `end`.
bool headerEndsAt(const std::uint8_t* data, std::size_t at, std::size_t end) {
  if (end < at + 10) return false;
  const std::uint8_t flags = data[at + 3];
  std::size_t pos = at + 10;
  if (flags & 0x04) {  // FEXTRA
    if (end < pos + 2) return false;
    pos += 2 + static_cast<std::size_t>(data[pos] | data[pos + 1] << 8);
  }
  for (const std::uint8_t zeroTerminated : {0x08, 0x10}) {  // FNAME, FCOMMENT
    if (!(flags & zeroTerminated)) continue;
    const void* zero = pos < end ? std::memchr(data + pos, 0, end - pos) : nullptr;
    if (!zero) return false;
    pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) + 1;
  }
  if (flags & 0x02) pos += 2;  // FHCRC
  return pos == end;
}

// Whether the input may end in a member with no DEFLATE data, only the trailer after its
// header. Such a member is known only by the end of the file, so padding turns it into one that
// does not decode. Any magic pair counts, even one inside compressed data: that only skips the
// padding check now and then.
bool mayEndWithoutData(const std::uint8_t* data, std::size_t size) {
  if (size < 18) return false;
  for (std::size_t at = 0; at + 18 <= size; ++at) {
    if (data[at] == 0x1F && data[at + 1] == 0x8B && headerEndsAt(data, at, size - 8)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tintwell;
  const ArchiveBytes input(data, size);
  const auto [outcome, bytes] = inPieces(input);
  std::optional<std::string> text;
  try {
    text = gunzip(input, kCap);
  } catch (const OmniLogImportError& error) {
    require(error.kind() == OmniLogImportError::Kind::corruptArchive);
    require(outcome == "damaged");
    return 0;
  }
  require(outcome == (text ? "text" : "none"));
  if (!text) return 0;
  require(decodeLogText(bytes) == *text);
  require(isGzip(input));
  require(isValidUtf8(*text));
  require(text->size() <= 2 * kCap);

  if (mayEndWithoutData(data, size)) return 0;
  std::vector<std::uint8_t> padded(data, data + size);
  padded.resize(size + 16, 0);
  try {
    require(gunzip(padded, kCap) == text);
  } catch (const OmniLogImportError&) {
    require(false);
  }
  return 0;
}
