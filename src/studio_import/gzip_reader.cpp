#include "studio_import/gzip_reader.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "studio_import/deflate_stream.hpp"
#include "studio_import/log_text.hpp"
#include "studio_import/omni_log_import_error.hpp"

namespace tintwell {
namespace {

[[noreturn]] void damaged() {
  throw OmniLogImportError::corruptArchive();
}

// Output handed on in pieces of a fixed size as it is decoded, the whole never past `limit`.
class PieceOutput final : public InflateOutput {
 public:
  PieceOutput(std::uint64_t limit, std::size_t pieceSize, const GzipPieceSink& take)
      : limit_(limit), pieceSize_(std::max<std::size_t>(pieceSize, 1)), take_(take) {}

  std::span<char> room() override {
    if (produced_ >= limit_) return {};
    if (piece_.empty()) piece_.resize(pieceSize_);
    return {piece_.data() + fill_, static_cast<std::size_t>(std::min<std::uint64_t>(
                                       pieceSize_ - fill_, limit_ - produced_))};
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

bool isGzip(ArchiveBytes bytes) noexcept {
  return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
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
