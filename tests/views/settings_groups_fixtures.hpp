#pragma once

// Files for the settings groups' tests and the committed main.log fixture; the Studio log
// archives come from support/archive_builder.hpp.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace tintwell::views::test {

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
