/*
 * Takes an exclusive flock on a file in the folder and ties it to one open descriptor, whose
 * closing gives the lock up. Each way out of taking it sets an outcome, and a failing one also
 * sets a sentence for the user. The descriptor is kept only when the lock was obtained, and moves
 * hand it on so that one object closes it.
 */
#include "store/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tintwell::store {

InstanceLock InstanceLock::take(const std::filesystem::path& folder) {
  InstanceLock lock;
  lock.folder_ = folder;
  const std::filesystem::path file = folder / fileName;
  // Never through a symbolic link: whoever placed one would choose what we lock, or lock
  // nothing of ours at all.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    lock.outcome_ = Outcome::failed;
    lock.problem_ = "The lock file " + file.string() +
                    " cannot be used: " + std::generic_category().message(errno) + ".";
    return lock;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    lock.outcome_ = Outcome::failed;
    lock.problem_ = "The lock file " + file.string() + " cannot be used: it is not a regular file.";
    return lock;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept before the close, which may set errno itself.
    const int error = errno;
    ::close(fd);
    // EWOULDBLOCK is how a non-blocking flock reports another holder; other codes are real
    // failures.
    if (error == EWOULDBLOCK) {
      lock.outcome_ = Outcome::heldByAnother;
      lock.problem_ = "Another Tintwell is already using the history in " + folder.string() + ".";
    } else {
      lock.outcome_ = Outcome::failed;
      lock.problem_ = "The lock file " + file.string() +
                      " cannot be locked: " + std::generic_category().message(error) + ".";
    }
    return lock;
  }
  lock.outcome_ = Outcome::held;
  lock.fd_ = fd;
  return lock;
}

// The source is left with -1 and `none`, so its destructor closes nothing.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : outcome_(std::exchange(other.outcome_, Outcome::none)),
      folder_(std::move(other.folder_)),
      problem_(std::move(other.problem_)),
      fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    // Gives up this object's own lock first; overwriting `fd_` would leave that descriptor open
    // and locked.
    release();
    outcome_ = std::exchange(other.outcome_, Outcome::none);
    folder_ = std::move(other.folder_);
    problem_ = std::move(other.problem_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  release();
}

void InstanceLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // The other outcomes stay, as they still explain `problem_`.
  if (outcome_ == Outcome::held) outcome_ = Outcome::none;
}

}  // namespace tintwell::store
