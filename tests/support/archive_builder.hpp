#pragma once

// Builds ZIP archives and gzip files in memory for the tests, with zlib doing the DEFLATE and
// every header field open to being set wrong on purpose.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell::test_support {

using Bytes = std::vector<std::uint8_t>;

inline Bytes toBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// The bytes as a string, for helpers that take text.
inline std::string asString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline void put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

inline void patch16(Bytes& out, std::size_t at, std::uint32_t value) {
  out.at(at) = static_cast<std::uint8_t>(value);
  out.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline void patch32(Bytes& out, std::size_t at, std::uint32_t value) {
  patch16(out, at, value & 0xFFFF);
  patch16(out, at + 2, value >> 16);
}

inline void append(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
inline void append(Bytes& out, const Bytes& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Raw DEFLATE (no wrapper) of `data`.
inline Bytes rawDeflate(std::string_view data, int level = Z_DEFAULT_COMPRESSION) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

inline std::uint32_t crc32Of(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct ZipEntrySpec {
  std::string name = {};
  std::string content = {};
  // 0 stores the content, 8 deflates it; any other number is written as the method of a stored
  // copy of the content.
  std::uint16_t method = 8;
  // Written in the central directory instead of the true values.
  std::optional<std::uint32_t> declaredCompressedSize = std::nullopt;
  std::optional<std::uint32_t> declaredUncompressedSize = std::nullopt;
  std::optional<std::uint32_t> declaredLocalHeaderOffset = std::nullopt;
  // Sizes and CRC left zero in the local header and written after the data instead, as a
  // program that streams its output does.
  bool dataDescriptor = false;
  // The entry's data instead of the content's encoding (compressed sizes follow it).
  std::optional<Bytes> rawData = std::nullopt;
  std::string localExtra = {};
  std::string centralExtra = {};
  std::string fileComment = {};
};

struct BuiltZip {
  Bytes bytes;
  std::vector<std::size_t> localOffsets;
  std::vector<std::size_t> centralOffsets;
  std::size_t directoryOffset = 0;
  std::size_t endRecordOffset = 0;
};

// Local headers and data in the order given; the central directory in `directoryOrder` (entry
// indexes), or the same order when empty.
inline BuiltZip buildZip(const std::vector<ZipEntrySpec>& entries,
                         std::string_view archiveComment = {},
                         std::vector<std::size_t> directoryOrder = {}) {
  BuiltZip zip;
  std::vector<Bytes> data;
  for (const auto& entry : entries) {
    Bytes encoded = entry.rawData       ? *entry.rawData
                    : entry.method == 8 ? rawDeflate(entry.content)
                                        : toBytes(entry.content);
    const std::uint32_t crc = crc32Of(entry.content);
    zip.localOffsets.push_back(zip.bytes.size());
    Bytes& out = zip.bytes;
    put32(out, 0x04034B50);
    put16(out, 20);                                 // version needed
    put16(out, entry.dataDescriptor ? 0x0008 : 0);  // flags
    put16(out, entry.method);
    put16(out, 0);     // time
    put16(out, 0x21);  // date
    put32(out, entry.dataDescriptor ? 0 : crc);
    put32(out, entry.dataDescriptor ? 0 : static_cast<std::uint32_t>(encoded.size()));
    put32(out, entry.dataDescriptor ? 0 : static_cast<std::uint32_t>(entry.content.size()));
    put16(out, static_cast<std::uint32_t>(entry.name.size()));
    put16(out, static_cast<std::uint32_t>(entry.localExtra.size()));
    append(out, entry.name);
    append(out, entry.localExtra);
    append(out, encoded);
    if (entry.dataDescriptor) {
      put32(out, 0x08074B50);
      put32(out, crc);
      put32(out, static_cast<std::uint32_t>(encoded.size()));
      put32(out, static_cast<std::uint32_t>(entry.content.size()));
    }
    data.push_back(std::move(encoded));
  }
  if (directoryOrder.empty()) {
    for (std::size_t i = 0; i < entries.size(); ++i) directoryOrder.push_back(i);
  }
  zip.directoryOffset = zip.bytes.size();
  zip.centralOffsets.resize(entries.size());
  for (const std::size_t i : directoryOrder) {
    const auto& entry = entries[i];
    Bytes& out = zip.bytes;
    zip.centralOffsets[i] = out.size();
    put32(out, 0x02014B50);
    put16(out, 0x031E);  // made by
    put16(out, 20);
    put16(out, entry.dataDescriptor ? 0x0008 : 0);
    put16(out, entry.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, crc32Of(entry.content));
    put32(out, entry.declaredCompressedSize.value_or(static_cast<std::uint32_t>(data[i].size())));
    put32(out, entry.declaredUncompressedSize.value_or(
                   static_cast<std::uint32_t>(entry.content.size())));
    put16(out, static_cast<std::uint32_t>(entry.name.size()));
    put16(out, static_cast<std::uint32_t>(entry.centralExtra.size()));
    put16(out, static_cast<std::uint32_t>(entry.fileComment.size()));
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, entry.declaredLocalHeaderOffset.value_or(
                   static_cast<std::uint32_t>(zip.localOffsets[i])));
    append(out, entry.name);
    append(out, entry.centralExtra);
    append(out, entry.fileComment);
  }
  const std::size_t directorySize = zip.bytes.size() - zip.directoryOffset;
  zip.endRecordOffset = zip.bytes.size();
  Bytes& out = zip.bytes;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(directoryOrder.size()));
  put16(out, static_cast<std::uint32_t>(directoryOrder.size()));
  put32(out, static_cast<std::uint32_t>(directorySize));
  put32(out, static_cast<std::uint32_t>(zip.directoryOffset));
  put16(out, static_cast<std::uint32_t>(archiveComment.size() & 0xFFFF));
  append(out, archiveComment);
  return zip;
}

struct GzipHeaderFields {
  std::optional<std::string> extra = std::nullopt;    // FEXTRA
  std::optional<std::string> name = std::nullopt;     // FNAME, written with its terminating zero
  std::optional<std::string> comment = std::nullopt;  // FCOMMENT
  bool headerCrc = false;                             // FHCRC
  std::uint8_t extraFlags = 0;                        // ORed into FLG as they are
};

// One gzip member: header, raw DEFLATE, CRC-32 and ISIZE.
inline Bytes gzipMember(std::string_view content, const GzipHeaderFields& header = {}) {
  Bytes out = {0x1F, 0x8B, 8};
  std::uint8_t flags = header.extraFlags;
  if (header.headerCrc) flags |= 0x02;
  if (header.extra) flags |= 0x04;
  if (header.name) flags |= 0x08;
  if (header.comment) flags |= 0x10;
  out.push_back(flags);
  put32(out, 0);     // MTIME
  out.push_back(0);  // XFL
  out.push_back(3);  // OS
  if (header.extra) {
    put16(out, static_cast<std::uint32_t>(header.extra->size()));
    append(out, *header.extra);
  }
  if (header.name) {
    append(out, *header.name);
    out.push_back(0);
  }
  if (header.comment) {
    append(out, *header.comment);
    out.push_back(0);
  }
  if (header.headerCrc) {
    const auto crc = crc32(0, out.data(), static_cast<uInt>(out.size()));
    put16(out, static_cast<std::uint32_t>(crc & 0xFFFF));
  }
  append(out, rawDeflate(content));
  put32(out, crc32Of(content));
  put32(out, static_cast<std::uint32_t>(content.size()));
  return out;
}

}  // namespace tintwell::test_support
