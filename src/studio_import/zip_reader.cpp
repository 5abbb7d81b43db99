/*
 * Walks a ZIP archive held in memory from its end: the end record leads to the central directory,
 * whose headers give the names and point to the local headers of the entries. Wanted entries are
 * then located, decoded and turned into text. One walk shares a shrinking byte budget and a map of
 * claimed ranges among its entries, so whether an entry is accepted depends on those before it.
 */
#include "studio_import/zip_reader.hpp"

#include <cstring>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include "studio_import/deflate_stream.hpp"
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

bool hasSignature(ArchiveBytes b, std::uint64_t at, const std::uint8_t (&signature)[4]) {
  // The order matters: only once `at` is known to lie within the data can the unsigned subtraction
  // not wrap.
  return at <= b.size() && b.size() - at >= 4 && std::memcmp(b.data() + at, signature, 4) == 0;
}

[[noreturn]] void damaged() {
  throw OmniLogImportError::corruptArchive();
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
  // The name and extra field lengths come from the local header itself, since the central
  // directory's lengths may differ from them.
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
    // A stored entry is taken as long as its compressed size; the declared uncompressed size plays
    // no part.
    if (data.size() > budget) damaged();
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
  }
  if (method != 8) throw OmniLogImportError::unsupportedCompression(method);
  // Tested before inflating, so that an entry declaring too much fails before output is made for
  // it.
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
  // Ranges are half open and do not overlap in the map, so only the two neighbours need a look.
  // With 100 to 200 taken, 200 to 300 fits, 150 to 160 fails on the range before it and 50 to 101
  // on the one after. An empty range is accepted and not stored.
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

}  // namespace

bool isZipArchive(ArchiveBytes bytes) noexcept {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), kLocalHeaderSignature, 4) == 0;
}

std::optional<std::size_t> findEndOfCentralDirectory(ArchiveBytes zip) noexcept {
  const std::uint64_t n = zip.size();
  if (n < kEndRecordSize) return std::nullopt;
  const std::uint64_t lowest =
      n > kEndRecordSize + kLongestComment ? n - kEndRecordSize - kLongestComment : 0;
  // Runs backwards and leaves at `lowest` before the step down, as an unsigned position would wrap
  // below 0. An archive of 70000 bytes is searched from 69978 down to 4443.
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
  // Both terms are 32-bit values summed in 64 bits, so the end cannot wrap past the check.
  const std::uint64_t end = directoryOffset + directorySize;
  if (end > n) damaged();

  OccupiedRanges occupied;
  // Claimed first, so that an entry reaching into the directory itself is refused.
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
    // Must come before the name is looked at, whose bytes are then sure to lie within the
    // directory.
    if (next > end) damaged();
    if (isWantedEntryName(zip.subspan(pos + kCentralHeaderSize, nameLength))) {
      const EntryData entry = locateEntryData(zip, localHeaderOffset, compressedSize);
      // The claim covers the local header as well as the data, so two directory headers that point
      // to one entry fail at the second.
      if (!occupied.claim(entry.headerOffset, entry.stop)) damaged();
      std::string bytes = decodeEntry(zip, entry, method, uncompressedSize, budget);
      // Cannot wrap, because decodeEntry returns no more than the budget it was given. With a cap
      // of 100, an entry of 60 bytes leaves 40 for those after it.
      budget -= bytes.size();
      texts.push_back(decodeLogText(std::move(bytes)));
    }
    pos = next;
  }
  if (texts.empty()) throw OmniLogImportError::noMainLog();
  return texts;
}

}  // namespace tintwell
