#pragma once

// Reads the main.log texts out of ZIP archives, whole files already in memory. The container
// is parsed here; deflated entries go through the raw inflate of deflate_stream. Entry names
// are only compared, never used as paths: nothing is written to disk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "studio_import/archive_bytes.hpp"

namespace tintwell {

bool isZipArchive(ArchiveBytes bytes) noexcept;

// The texts of the archive's main.log entries, in central-directory order (UTF-8, or Latin-1
// converted to UTF-8). Throws OmniLogImportError: corruptArchive, noMainLog or
// unsupportedCompression. `sizeCap` holds for each entry and for all of them together.
std::vector<std::string> mainLogTexts(ArchiveBytes zip, std::uint64_t sizeCap = kArchiveSizeCap);

// Position of the end of central directory record nearest the end, within the window that a
// record with the longest comment allows.
std::optional<std::size_t> findEndOfCentralDirectory(ArchiveBytes zip) noexcept;

// One entry's bytes, from the values of its central directory header. Throws
// OmniLogImportError: corruptArchive (header or data out of place, data that does not decode or
// decodes past `uncompressedSize` or `sizeCap`) or unsupportedCompression.
std::string extractZipEntry(ArchiveBytes zip, std::uint64_t localHeaderOffset, std::uint32_t method,
                            std::uint64_t compressedSize, std::uint64_t uncompressedSize,
                            std::uint64_t sizeCap = kArchiveSizeCap);

}  // namespace tintwell
