#pragma once

// Reads the text out of a gzip file, all of its members, from the whole file in memory. The
// container is parsed here; the members' data goes through the raw inflate of deflate_stream.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "studio_import/archive_bytes.hpp"

namespace tintwell {

bool isGzip(ArchiveBytes bytes) noexcept;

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

}  // namespace tintwell
