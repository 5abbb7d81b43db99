/*
 * Checks the ZIP reader against archives that are built in memory and then damaged at chosen
 * offsets. outcome turns a call of mainLogTexts into one string, either the joined texts or the
 * error's text, so a table can hold successes and failures side by side. The tests cover which
 * entries are wanted, the order of the texts, the size cap and the search for the end record.
 * Offsets to patch come from what buildZip reports about the archive it built.
 */
#include "studio_import/zip_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio_import/omni_log_import_error.hpp"
#include "support/archive_builder.hpp"

namespace tintwell {
namespace {

using test_support::buildZip;
using test_support::Bytes;
using test_support::patch16;
using test_support::patch32;
using test_support::ZipEntrySpec;

const std::string kDamaged = "The log archive looks damaged.";
const std::string kNoMainLog = "No main.log files were found in that archive.";

// "ok:" and the texts joined by '|', or the error's text.
std::string outcome(const Bytes& zip, std::uint64_t cap = kArchiveSizeCap) {
  try {
    // The prefix sets an archive whose only log is empty, which gives "ok:", apart from one
    // without a log, which gives an error text.
    std::string joined = "ok:";
    const auto texts = mainLogTexts(zip, cap);
    for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? "|" : "") + texts[i];
    return joined;
  } catch (const OmniLogImportError& error) {
    return error.errorDescription();
  }
}

// One row of the table: a label for the failure message, the archive's bytes and the string
// outcome should give.
struct Case {
  std::string what;
  Bytes zip;
  std::string expected;
};

TEST(ZipReader, FailureTable) {
  // The base for the patched cases. Its single entry is wanted and intact, so a failure after a
  // patch comes from that patch.
  const auto good = buildZip({{.name = "logs/main.log", .content = "line one\n"}});
  const std::size_t n = good.bytes.size();
  const std::size_t record = good.endRecordOffset;
  std::vector<Case> cases;
  const auto add = [&](std::string what, Bytes zip, std::string expected) {
    cases.push_back({std::move(what), std::move(zip), std::move(expected)});
  };
  // Changes a copy, so the cases do not affect each other.
  const auto patched = [&](auto change) {
    Bytes copy = good.bytes;
    change(copy);
    return copy;
  };

  add("a good archive", good.bytes, "ok:line one\n");
  // An end record has at least 22 bytes, so 21 cannot hold one.
  add("shorter than an end record", Bytes(good.bytes.begin(), good.bytes.begin() + 21), kDamaged);
  add("not an archive at all", test_support::toBytes(std::string(200, 'x')), kDamaged);
  {
    // The comment's length is a 16-bit field, so 65535 is its largest value and the record can
    // begin at most 22 + 65535 = 65557 bytes before the end. One more byte moves it just out of
    // that range.
    const auto longest =
        buildZip({{.name = "main.log", .content = "kept"}}, std::string(65535, 'c'));
    add("comment of the largest size", longest.bytes, "ok:kept");
    Bytes beyond = longest.bytes;
    beyond.push_back('c');
    add("end record one byte outside the window", beyond, kDamaged);
  }
  // Offset 12 of the end record is the directory's size and offset 16 its start. This size makes
  // start plus size equal n + 1, one byte past the end.
  add("directory reaching past the end", patched([&](Bytes& b) {
        patch32(b, record + 12, static_cast<std::uint32_t>(n - good.directoryOffset + 1));
      }),
      kDamaged);
  add("directory size with the ZIP64 marker",
      patched([&](Bytes& b) { patch32(b, record + 12, 0xFFFFFFFF); }), kDamaged);
  add("directory offset with the ZIP64 marker",
      patched([&](Bytes& b) { patch32(b, record + 16, 0xFFFFFFFF); }), kDamaged);
  // The sum is 0x100000100, which would shrink to 0x100 in 32-bit arithmetic, so the range check
  // has to be done in a wider type or without adding.
  add("directory offset and size that wrap in 32 bits", patched([&](Bytes& b) {
        patch32(b, record + 16, 0xFFFFFF00);
        patch32(b, record + 12, 0x200);
      }),
      kDamaged);
  // Changes the last of the four signature bytes of the first directory entry.
  add("central header with a wrong signature",
      patched([&](Bytes& b) { b[good.centralOffsets[0] + 3] = 0x09; }), kDamaged);
  // Offset 28 is the length of the entry's name. A value of 1024 carries the header far beyond the
  // directory.
  add("central header reaching past the directory's end",
      patched([&](Bytes& b) { patch16(b, good.centralOffsets[0] + 28, 0x0400); }), kDamaged);
  add("local header outside the file",
      buildZip({{.name = "main.log", .content = "x", .declaredLocalHeaderOffset = 0x00FFFFFF}})
          .bytes,
      kDamaged);
  // Offset 42 of a directory entry points to its local header. Here only 10 bytes are left from
  // that point, fewer than the 30 of a local header's fixed part.
  add("local header cut by the end of the file", patched([&](Bytes& b) {
        patch32(b, good.centralOffsets[0] + 42, static_cast<std::uint32_t>(n - 10));
      }),
      kDamaged);
  // The first local header starts at byte 0, so this changes the third byte of its signature.
  add("local header with a wrong signature", patched([&](Bytes& b) { b[2] = 0x07; }), kDamaged);
  add("entry data reaching past the end",
      buildZip({{.name = "main.log", .content = "x", .declaredCompressedSize = 0x10000}}).bytes,
      kDamaged);
  // The low three bits of 0xFF announce a last block of the reserved type 3, so inflating fails at
  // the very start.
  add("deflated data that does not decode",
      buildZip({{.name = "main.log", .content = "x", .rawData = Bytes{0xFF, 0xFF, 0xFF, 0xFF}}})
          .bytes,
      kDamaged);
  {
    // The declared size of 5004 is right for 5000 letters and "tail", which leaves the missing
    // half of the data as the fault to be found.
    Bytes cut = test_support::rawDeflate(std::string(5000, 'a') + "tail");
    cut.resize(cut.size() / 2);
    add("deflated data cut short",
        buildZip({{.name = "main.log",
                   .content = "x",
                   .declaredUncompressedSize = 5004,
                   .rawData = cut}})
            .bytes,
        kDamaged);
  }
  add("wanted entry of method 12",
      buildZip({{.name = "main.log", .content = "x", .method = 12}}).bytes,
      "Unsupported ZIP compression method (12).");
  // The entry has two faults, and the expected text shows that the data's range is checked before
  // the method.
  add("wanted entry of method 12 whose data lies outside the file",
      buildZip(
          {{.name = "main.log", .content = "x", .method = 12, .declaredCompressedSize = 0x10000}})
          .bytes,
      kDamaged);
  // Only wanted entries are opened. An unknown method or a bad offset in another entry must not
  // cost the user the log.
  add("unwanted entry of method 12 and damaged unwanted entry",
      buildZip({{.name = "readme.txt", .content = "r", .method = 12},
                {.name = "notes.txt", .content = "n", .declaredLocalHeaderOffset = 0xFFFFFF},
                {.name = "main.log", .content = "wanted"}})
          .bytes,
      "ok:wanted");
  add("archive without a wanted entry",
      buildZip({{.name = "logs/render.log", .content = "r"}}).bytes, kNoMainLog);
  add("archive without entries", buildZip({}).bytes, kNoMainLog);
  // Declared sizes are checked, not trusted.
  add("entry that decodes past its declared size",
      buildZip({{.name = "main.log", .content = "0123456789", .declaredUncompressedSize = 9}})
          .bytes,
      kDamaged);
  add("deflated entry declared empty that is not",
      buildZip({{.name = "main.log", .content = "0123456789", .declaredUncompressedSize = 0}})
          .bytes,
      kDamaged);
  // Both names are wanted and both entries point to offset 0, so the same data would be read
  // twice.
  add("two entries sharing one local header",
      buildZip({{.name = "a/main.log", .content = "same"},
                {.name = "b/main.log", .content = "same", .declaredLocalHeaderOffset = 0}})
          .bytes,
      kDamaged);
  // The content has 6 bytes but claims 40. That still ends inside the file, because the directory
  // follows, so a check against the file's end alone would not notice it.
  add("entry whose data runs into the central directory",
      buildZip(
          {{.name = "main.log", .content = "stored", .method = 0, .declaredCompressedSize = 40}})
          .bytes,
      kDamaged);
  // One damaged log fails the whole archive; the good text before it is not returned.
  add("damaged second entry after a good first",
      buildZip({{.name = "a/main.log", .content = "good"},
                {.name = "b/main.log", .content = "x", .rawData = Bytes{0xFF}}})
          .bytes,
      kDamaged);
  // Empty entries are empty texts.
  add("deflated empty entry", buildZip({{.name = "main.log", .content = ""}}).bytes, "ok:");
  add("stored empty entry", buildZip({{.name = "main.log", .content = "", .method = 0}}).bytes,
      "ok:");
  // A data descriptor puts the sizes behind the data, so reading must not depend on finding them
  // in the local header.
  add("entry with a data descriptor",
      buildZip({{.name = "main.log", .content = "streamed\n", .dataDescriptor = true}}).bytes,
      "ok:streamed\n");

  // The cases run after the table is complete, and a mismatch is reported by its label without
  // stopping the rest.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.zip), c.expected) << c.what;
}

TEST(ZipReader, WantedEntryNames) {
  // A name is wanted if it ends in main.log in any mix of cases, whatever stands before that. A
  // __MACOSX folder anywhere in the path rules it out, and that comparison does respect case. The
  // last name is shorter than the ending itself, so the length has to be checked before comparing.
  const std::vector<std::pair<std::string, bool>> names = {
      {"logs/main.log", true},
      {"LOGS/MAIN.LOG", true},
      {"old_main.log", true},
      {"xTool Studio/logs/2024/Main.Log", true},
      {"__macosx/main.log", true},  // the resource-fork folder is matched as written
      {"__MACOSX/logs/._main.log", false},
      {"a/__MACOSX/main.log", false},
      {"logs/main.log.1", false},
      {"logs/main.log/", false},
      {"main.lo", false},
  };
  for (const auto& [name, wanted] : names) {
    const auto zip = buildZip({{.name = name, .content = "text"}});
    EXPECT_EQ(outcome(zip.bytes), wanted ? "ok:text" : kNoMainLog) << name;
  }
}

TEST(ZipReader, TextsFollowTheCentralDirectoryOrder) {
  // Data in one order, directory in the other: the directory decides.
  const auto zip = buildZip({{.name = "first/main.log", .content = "one", .method = 0},
                             {.name = "__MACOSX/first/._main.log", .content = "fork"},
                             {.name = "second/main.log", .content = "two"}},
                            {}, {2, 1, 0});
  // The directory lists the entries as 2, 1, 0: "two" comes first, the fork is skipped and "one"
  // follows, although its data is first in the file.
  EXPECT_EQ(outcome(zip.bytes), "ok:two|one");
}

TEST(ZipReader, StoredBytesAreKeptAndLatin1IsConverted) {
  const std::string utf8 = "caf\xC3\xA9 \xE2\x80\xA6 \0 end";
  const auto zip =
      buildZip({{.name = "a/main.log", .content = std::string(utf8.data(), 16), .method = 0},
                {.name = "b/main.log", .content = "caf\xE9"}});
  const auto texts = mainLogTexts(zip.bytes);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::string(utf8.data(), 16));
  // A lone 0xE9 is not valid UTF-8, so this entry is taken as Latin-1. The byte becomes 0xC0 |
  // (0xE9 >> 6) = 0xC3 followed by 0x80 | (0xE9 & 0x3F) = 0xA9.
  EXPECT_EQ(texts[1], "caf\xC3\xA9");
}

