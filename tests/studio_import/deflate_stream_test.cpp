/*
 * Decodes raw DEFLATE streams in memory and checks the status, the input bytes used and the text
 * that results. SmallSteps is the output side: room() lends a buffer, the decoder fills part of
 * it, and wrote() moves that part into text before the next loan. An empty room tells the decoder
 * that the limit is reached, which must count as overCap just when there is still text to write.
 * The last test covers the form that returns a whole string, where damaged data and too much data
 * are told apart.
 */
#include "studio_import/deflate_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "studio_import/omni_log_import_error.hpp"
#include "support/archive_builder.hpp"

namespace tintwell {
namespace {

using test_support::Bytes;
using test_support::rawDeflate;

// Room of at most `step` bytes at a time, up to `limit`, all kept in `text`.
class SmallSteps final : public InflateOutput {
 public:
  SmallSteps(std::size_t step, std::uint64_t limit) : step_(step), limit_(limit) {}
  std::span<char> room() override {
    if (text.size() >= limit_) return {};
    // The smaller of the two keeps text from passing the limit. With 3036 bytes of text, a step of
    // 64 and a limit of 3036, 47 full rooms leave a last one of 28 bytes.
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(step_, limit_ - text.size())));
    return buffer_;
  }
  // Copied out at once, since the next room() lends the same buffer_ again.
  void wrote(std::size_t bytes) override { text.append(buffer_.data(), bytes); }

  std::string text;

 private:
  std::size_t step_;
  std::uint64_t limit_;
  std::string buffer_;
};

TEST(DeflateStream, OneStreamIntoAnyOutput) {
  const std::string text = "2024-05-01 10:00:00 [info] printing\n" + std::string(3000, 'x');
  const Bytes stream = rawDeflate(text);
  Bytes followed = stream;
  test_support::append(followed, std::string("next member"));
  Bytes cut = stream;
  // Half the stream lacks its end-of-block code, so the decoder runs out of input before the
  // stream is finished.
  cut.resize(cut.size() / 2);
  const auto size = static_cast<std::uint64_t>(text.size());
  struct Case {
    std::string what;
    Bytes input;
    std::size_t step;
    std::uint64_t limit;
    InflateStatus status;
    std::uint64_t consumed;  // checked when done
    std::string text;        // checked unless failed: what came before damage is no text
  };
  const std::vector<Case> cases = {
      {"whole room", stream, 1 << 20, 1 << 20, InflateStatus::done, stream.size(), text},
      {"a byte of room at a time", stream, 1, 1 << 20, InflateStatus::done, stream.size(), text},
      {"bytes after the stream are left", followed, 64, 1 << 20, InflateStatus::done, stream.size(),
       text},
      {"limit the size of the text", stream, 64, size, InflateStatus::done, stream.size(), text},
      {"limit a byte short", stream, 64, size - 1, InflateStatus::overCap, 0,
       text.substr(0, size - 1)},
      {"no input", {}, 64, 1 << 20, InflateStatus::done, 0, ""},
      {"no input and no room", {}, 64, 0, InflateStatus::done, 0, ""},
      {"an empty stream and no room", rawDeflate(""), 64, 0, InflateStatus::done,
       rawDeflate("").size(), ""},
      {"input cut short", cut, 64, 1 << 20, InflateStatus::failed, 0, ""},
  };
  for (const auto& c : cases) {
    SmallSteps out(c.step, c.limit);
    const InflateOutcome outcome = inflateStream(c.input, out);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    if (c.status == InflateStatus::failed) continue;
    if (c.status == InflateStatus::done) {
      EXPECT_EQ(outcome.consumed, c.consumed) << c.what;
    }
    EXPECT_EQ(out.text, c.text) << c.what;
  }
}

TEST(DeflateStream, InflateRawDeflate) {
  EXPECT_EQ(inflateRawDeflate({}, 0), std::string());
  EXPECT_EQ(inflateRawDeflate(test_support::rawDeflate(""), 0), std::string());
  const std::string text(100000, 'z');
  // The expected size only sizes the first buffer: a wrong one still gives all of it.
  EXPECT_EQ(inflateRawDeflate(test_support::rawDeflate(text), 1), text);
  // The low bits of 0xFF announce a final block of the reserved type 3, which no decoder accepts:
  // nullopt. Passing the cap throws instead, and a text of exactly the cap, 100000 bytes, still
  // fits.
  EXPECT_EQ(inflateRawDeflate(Bytes{0xFF, 0x00}, 10), std::nullopt);
  EXPECT_EQ(inflateRawDeflate(test_support::rawDeflate(text), 0, 100000), text);
  EXPECT_THROW(inflateRawDeflate(test_support::rawDeflate(text), 0, 99999), OmniLogImportError);
}

}  // namespace
}  // namespace tintwell
