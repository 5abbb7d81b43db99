#include "studio_import/zip_reader.hpp"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <string_view>
#include <utility>

#include "studio_import/log_text.hpp"
#include "studio_import/omni_log_import_error.hpp"

namespace tintwell {
namespace {

constexpr std::uint8_t kLocalHeaderSignature[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::uint8_t kCentralHeaderSignature[4] = {0x50, 0x4B, 0x01, 0x02};
constexpr std::uint8_t kEndRecordSignature[4] = {0x50, 0x4B, 0x05, 0x06};
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kLongestComment = 65535;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kLocalHeaderSize = 30;
// DEFLATE cannot expand by more than this (a 258-byte match in two bits), so a declared size
// beyond it is a lie and must not size a buffer.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Callers check that [at, at + width) lies inside `b`.
std::uint16_t le16(ArchiveBytes b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t le32(ArchiveBytes b, std::uint64_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool hasSignature(ArchiveBytes b, std::uint64_t at, const std::uint8_t (&signature)[4]) {
  return at <= b.size() && b.size() - at >= 4 && std::memcmp(b.data() + at, signature, 4) == 0;
}

[[noreturn]] void damaged() {
  throw OmniLogImportError::corruptArchive();
}

enum class InflateStatus { done, failed, overCap };

struct InflateOutcome {
  InflateStatus status;
  std::uint64_t consumed;  // input bytes up to the end of the stream
};

// Where the decoder writes; the output also keeps the limit on how much it takes.
class InflateOutput {
 public:
  // Room for the decoder's next call; empty once the output is at its limit.
  virtual std::span<char> room() = 0;
  // The decoder wrote `bytes` at the start of the last room.
  virtual void wrote(std::size_t bytes) = 0;

 protected:
  ~InflateOutput() = default;
};

// Output into one string that grows as it fills, never past `limit`. `hint` is the expected
// size, used only for the first buffer; `inputSize` bounds that buffer by what the input can
// decode to.
class StringOutput final : public InflateOutput {
 public:
  StringOutput(std::uint64_t limit, std::uint64_t hint, std::uint64_t inputSize) : limit_(limit) {
    const std::uint64_t guess = hint != 0 ? hint : 4 * std::max<std::uint64_t>(inputSize, 16);
    first_ = std::min({guess, kMaxDeflateRatio * inputSize + 1024, limit});
  }

  std::span<char> room() override {
    if (filled_ == text_.size()) {
      if (filled_ >= limit_) return {};
      const std::uint64_t grown =
          text_.empty() ? first_ : std::max(text_.size() * 2, text_.size() + 65536);
      text_.resize(std::min(grown, limit_));
    }
    return {text_.data() + filled_, text_.size() - filled_};
  }
  void wrote(std::size_t bytes) override { filled_ += bytes; }

  std::string take() && {
    text_.resize(filled_);
    return std::move(text_);
  }

 private:
  std::uint64_t limit_;
  std::uint64_t first_;
  std::string text_;  // its size is the room so far; `filled_` of it are written
  std::size_t filled_ = 0;
};

// Output handed on in pieces of a fixed size as it is decoded, the whole never past `limit`.
class PieceOutput final : public InflateOutput {
 public:
  PieceOutput(std::uint64_t limit, std::size_t pieceSize, const GzipPieceSink& take)
      : limit_(limit), pieceSize_(std::max<std::size_t>(pieceSize, 1)), take_(take) {}

  std::span<char> room() override {
    if (produced_ >= limit_) return {};
    if (piece_.empty()) piece_.resize(pieceSize_);
    return {piece_.data() + fill_,
            static_cast<std::size_t>(
                std::min<std::uint64_t>(pieceSize_ - fill_, limit_ - produced_))};
  }
  void wrote(std::size_t bytes) override {
    fill_ += bytes;
    produced_ += bytes;
    if (fill_ == pieceSize_) flush();
  }
  void flush() {
    if (fill_ == 0) return;
    piece_.resize(fill_);
    take_(std::move(piece_));
    piece_ = std::string();
    fill_ = 0;
  }

 private:
  std::uint64_t limit_;
  std::size_t pieceSize_;
  const GzipPieceSink& take_;
  std::string piece_;
  std::size_t fill_ = 0;
  std::uint64_t produced_ = 0;
};

struct InflateStream {
  z_stream z{};
  InflateStream() {
    if (inflateInit2(&z, -15) != Z_OK) throw std::bad_alloc();
  }
  ~InflateStream() { inflateEnd(&z); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

// Decodes one raw DEFLATE stream from the start of `input` into `out`. Failed on bad data or on
// input that ends before the last block; over the cap when the stream goes on at the output's
// limit.
InflateOutcome inflateStream(ArchiveBytes input, InflateOutput& out) {
  const std::uint64_t size = input.size();
  // No data at all is an empty stream (a gzip member with only its trailer after the header),
  // though zlib wants at least the final block.
  if (size == 0) return {InflateStatus::done, 0};
  InflateStream stream;
  z_stream& z = stream.z;
  std::uint64_t consumed = 0;
  constexpr std::uint64_t kChunk = std::numeric_limits<uInt>::max();
  for (;;) {
    const std::span<char> room = out.room();
    const bool probing = room.empty();
    unsigned char probe = 0;
    std::uint64_t outChunk = 0;
    if (probing) {
      // At the limit: the stream may still end here without another byte.
      z.next_out = &probe;
      z.avail_out = 1;
    } else {
      outChunk = std::min<std::uint64_t>(room.size(), kChunk);
      z.next_out = reinterpret_cast<Bytef*>(room.data());
      z.avail_out = static_cast<uInt>(outChunk);
    }
    const std::uint64_t inChunk = std::min(size - consumed, kChunk);
    z.next_in = input.data() + consumed;
    z.avail_in = static_cast<uInt>(inChunk);
    const int rc = inflate(&z, Z_NO_FLUSH);
    consumed += inChunk - z.avail_in;
    if (probing) {
      if (z.avail_out == 0) return {InflateStatus::overCap, consumed};
    } else {
      out.wrote(static_cast<std::size_t>(outChunk - z.avail_out));
    }
    if (rc == Z_STREAM_END) return {InflateStatus::done, consumed};
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    const bool inputLeft = consumed < size;
    if (rc == Z_OK || (rc == Z_BUF_ERROR && inputLeft && !probing)) continue;
    return {InflateStatus::failed, consumed};
  }
}

struct EntryData {
  std::uint64_t headerOffset;
  std::uint64_t start;
  std::uint64_t stop;
};

EntryData locateEntryData(ArchiveBytes zip, std::uint64_t localHeaderOffset,
                          std::uint64_t compressedSize) {
  const std::uint64_t n = zip.size();
  if (localHeaderOffset > n || n - localHeaderOffset < kLocalHeaderSize ||
      !hasSignature(zip, localHeaderOffset, kLocalHeaderSignature)) {
    damaged();
  }
  const std::uint64_t start = localHeaderOffset + kLocalHeaderSize +
                              le16(zip, localHeaderOffset + 26) + le16(zip, localHeaderOffset + 28);
  const std::uint64_t stop = start + compressedSize;  // both below 2^34: no wrap
  if (stop > n) damaged();
  return {localHeaderOffset, start, stop};
}

std::string decodeEntry(ArchiveBytes zip, const EntryData& entry, std::uint32_t method,
                        std::uint64_t uncompressedSize, std::uint64_t budget) {
  const ArchiveBytes data = zip.subspan(entry.start, entry.stop - entry.start);
  if (method == 0) {
    if (data.size() > budget) damaged();
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
  }
  if (method != 8) throw OmniLogImportError::unsupportedCompression(method);
  if (uncompressedSize > budget) damaged();
  // Output past the declared size is damage, not something to cut off.
  StringOutput out(uncompressedSize, uncompressedSize, data.size());
  if (inflateStream(data, out).status != InflateStatus::done) damaged();
  return std::move(out).take();
}

// Entry ranges already taken; an entry that shares bytes with another (or with the central
// directory) is how one small archive claims to hold many large files.
class OccupiedRanges {
 public:
  bool claim(std::uint64_t start, std::uint64_t stop) {
    if (start >= stop) return true;
    auto next = ranges_.upper_bound(start);
    if (next != ranges_.end() && next->first < stop) return false;
    if (next != ranges_.begin() && std::prev(next)->second > start) return false;
    ranges_.emplace(start, stop);
    return true;
  }

 private:
  std::map<std::uint64_t, std::uint64_t> ranges_;
};

bool isWantedEntryName(ArchiveBytes name) {
  static constexpr char kSuffix[] = "main.log";
  constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
  if (name.size() < kSuffixLength) return false;
  const auto* tail = name.data() + (name.size() - kSuffixLength);
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    std::uint8_t c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
    if (c != static_cast<std::uint8_t>(kSuffix[i])) return false;
  }
  // Resource forks that macOS adds to archives it makes.
  const std::string_view text(reinterpret_cast<const char*>(name.data()), name.size());
  return text.find("__MACOSX") == std::string_view::npos;
}

// Where the DEFLATE data of the gzip member at `at` begins; past the end of the file when the
// header runs out.
std::uint64_t gzipDataStart(ArchiveBytes b, std::uint64_t at) {
  const std::uint64_t n = b.size();
  if (n - at < 10) return n + 1;
  const std::uint8_t flags = b[at + 3];
  std::uint64_t pos = at + 10;
  if (flags & 0x04) {  // FEXTRA
    if (n - at < 12) return n + 1;
    pos = at + 12 + le16(b, at + 10);
  }
  const auto skipZeroTerminated = [&] {
    if (pos >= n) {
      pos = n + 1;
      return;
    }
    const void* zero = std::memchr(b.data() + pos, 0, n - pos);
    pos = zero ? static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - b.data()) + 1
               : n + 1;
  };
  if (flags & 0x08) skipZeroTerminated();  // FNAME
  if (flags & 0x10) skipZeroTerminated();  // FCOMMENT
  if (flags & 0x02) pos += 2;              // FHCRC
  return pos;
}


// Decodes every member of a gzip file into `out`, one after the other, as gzip -d does. False
// when the file is not gzip or its first member does not decode: it may be plain text that
// happens to begin with the magic. Once a member has decoded the file is plainly gzip, so later
// damage throws instead, as does output past the limit.
bool inflateMembers(ArchiveBytes bytes, InflateOutput& out) {
  const std::uint64_t n = bytes.size();
  if (n < 19 || !isGzip(bytes)) return false;
  for (std::uint64_t at = 0;;) {
    const bool first = at == 0;
    const std::uint64_t start = gzipDataStart(bytes, at);
    if (start > n || n - start < 8) {
      if (first) return false;
      damaged();
    }
    const auto outcome = inflateStream(bytes.subspan(start, n - 8 - start), out);
    if (outcome.status == InflateStatus::overCap) damaged();
    if (outcome.status == InflateStatus::failed) {
      if (first) return false;
      damaged();
    }
    at = start + outcome.consumed + 8;  // past the CRC-32 and ISIZE, which are not checked
    // Another member follows, or what is left (zero padding, say) is ignored.
    if (n - at < 2 || !isGzip(bytes.subspan(at))) return true;
  }
}

}  // namespace

bool isZipArchive(ArchiveBytes bytes) noexcept {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), kLocalHeaderSignature, 4) == 0;
}

bool isGzip(ArchiveBytes bytes) noexcept {
  return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

std::optional<std::size_t> findEndOfCentralDirectory(ArchiveBytes zip) noexcept {
  const std::uint64_t n = zip.size();
  if (n < kEndRecordSize) return std::nullopt;
  const std::uint64_t lowest =
      n > kEndRecordSize + kLongestComment ? n - kEndRecordSize - kLongestComment : 0;
  for (std::uint64_t pos = n - kEndRecordSize;; --pos) {
    if (std::memcmp(zip.data() + pos, kEndRecordSignature, 4) == 0) return pos;
    if (pos == lowest) return std::nullopt;
  }
}

std::string extractZipEntry(ArchiveBytes zip, std::uint64_t localHeaderOffset, std::uint32_t method,
                            std::uint64_t compressedSize, std::uint64_t uncompressedSize,
                            std::uint64_t sizeCap) {
  const EntryData entry = locateEntryData(zip, localHeaderOffset, compressedSize);
  return decodeEntry(zip, entry, method, uncompressedSize, sizeCap);
}

std::vector<std::string> mainLogTexts(ArchiveBytes zip, std::uint64_t sizeCap) {
  const auto record = findEndOfCentralDirectory(zip);
  if (!record) damaged();
  const std::uint64_t n = zip.size();
  const std::uint64_t directorySize = le32(zip, *record + 12);
  const std::uint64_t directoryOffset = le32(zip, *record + 16);
  const std::uint64_t end = directoryOffset + directorySize;
  if (end > n) damaged();

  OccupiedRanges occupied;
  occupied.claim(directoryOffset, end);
  std::uint64_t budget = sizeCap;
  std::vector<std::string> texts;
  for (std::uint64_t pos = directoryOffset;;) {
    if (pos + kCentralHeaderSize > end) break;
    if (!hasSignature(zip, pos, kCentralHeaderSignature)) damaged();
    const std::uint32_t method = le16(zip, pos + 10);
    const std::uint64_t compressedSize = le32(zip, pos + 20);
    const std::uint64_t uncompressedSize = le32(zip, pos + 24);
    const std::uint64_t nameLength = le16(zip, pos + 28);
    const std::uint64_t next =
        pos + kCentralHeaderSize + nameLength + le16(zip, pos + 30) + le16(zip, pos + 32);
    const std::uint64_t localHeaderOffset = le32(zip, pos + 42);
    if (next > end) damaged();
    if (isWantedEntryName(zip.subspan(pos + kCentralHeaderSize, nameLength))) {
      const EntryData entry = locateEntryData(zip, localHeaderOffset, compressedSize);
      if (!occupied.claim(entry.headerOffset, entry.stop)) damaged();
      std::string bytes = decodeEntry(zip, entry, method, uncompressedSize, budget);
      budget -= bytes.size();
      texts.push_back(decodeLogText(std::move(bytes)));
    }
    pos = next;
  }
  if (texts.empty()) throw OmniLogImportError::noMainLog();
  return texts;
}

std::optional<std::string> inflateRawDeflate(ArchiveBytes input, std::uint64_t expectedSize,
                                             std::uint64_t sizeCap) {
  StringOutput out(sizeCap, expectedSize, input.size());
  const auto outcome = inflateStream(input, out);
  if (outcome.status == InflateStatus::overCap) damaged();
  if (outcome.status == InflateStatus::failed) return std::nullopt;
  return std::move(out).take();
}

std::optional<std::string> gunzip(ArchiveBytes bytes, std::uint64_t sizeCap) {
  const std::uint64_t n = bytes.size();
  // The last member's ISIZE: the whole size for a file of one member, as long as it is
  // plausible; only a first guess for the buffer either way.
  const std::uint64_t hint = n >= 4 ? std::min<std::uint64_t>(le32(bytes, n - 4), sizeCap) : 0;
  StringOutput out(sizeCap, hint, n);
  if (!inflateMembers(bytes, out)) return std::nullopt;
  return decodeLogText(std::move(out).take());
}

bool gunzipInPieces(ArchiveBytes bytes, const GzipPieceSink& take, std::uint64_t sizeCap,
                    std::size_t pieceSize) {
  PieceOutput out(sizeCap, pieceSize, take);
  if (!inflateMembers(bytes, out)) return false;
  out.flush();
  return true;
}

}  // namespace tintwell
