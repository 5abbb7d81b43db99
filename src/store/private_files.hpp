#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell::store {

// What reading one file gave: its bytes, or why there are none.
struct FileBytes {
  std::optional<std::string> bytes;
  // Set when `bytes` is absent: the system's description, or that the file is too large.
  std::string error;
  bool tooLarge = false;
};

// Whether a read goes on through a symbolic link at the path's last step. Files the store
// finds on its own are taken only as what they are; a file the user picked may be a link.
enum class SymbolicLinks { refuse, follow };

// The whole of a regular file of at most `maxBytes`. Anything but a regular file (a folder, a
// pipe, and unless `links` says otherwise a symbolic link) is refused.
FileBytes readRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                          SymbolicLinks links = SymbolicLinks::refuse);

// Writes `bytes` to a new file (0600) beside `file`, flushes it and renames it over `file`,
// so the file is there whole or not at all; an existing file keeps its contents when this
// fails. Throws std::system_error.
void writePrivateFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Copies a regular file to `to` (0600) through a flushed temporary file beside it. Neither
// end follows a symbolic link, and an existing `to`, of any kind, is never replaced. False
// when nothing was copied.
bool copyFileWithoutFollowingLinks(const std::filesystem::path& from,
                                   const std::filesystem::path& to);

// True when anything, a dangling symbolic link included, has the name.
bool somethingExistsAt(const std::filesystem::path& path);

}  // namespace tintwell::store