TEST(ZipReader, SizeCapCoversEachEntryAndTheWhole) {
  const std::string half(600, 'h');
  const auto two =
      buildZip({{.name = "a/main.log", .content = half}, {.name = "b/main.log", .content = half}});
  // Two texts of 600 bytes fit a cap of exactly 1200. At 1199 each would still fit by itself, so
  // it is the sum that is refused.
  EXPECT_EQ(outcome(two.bytes, 1200), "ok:" + half + "|" + half);
  EXPECT_EQ(outcome(two.bytes, 1199), kDamaged);
  const auto stored = buildZip({{.name = "main.log", .content = half, .method = 0}});
  // A single stored entry is held to the cap as well: 600 bytes against 599.
  EXPECT_EQ(outcome(stored.bytes, 599), kDamaged);
  // A declared size beyond the cap fails before anything is decoded.
  const auto declared =
      buildZip({{.name = "main.log", .content = "small", .declaredUncompressedSize = 0xFFFFFFF0}});
  EXPECT_EQ(outcome(declared.bytes), kDamaged);
}

TEST(ZipReader, Signature) {
  // The signature needs all four bytes, so three matching ones are not enough. An archive without
  // entries starts with the end record's signature instead and is not recognised.
  EXPECT_TRUE(isZipArchive(Bytes{0x50, 0x4B, 0x03, 0x04}));
  EXPECT_FALSE(isZipArchive(Bytes{0x50, 0x4B, 0x03}));
  EXPECT_FALSE(isZipArchive(Bytes{0x50, 0x4B, 0x05, 0x06}));  // an empty archive
}

