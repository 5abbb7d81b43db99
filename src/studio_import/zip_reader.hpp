#pragma once

// Reads the main.log texts out of ZIP archives and the text out of gzip files, whole files
// already in memory. The containers are parsed here; DEFLATE goes through zlib's raw inflate.
// Entry names are only compared, never used as paths: nothing is written to disk.
//
// Sizes from the file are never trusted: every offset is checked against the file in 64-bit
// arithmetic, output grows as it is decoded and never past `sizeCap` (per file: an archive's
// entries together, or all members of a gzip file), and going past it fails the file as
// damaged instead of cutting it short.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tintwell {

using ArchiveBytes = std::span<const std::uint8_t>;

// The most that one picked file may unpack to.
inline constexpr std::uint64_t kArchiveSizeCap = std::uint64_t{1} << 30;

bool isZipArchive(ArchiveBytes bytes) noexcept;
bool isGzip(ArchiveBytes bytes) noexcept;

// The texts of the archive's main.log entries, in central-directory order (UTF-8, or Latin-1
// converted to UTF-8). Throws OmniLogImportError: corruptArchive, noMainLog or
// unsupportedCompression.
std::vector<std::string> mainLogTexts(ArchiveBytes zip, std::uint64_t sizeCap = kArchiveSizeCap);

// The text of every member of a gzip file, one after the other; no text when the file is not
// gzip or does not decode. Throws OmniLogImportError::corruptArchive when the output would pass
// `sizeCap`, or when a member after a good first one is damaged.
std::optional<std::string> gunzip(ArchiveBytes bytes, std::uint64_t sizeCap = kArchiveSizeCap);

// Takes the decoded bytes of a gzip file piece by piece, in order.
using GzipPieceSink = std::function<void(std::string&& piece)>;

// The reading of gunzip, with the decoded bytes (not yet checked as text) handed to `take` in
// pieces of `pieceSize` bytes (the last may be shorter) as they are decoded, so that they can
// be used while the rest decodes. False when gunzip would give no text: what was handed over
// then is not the file's content. Throws as gunzip does, possibly after some pieces.
bool gunzipInPieces(ArchiveBytes bytes, const GzipPieceSink& take,
                    std::uint64_t sizeCap = kArchiveSizeCap, std::size_t pieceSize = 1 << 22);

// Position of the end of central directory record nearest the end, within the window that a
// record with the longest comment allows.
std::optional<std::size_t> findEndOfCentralDirectory(ArchiveBytes zip) noexcept;

// One entry's bytes, from the values of its central directory header. Throws
// OmniLogImportError: corruptArchive (header or data out of place, data that does not decode or
// decodes past `uncompressedSize` or `sizeCap`) or unsupportedCompression.
std::string extractZipEntry(ArchiveBytes zip, std::uint64_t localHeaderOffset, std::uint32_t method,
                            std::uint64_t compressedSize, std::uint64_t uncompressedSize,
                            std::uint64_t sizeCap = kArchiveSizeCap);

// Raw DEFLATE data (no zlib or gzip wrapper) decoded; `expectedSize` only sizes the first
// buffer. No result when the data does not decode to the end of its last block; empty input is
// an empty result. Throws OmniLogImportError::corruptArchive when the output would pass
// `sizeCap`.
std::optional<std::string> inflateRawDeflate(ArchiveBytes input, std::uint64_t expectedSize,
                                             std::uint64_t sizeCap = kArchiveSizeCap);

}  // namespace tintwell
