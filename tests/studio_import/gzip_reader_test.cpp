#include "studio_import/gzip_reader.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "studio_import/log_text.hpp"
#include "studio_import/omni_log_import_error.hpp"
#include "support/archive_builder.hpp"

namespace tintwell {
namespace {

using test_support::append;
using test_support::Bytes;
using test_support::GzipHeaderFields;
using test_support::gzipMember;

// "text:" and the text, "none", or the error's text, as gunzip gives it.
std::string wholeOutcome(const Bytes& file, std::uint64_t cap) {
  try {
    const auto text = gunzip(file, cap);
    return text ? "text:" + *text : "none";
  } catch (const OmniLogImportError& error) {
    return error.errorDescription();
  }
}

// The same, read in pieces of a few bytes, so that a piece ends in the middle of every text.
std::string piecewiseOutcome(const Bytes& file, std::uint64_t cap) {
  constexpr std::size_t kPieceSize = 7;
  std::string bytes;
  bool piecesFit = true;
  try {
    const bool decoded = gunzipInPieces(
        file,
        [&](std::string&& piece) {
          piecesFit = piecesFit && !piece.empty() && piece.size() <= kPieceSize;
          bytes += piece;
        },
        cap, kPieceSize);
    if (!piecesFit) return "pieces of the wrong size";
    return decoded ? "text:" + decodeLogText(std::move(bytes)) : "none";
  } catch (const OmniLogImportError& error) {
    return error.errorDescription();
  }
}

// Both readings must agree; the whole one is returned.
std::string outcome(const Bytes& file, std::uint64_t cap = kArchiveSizeCap) {
  std::string whole = wholeOutcome(file, cap);
  EXPECT_EQ(piecewiseOutcome(file, cap), whole) << "read in pieces";
  return whole;
}

Bytes concat(std::vector<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) append(out, part);
  return out;
}

TEST(GzipReader, Signature) {
  EXPECT_TRUE(isGzip(Bytes{0x1F, 0x8B}));
  EXPECT_FALSE(isGzip(Bytes{0x1F}));
  EXPECT_FALSE(isGzip(Bytes{0x1F, 0x8C, 0x08}));
}

TEST(GzipReader, HeadersAndFailures) {
  const std::string text = "2024-05-01 10:00:00 [info] printing\n";
  struct Case {
    std::string what;
    Bytes file;
    std::string expected;
  };
  Bytes noTerminator = gzipMember(text, {.name = "main.log"});
  noTerminator.resize(10 + 8);  // header and name, the zero and all after it gone
  noTerminator.insert(noTerminator.end(), 20, 'n');
  const Bytes empty = gzipMember("");
  // The two bytes of an empty DEFLATE stream taken out: the trailer follows the header.
  Bytes noBody = gzipMember("", {.name = "main.log"});
  noBody.erase(noBody.end() - 10, noBody.end() - 8);
  Bytes wrongMagic = gzipMember(text);
  wrongMagic[1] = 0x8C;
  Bytes cut = gzipMember(std::string(4000, 'q') + "end");
  cut.resize(cut.size() - 12);
  Bytes garbage = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<Case> cases = {
      {"plain member", gzipMember(text), "text:" + text},
      {"name and comment", gzipMember(text, {.name = "main.log", .comment = "from the Mac"}),
       "text:" + text},
      {"name, comment and header CRC",
       gzipMember(text, {.name = "main.log", .comment = "c", .headerCrc = true}), "text:" + text},
      {"extra field", gzipMember(text, {.extra = std::string(300, 'e'), .name = "n"}),
       "text:" + text},
      {"text and reserved flag bits ignored", gzipMember(text, {.extraFlags = 0xE1}),
       "text:" + text},
      {"name without its zero", noTerminator, "none"},
      {"18 bytes", Bytes(empty.begin(), empty.begin() + 18), "none"},
      {"wrong magic", wrongMagic, "none"},
      {"body that does not decode", garbage, "none"},
      {"body cut short", cut, "none"},
      {"empty content", gzipMember(""), "text:"},
      {"no DEFLATE data between header and trailer", noBody, "text:"},
      {"Latin-1 content", gzipMember("caf\xE9\n"), "text:caf\xC3\xA9\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.file), c.expected) << c.what;
}

TEST(GzipReader, EveryMemberIsRead) {
  const Bytes two =
      concat({gzipMember("first member\n"), gzipMember("second member\n", {.name = "b"})});
  EXPECT_EQ(outcome(two), "text:first member\nsecond member\n");
  // What gzip -d also ignores: zero padding and bytes that start no member.
  EXPECT_EQ(outcome(concat({two, Bytes(512, 0)})), "text:first member\nsecond member\n");
  EXPECT_EQ(outcome(concat({gzipMember("only\n"), test_support::toBytes("trailing junk")})),
            "text:only\n");
  Bytes noBody = gzipMember("", {.name = "last"});
  noBody.erase(noBody.end() - 10, noBody.end() - 8);
  EXPECT_EQ(outcome(concat({gzipMember("first\n"), noBody})), "text:first\n");
  // A damaged member after a good one fails the file rather than cutting it short.
  Bytes broken = gzipMember("second\n");
  broken[10] = 0xFF;
  EXPECT_EQ(outcome(concat({gzipMember("first\n"), broken})), "The log archive looks damaged.");
  EXPECT_EQ(outcome(concat({gzipMember("first\n"), Bytes{0x1F, 0x8B, 8}})),
            "The log archive looks damaged.");
}

TEST(GzipReader, LargeRatioIsReadWhole) {
  // Far more than eight times the file's size: all of it comes back.
  std::string text;
  while (text.size() < 2'000'000) text += "2024-05-01 10:00:00 [info] heartbeat ok\n";
  const Bytes file = gzipMember(text);
  ASSERT_GT(text.size(), 20 * file.size());
  const auto read = gunzip(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, text);
}

TEST(GzipReader, SizeCapCoversAllMembers) {
  const std::string part(1000, 'p');
  const Bytes two = concat({gzipMember(part), gzipMember(part)});
  EXPECT_EQ(outcome(two, 2000), "text:" + part + part);
  EXPECT_EQ(outcome(two, 1999), "The log archive looks damaged.");
  EXPECT_EQ(outcome(gzipMember(part), 999), "The log archive looks damaged.");
  // A lying ISIZE only misguesses the first buffer.
  Bytes lying = gzipMember(part);
  test_support::patch32(lying, lying.size() - 4, 3);
  EXPECT_EQ(outcome(lying), "text:" + part);
  test_support::patch32(lying, lying.size() - 4, 0xFFFFFFFF);
  EXPECT_EQ(outcome(lying, 1000), "text:" + part);
}

}  // namespace
}  // namespace tintwell
