#pragma once

// Files for the settings groups' tests: Studio log archives (gzip, the data in stored DEFLATE
// blocks, so no compressor is needed) and the committed main.log fixture.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace tintwell::views::test {

inline std::uint32_t crc32(std::string_view data) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFU;
  for (const char ch : data) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFU] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

inline void putLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
}

// One gzip member holding `text`.
inline std::string gzipOf(std::string_view text) {
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(text.size() - at, 65535);
    const bool last = at + n == text.size();
    out.push_back(last ? '\x01' : '\x00');
    putLE(out, static_cast<std::uint32_t>(n), 2);
    putLE(out, static_cast<std::uint32_t>(~n & 0xFFFFU), 2);
    out.append(text.substr(at, n));
    at += n;
  } while (at < text.size());
  putLE(out, crc32(text), 4);
  putLE(out, static_cast<std::uint32_t>(text.size()), 4);
  return out;
}

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The hand-checked Studio log of the import's own tests.
inline std::string studioLogFixture() {
  return readFile(std::filesystem::path(TINTWELL_STUDIO_FIXTURES) / "main_all_kinds.log");
}

}  // namespace tintwell::views::test
