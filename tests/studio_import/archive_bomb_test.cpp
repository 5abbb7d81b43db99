// Archives that unpack to far more than they weigh stop at the size cap with the damaged-archive
// error, and the reader never asks for a buffer past the cap on the way there.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "studio_import/gzip_reader.hpp"
#include "studio_import/omni_log_import_error.hpp"
#include "studio_import/zip_reader.hpp"
#include "support/archive_builder.hpp"

namespace {

// Allocation tracking while a call under test runs.
std::atomic<bool> gArmed{false};
std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gPeak{0};
std::atomic<std::size_t> gLargest{0};

void* allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (gArmed.load(std::memory_order_relaxed)) {
    const auto live = gLive += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    std::size_t largest = gLargest.load();
    while (size > largest && !gLargest.compare_exchange_weak(largest, size)) {
    }
  }
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  if (gArmed.load(std::memory_order_relaxed))
    gLive -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

namespace tintwell {
namespace {

using test_support::Bytes;

constexpr std::uint64_t kCap = 4 << 20;

struct Measured {
  std::string outcome;
  std::int64_t peak;
  std::size_t largest;
};

template <typename Call>
Measured measure(Call call) {
  gLive = 0;
  gPeak = 0;
  gLargest = 0;
  std::string outcome = "ok";
  gArmed = true;
  try {
    call();
  } catch (const OmniLogImportError& error) {
    gArmed = false;
    outcome = error.errorDescription();
  }
  gArmed = false;
  return {outcome, gPeak.load(), gLargest.load()};
}

// About 200 bytes of log text for every byte of DEFLATE.
std::string bombText(std::size_t size) {
  std::string text;
  text.reserve(size + 64);
  unsigned state = 7;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += "[2024-05-01 10:00:00.000] [info] heartbeat ok ";
    if (state % 32 == 0) text += std::to_string(state % 97);
    text += '\n';
  }
  return text;
}

class ArchiveBomb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { text_ = new std::string(bombText(200 * (kCap / 16))); }
  static void TearDownTestSuite() { delete text_; }
  static std::string* text_;
};
std::string* ArchiveBomb::text_ = nullptr;

void expectStoppedAtCap(const Measured& m) {
  EXPECT_EQ(m.outcome, "The log archive looks damaged.");
  // No buffer past the cap (a string's terminating zero aside); growing one copies it once.
  EXPECT_LE(m.largest, kCap + 1);
  EXPECT_LE(m.peak, static_cast<std::int64_t>(2 * kCap + (1 << 20)));
}

TEST_F(ArchiveBomb, GzipStopsAtTheCap) {
  const Bytes file = test_support::gzipMember(*text_);
  ASSERT_GE(text_->size(), 200 * file.size());  // a 200:1 bomb
  ASSERT_GT(text_->size(), 10 * kCap);
  const auto m = measure([&] { gunzip(file, kCap); });
  expectStoppedAtCap(m);
  // The same file under the default cap reads whole.
  EXPECT_EQ(gunzip(file).value_or("").size(), text_->size());
}

TEST_F(ArchiveBomb, ZipEntryThatUnderstatesItsSize) {
  const auto zip = test_support::buildZip(
      {{.name = "main.log", .content = *text_, .declaredUncompressedSize = kCap - 1}});
  expectStoppedAtCap(measure([&] { mainLogTexts(zip.bytes, kCap); }));
}

TEST_F(ArchiveBomb, ZipEntryThatStatesItsSize) {
  const auto zip = test_support::buildZip({{.name = "main.log", .content = *text_}});
  const auto m = measure([&] { mainLogTexts(zip.bytes, kCap); });
  EXPECT_EQ(m.outcome, "The log archive looks damaged.");
  EXPECT_LT(m.largest, std::size_t{1} << 20);  // refused before decoding
}

TEST_F(ArchiveBomb, ZipOfManyEntriesStopsAtTheTotal) {
  std::vector<test_support::ZipEntrySpec> entries;
  const std::string part = text_->substr(0, kCap / 3);
  for (int i = 0; i < 12; ++i)
    entries.push_back({.name = std::to_string(i) + "/main.log", .content = part});
  const auto zip = test_support::buildZip(entries);
  expectStoppedAtCap(measure([&] { mainLogTexts(zip.bytes, kCap); }));
}

}  // namespace
}  // namespace tintwell
