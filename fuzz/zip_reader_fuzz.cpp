// Feeds arbitrary bytes to the ZIP reader: it either throws one of the import errors or returns
// at least one text, all UTF-8 and together no larger than the cap allows; the end record it
// finds is a real one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "studio_import/log_text.hpp"
#include "studio_import/omni_log_import_error.hpp"
#include "studio_import/zip_reader.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Small enough that inputs which claim or decode to a lot stay fast.
constexpr std::uint64_t kCap = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tintwell;
  const ArchiveBytes input(data, size);

  if (const auto record = findEndOfCentralDirectory(input)) {
    require(*record + 22 <= size);
    require(std::memcmp(data + *record, "PK\x05\x06", 4) == 0);
  }

  try {
    const auto texts = mainLogTexts(input, kCap);
    require(!texts.empty());
    std::uint64_t total = 0;
    for (const auto& text : texts) {
      require(isValidUtf8(text));
      total += text.size();
    }
    // Latin-1 text takes up to two bytes a character once converted.
    require(total <= 2 * kCap);
  } catch (const OmniLogImportError& error) {
    using Kind = OmniLogImportError::Kind;
    require(error.kind() == Kind::corruptArchive || error.kind() == Kind::noMainLog ||
            error.kind() == Kind::unsupportedCompression);
  }
  return 0;
}
