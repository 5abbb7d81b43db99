#pragma once

// A picked file read whole into memory, as the ZIP and gzip readers take it.
//
// Sizes from the file are never trusted: every offset is checked against the file in 64-bit
// arithmetic, output grows as it is decoded and never past a size cap (per file: an archive's
// entries together, or all members of a gzip file), and going past it fails the file as
// damaged instead of cutting it short.

#include <cstdint>
#include <span>

namespace tintwell {

using ArchiveBytes = std::span<const std::uint8_t>;

// The most that one picked file may unpack to.
inline constexpr std::uint64_t kArchiveSizeCap = std::uint64_t{1} << 30;

// Little-endian fields, as both formats store them. Callers check that [at, at + width) lies
// inside `b`.
inline std::uint16_t le16(ArchiveBytes b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t le32(ArchiveBytes b, std::uint64_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace tintwell
