#pragma once

// Raw DEFLATE (no zlib or gzip wrapper) through zlib's inflate, for ZIP entries and gzip
// members. One decoding loop serves every caller; what it writes into is up to the caller: one
// growing string, or pieces handed on as they fill.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "studio_import/archive_bytes.hpp"

namespace tintwell {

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

// Decodes one raw DEFLATE stream from the start of `input` into `out`; what follows the stream
// is left alone. No input at all is an empty stream. Failed on bad data or on input that ends
// before the last block; over the cap when the stream goes on at the output's limit.
InflateOutcome inflateStream(ArchiveBytes input, InflateOutput& out);

// Output into one string that grows as it fills, never past `limit`. `hint` is the expected
// size, used only for the first buffer (0 when unknown); `inputSize` bounds that buffer by what
// the input can decode to.
class StringOutput final : public InflateOutput {
 public:
  StringOutput(std::uint64_t limit, std::uint64_t hint, std::uint64_t inputSize);
  std::span<char> room() override;
  void wrote(std::size_t bytes) override { filled_ += bytes; }
  std::string take() &&;

 private:
  std::uint64_t limit_;
  std::uint64_t first_;
  std::string text_;  // its size is the room so far, of which `filled_` bytes are written
  std::size_t filled_ = 0;
};

// Raw DEFLATE data decoded whole; `expectedSize` only sizes the first buffer. No result when the
// data does not decode to the end of its last block; empty input is an empty result. Throws
// OmniLogImportError::corruptArchive when the output would pass `sizeCap`.
std::optional<std::string> inflateRawDeflate(ArchiveBytes input, std::uint64_t expectedSize,
                                             std::uint64_t sizeCap = kArchiveSizeCap);

}  // namespace tintwell
