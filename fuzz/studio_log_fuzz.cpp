// Feeds arbitrary text to the Studio log scanner: it must read it exactly as the
// straightforward reading does, whole and in pieces cut at line feeds chosen by the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reference_reading.hpp"
#include "studio_import/main_log_parser.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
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
  return 0;
}
