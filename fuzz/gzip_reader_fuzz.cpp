// Feeds arbitrary bytes to the gzip reader: no text, a UTF-8 text within the cap, or the
// damaged-archive error; and a text that was read reads the same with zero padding after it,
// which gzip -d ignores too. The reading in pieces gives the same outcome and bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "studio_import/archive_reader.hpp"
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

  std::vector<std::uint8_t> padded(data, data + size);
  padded.resize(size + 16, 0);
  try {
    require(gunzip(padded, kCap) == text);
  } catch (const OmniLogImportError&) {
    require(false);
  }
  return 0;
}