TEST(ZipReader, EndRecordNearestTheEndWins) {
  auto zip = buildZip({{.name = "main.log", .content = "x"}});
  EXPECT_EQ(findEndOfCentralDirectory(zip.bytes), zip.endRecordOffset);
  // 21 bytes are one short of an end record, so there is nothing to search and the result is empty
  // rather than an error.
  EXPECT_EQ(findEndOfCentralDirectory(Bytes(21, 0)), std::nullopt);
  // A signature that appears in the comment, nearer the end, is taken.
  Bytes withFake = zip.bytes;
  // A complete end record of 4 + 18 = 22 bytes with zeros in its fields, including a comment
  // length of 0, so it ends exactly where the file ends.
  const std::string fake = "PK\x05\x06" + std::string(18, '\0');
  // Offset 20 is the comment's length. It is set to 22 so that the real record stays consistent
  // with the bytes appended after it.
  patch16(withFake, zip.endRecordOffset + 20, static_cast<std::uint32_t>(fake.size()));
  test_support::append(withFake, fake);
  // The real record takes 22 bytes and its comment starts right behind it, so the fake is found at
  // that distance.
  EXPECT_EQ(findEndOfCentralDirectory(withFake), zip.endRecordOffset + 22);
}

TEST(ZipReader, ExtractEntryChecksRangeBeforeMethod) {
  const auto zip = buildZip({{.name = "main.log", .content = "payload", .method = 0}});
  // The numbers after the archive are the local header's offset, the method and the compressed and
  // uncompressed sizes; "payload" is stored, so both are 7.
  EXPECT_EQ(extractZipEntry(zip.bytes, 0, 0, 7, 7), "payload");
  try {
    // The range is valid this time, so the method is what gets reported.
    extractZipEntry(zip.bytes, 0, 12, 7, 7);
    ADD_FAILURE() << "method 12 was decoded";
  } catch (const OmniLogImportError& error) {
    EXPECT_EQ(error, OmniLogImportError::unsupportedCompression(12));
  }
  try {
    // Now 0x100000 bytes are claimed, far more than the file has, with the method still
    // unsupported. The range error has to win.
    extractZipEntry(zip.bytes, 0, 12, 0x100000, 7);
    ADD_FAILURE() << "data outside the file was read";
  } catch (const OmniLogImportError& error) {
    EXPECT_EQ(error, OmniLogImportError::corruptArchive());
  }
}

}  // namespace
}  // namespace tintwell
