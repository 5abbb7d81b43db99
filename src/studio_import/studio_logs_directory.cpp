/*
 * Puts together the path of the Studio log folder as text, below either a given home folder or the
 * current user's own. That home comes from the user database first, then from HOME, then falls
 * back to the root folder, so there is an answer even without a database entry.
 */
#include "studio_import/studio_logs_directory.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace tintwell {

std::filesystem::path realHomeDirectory() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // The entry did not fit: the buffer doubles, 4096 to 8192 and on, until it holds 1 MiB.
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc == 0 && found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
      return std::filesystem::path(found->pw_dir);
    }
    break;
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home);
  return std::filesystem::path("/");
}

std::filesystem::path studioLogsDirectory() {
  return studioLogsDirectory(realHomeDirectory());
}

std::filesystem::path studioLogsDirectory(const std::filesystem::path& home) {
  std::string path = home.string();
  // No doubled or trailing slash, whatever form the home folder is written in.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path != "/") path += '/';
  path += "Library/Application Support/xTool Studio/logs";
  return std::filesystem::path(path);
}

}  // namespace tintwell
