/*
 * Makes a folder with a unique name by letting POSIX mkdtemp fill in a pattern.
 */
#include "store/temporary_directory.hpp"

#include <stdlib.h>

#include <string>
#include <vector>

namespace tintwell::store {

std::optional<std::filesystem::path> makeTemporaryDirectory(const std::filesystem::path& parent,
                                                            std::string_view prefix) {
  std::string pattern = (parent / std::string(prefix)).string() + "XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy of the
  // pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the folder exclusively, with mode 0700.
  if (::mkdtemp(buffer.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(buffer.data());
}

}  // namespace tintwell::store
