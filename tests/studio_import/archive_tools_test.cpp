// Archives made by the tools people really use, made here at run time, must read the same as
// the ones the reader's own tests build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "studio_import/gzip_reader.hpp"
#include "studio_import/zip_reader.hpp"

namespace tintwell {
namespace {

namespace fs = std::filesystem;

std::string sampleLog(int lines, int seed) {
  std::string text;
  // Unsigned arithmetic wraps by definition, so equal arguments give equal text on every run, and
  // the changing numbers keep the log from shrinking to almost nothing.
  unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
  for (int i = 0; i < lines; ++i) {
    state = state * 1103515245u + 12345u;
    // The degree sign's literal ends before "C" because a hex escape would take that letter in as
    // another digit.
    text += "[2024-05-0" + std::to_string(1 + i % 9) + " 10:" + std::to_string(10 + i % 50) +
            ":00.123] [info] inkRoad1 remain_ml: " + std::to_string(state % 1000) +
            " temperature 21.5\xC2\xB0"
            "C status \xE2\x80\xA6 task " +
            std::to_string(state) + "\n";
  }
  return text;
}

// Each test gets its own temporary folder holding the same input files, and log_ keeps the exact
// text that must come back out of every archive.
class ArchiveTools : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "archive-tools-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the buffer must be writable and dir_ can be set only
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    log_ = sampleLog(20000, 1);  // about 2 MB: many DEFLATE blocks, several pigz chunks
    write("logs/main.log", log_);
    write("notes.txt", "not a log\n");
    // A decoy whose name also ends in "main.log"; counting it as a log would break the single-text
    // check in expectOneLog.
    write("__MACOSX/logs/._main.log", "resource fork");
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void write(const std::string& relative, const std::string& content) {
    fs::create_directories((dir_ / relative).parent_path());
    // The unnamed stream closes at the end of this statement, so the content is flushed before a
    // tool reads the file.
    std::ofstream(dir_ / relative, std::ios::binary) << content;
  }

  std::vector<std::uint8_t> read(const std::string& relative) {
    std::ifstream in(dir_ / relative, std::ios::binary);
    // Stream buffer iterators take every byte as it is, without skipping whitespace.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs a shell command in the temporary folder (a path of our own making, no outside text).
  void run(const std::string& command) {
    // The && keeps the command from running in another folder if cd fails; the test process's own
    // working directory never changes.
    const std::string line = "cd '" + dir_.string() + "' && " + command;
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
  }

  void expectOneLog(const std::string& archive) {
    const auto bytes = read(archive);
    ASSERT_TRUE(isZipArchive(bytes)) << archive;
    const auto texts = mainLogTexts(bytes);
    ASSERT_EQ(texts.size(), 1u) << archive;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of about 2 MB.
    EXPECT_TRUE(texts[0] == log_) << archive;
  }

  fs::path dir_;
  std::string log_;
};

TEST_F(ArchiveTools, InfoZipFromFiles) {
  run("zip -q -r from-files.zip logs notes.txt __MACOSX");
  expectOneLog("from-files.zip");
  // -0 stores the entries without compression, so the reader's path without inflating is covered
  // too.
  run("zip -q -0 -r stored.zip logs notes.txt");
  expectOneLog("stored.zip");
}

TEST_F(ArchiveTools, InfoZipStreamedToAPipe) {
  run("zip -q - logs/main.log notes.txt | cat > streamed.zip");
  const auto bytes = read("streamed.zip");
  // Written without seeking back: sizes follow the data in descriptors (flag bit 3).
  ASSERT_GT(bytes.size(), 8u);
  // In a local header the signature takes bytes 0 to 3 and the version 4 and 5, so byte 6 is the
  // low half of the flags.
  ASSERT_TRUE(bytes[6] & 0x08) << "zip did not write a data descriptor";
  expectOneLog("streamed.zip");
}

TEST_F(ArchiveTools, SevenZip) {
  run("7z a -tzip seven.zip logs/main.log notes.txt > /dev/null");
  expectOneLog("seven.zip");
}

TEST_F(ArchiveTools, Bsdtar) {
  run("bsdtar --format zip -cf bsdtar.zip logs/main.log notes.txt");
  expectOneLog("bsdtar.zip");
}

TEST_F(ArchiveTools, GzipAndPigz) {
  run("gzip -c logs/main.log > one.gz");
  run("pigz -c logs/main.log > pigz.gz");
  for (const char* file : {"one.gz", "pigz.gz"}) {
    const auto bytes = read(file);
    ASSERT_TRUE(isGzip(bytes)) << file;
    const auto text = gunzip(bytes);
    ASSERT_TRUE(text.has_value()) << file;
    EXPECT_TRUE(*text == log_) << file;
  }
}

TEST_F(ArchiveTools, GzipOfTwoMembers) {
  const std::string second = sampleLog(3000, 2);
  write("second.log", second);
  // Gzip files joined end to end are still valid gzip, so the reader has to go on past the first
  // member's trailer and return both texts in order.
  run("gzip -c logs/main.log > a.gz && gzip -c second.log > b.gz && cat a.gz b.gz > two.gz");
  const auto text = gunzip(read("two.gz"));
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(*text == log_ + second);
}

}  // namespace
}  // namespace tintwell
