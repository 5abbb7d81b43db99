// Feeds arbitrary text to the Studio log scanner: it must read it exactly as the
// straightforward reading does, whole and in pieces cut at line feeds chosen by the input.
// The same bytes as a file go through the import's reader too: read in small pieces, it must
// give what it gives in large ones, and with a small line limit it must still end cleanly.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "reference_reading.hpp"
#include "studio_import/main_log_parser.hpp"
#include "studio_import/omni_log_import_error.hpp"
#include "studio_import/studio_log_import.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The input as a file, in memory.
std::string asFile(std::string_view text) {
  static const int fd = ::memfd_create("main.log", MFD_CLOEXEC);
  require(fd >= 0);
  require(::ftruncate(fd, 0) == 0);
  require(::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
  return "/proc/self/fd/" + std::to_string(fd);
}

// The import's result, or the kind of archive error it ended with.
struct Imported {
  std::optional<tintwell::OmniLogImportResult> result;
  std::optional<tintwell::OmniLogImportError::Kind> error;
  bool operator==(const Imported&) const = default;
};

Imported imported(const std::string& file, tintwell::StudioLogImportOptions options) {
  options.newID = tintwell::reference::countingIDs();
  // Archives this small never need more.
  options.sizeCap = 1 << 20;
  try {
    tintwell::OmniLogImportResult result = tintwell::importStudioLogs({file}, options);
    // A text found not to be UTF-8 part-way is parsed again as Latin-1, and the ids the first
    // pass took are gone: which ids depends on where the pieces were cut.
    for (tintwell::JobEvent& event : result.activityEvents) event.id = {};
    return {std::move(result), std::nullopt};
  } catch (const tintwell::OmniLogImportError& error) {
    return {std::nullopt, error.kind()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tintwell;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto expected = reference::parseStudioLogText(text, reference::countingIDs());
  require(parseStudioLogText(text, reference::countingIDs()) == expected);

  StudioLogScanner scanner(reference::countingIDs());
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Cut after the line feeds that follow an odd byte.
    if (text[i] == '\n' && i > 0 && (static_cast<unsigned char>(text[i - 1]) & 1) != 0) {
      scanner.scan(text.substr(from, i + 1 - from));
      from = i + 1;
    }
  }
  scanner.scan(text.substr(from));
  require(std::move(scanner).finish() == expected);

  const std::string file = asFile(text);
  tintwell::StudioLogImportOptions pieces;
  pieces.plainPieceSize = 1 + size % 13;
  pieces.gzipPieceSize = 1 + size % 11;
  require(imported(file, {}) == imported(file, pieces));
  pieces.maxLineBytes = 1 + size % 64;
  (void)imported(file, pieces);
  return 0;
}
