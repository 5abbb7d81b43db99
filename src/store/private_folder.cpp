/*
 * Makes a folder with its missing parents and makes sure that it belongs to this user and is
 * closed to everyone else. The first failed step decides the outcome and the sentence that goes
 * with it. A second function narrows the mode of a single path in the same way.
 */
#include "store/private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tintwell::store {
namespace {

std::string reason(int code) {
  return std::generic_category().message(code);
}

FolderClaim failed(FolderClaim::Outcome outcome, std::string problem) {
  return FolderClaim{outcome, std::move(problem)};
}

}  // namespace

FolderClaim claimPrivateFolder(const std::filesystem::path& folder) {
  const std::string name = folder.string();
  std::filesystem::path partial;
  for (const auto& part : folder) {
    // For "/a/b" this tries "/", "/a" and "/a/b" in turn; those already there are accepted, and
    // new ones get 0700.
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return failed(FolderClaim::Outcome::cannotCreate,
                    "The folder " + name + " cannot be made: " + reason(errno) + ".");
    }
  }
  // Checked and narrowed through one descriptor, so both concern the same folder.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return failed(FolderClaim::Outcome::cannotCreate,
                  "The folder " + name + " cannot be used: " + reason(errno) + ".");
  }
  struct stat status {};
  // Stays as constructed when no check below fails.
  FolderClaim claim;
  if (::fstat(fd, &status) != 0) {
    claim = failed(FolderClaim::Outcome::refused,
                   "The folder " + name + " cannot be checked: " + reason(errno) + ".");
  } else if (status.st_uid != ::geteuid()) {
    claim =
        failed(FolderClaim::Outcome::refused,
               "The folder " + name + " belongs to another user; Tintwell keeps nothing in it.");
  } else if ((status.st_mode & 077) != 0 && ::fchmod(fd, status.st_mode & 07700) != 0) {
    claim = failed(
        FolderClaim::Outcome::refused,
        "The folder " + name + " cannot be made private to this user: " + reason(errno) + ".");
  }
  ::close(fd);
  return claim;
}

bool narrowToOwner(const std::filesystem::path& path) {
  struct stat status {};
  // chmod follows a symbolic link and would change its target, so links are turned away first.
  if (::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) return false;
  // 0600 has no group or other bits and is left alone; 0644 has 044 and becomes 0600.
  if ((status.st_mode & 077) == 0) return true;
  return ::chmod(path.c_str(), status.st_mode & 07700) == 0;
}

}  // namespace tintwell::store
