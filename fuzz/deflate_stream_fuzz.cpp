// Feeds arbitrary bytes to raw inflate: no result, a result within the cap, or the
// damaged-archive error past it. A result reads the same whatever the expected size and with the
// cap at its exact size (the stream may end right at the limit), and fails a byte below it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "studio_import/deflate_stream.hpp"
#include "studio_import/omni_log_import_error.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::uint64_t kCap = 1 << 20;

// "bytes:" and the decoded bytes, "none", or "damaged".
std::string outcome(tintwell::ArchiveBytes input, std::uint64_t expectedSize, std::uint64_t cap) {
  using namespace tintwell;
  try {
    const auto out = inflateRawDeflate(input, expectedSize, cap);
    if (out) require(out->size() <= cap);
    return out ? "bytes:" + *out : "none";
  } catch (const OmniLogImportError& error) {
    require(error.kind() == OmniLogImportError::Kind::corruptArchive);
    return "damaged";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tintwell::ArchiveBytes input(data, size);
  const std::string read = outcome(input, size, kCap);
  if (read.rfind("bytes:", 0) != 0) return 0;
  const std::uint64_t decoded = read.size() - 6;
  require(outcome(input, 0, decoded) == read);
  if (decoded > 0) require(outcome(input, decoded, decoded - 1) == "damaged");
  return 0;
}
