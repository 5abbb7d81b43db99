/*
 * Unpacks raw DEFLATE data through zlib into an output that hands out room piece by piece and may
 * set a limit. The loop asks the output for room, lets zlib fill it and reports back how much was
 * written, until the stream ends, fails or needs more than the limit. `StringOutput` is such an
 * output, collecting into a growing string, and the last function joins the two for data held in
 * memory.
 */
#include "studio_import/deflate_stream.hpp"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "studio_import/omni_log_import_error.hpp"

namespace tintwell {
namespace {

// DEFLATE cannot expand by more than this (a 258-byte match in two bits), so a declared size
// beyond it is a lie and must not size a buffer.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Pairs the zlib setup with its release on every way out, exceptions included. It cannot be copied
// because zlib's internal state refers back to this very `z_stream`. The -15 selects raw DEFLATE
// with a 32 KiB window and no zlib header or checksum.
struct InflateStream {
  z_stream z{};
  InflateStream() {
    if (inflateInit2(&z, -15) != Z_OK) throw std::bad_alloc();
  }
  ~InflateStream() { inflateEnd(&z); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

}  // namespace

InflateOutcome inflateStream(ArchiveBytes input, InflateOutput& out) {
  const std::uint64_t size = input.size();
  // zlib wants at least the final block, but a gzip member may have only its trailer after the
  // header.
  if (size == 0) return {InflateStatus::done, 0};
  InflateStream stream;
  z_stream& z = stream.z;
  std::uint64_t consumed = 0;
  // zlib counts in `uInt`, so larger buffers are passed in pieces of at most this size.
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
    // Counts only what zlib really took; the rest is offered again next time. After a finished
    // stream this is the offset of whatever follows it.
    consumed += inChunk - z.avail_in;
    if (probing) {
      // With a limit of 10, a stream of 10 bytes ends with the probe byte untouched and is done;
      // an eleventh byte lands in the probe and proves it too long.
      if (z.avail_out == 0) return {InflateStatus::overCap, consumed};
    } else {
      out.wrote(static_cast<std::size_t>(outChunk - z.avail_out));
    }
    if (rc == Z_STREAM_END) return {InflateStatus::done, consumed};
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    const bool inputLeft = consumed < size;
    // A buffer error means no progress was possible. With input left, another round can help; with
    // none, the stream was cut short and fails, which also ends the loop.
    if (rc == Z_OK || (rc == Z_BUF_ERROR && inputLeft && !probing)) continue;
    return {InflateStatus::failed, consumed};
  }
}

StringOutput::StringOutput(std::uint64_t limit, std::uint64_t hint, std::uint64_t inputSize)
    : limit_(limit) {
  // For 100 bytes of input and no hint the first buffer is 400 bytes. With a hint of 5000000 it is
  // held to 1032 * 100 + 1024 = 104224.
  const std::uint64_t guess = hint != 0 ? hint : 4 * std::max<std::uint64_t>(inputSize, 16);
  first_ = std::min({guess, kMaxDeflateRatio * inputSize + 1024, limit});
}

std::span<char> StringOutput::room() {
  // Grows only when full, by doubling or by 64 KiB, whichever is more: 400, 65936, 131872. Growing
  // may move the text, so an earlier span must not be used after this call. An empty span means
  // that the limit is reached, which `inflateStream` relies on.
  if (filled_ == text_.size()) {
    if (filled_ >= limit_) return {};
    const std::uint64_t grown =
        text_.empty() ? first_ : std::max(text_.size() * 2, text_.size() + 65536);
    text_.resize(std::min(grown, limit_));
  }
  return {text_.data() + filled_, text_.size() - filled_};
}

std::string StringOutput::take() && {
  // Cuts off the room that was made but never filled.
  text_.resize(filled_);
  return std::move(text_);
}

std::optional<std::string> inflateRawDeflate(ArchiveBytes input, std::uint64_t expectedSize,
                                             std::uint64_t sizeCap) {
  StringOutput out(sizeCap, expectedSize, input.size());
  const auto outcome = inflateStream(input, out);
  // Too much output throws, while damaged or incomplete data only gives nothing, so the caller can
  // tell the two apart.
  if (outcome.status == InflateStatus::overCap) throw OmniLogImportError::corruptArchive();
  if (outcome.status == InflateStatus::failed) return std::nullopt;
  return std::move(out).take();
}

}  // namespace tintwell
