/*
 * Reads, replaces and copies whole files through raw descriptors. Both writers go the same way: a
 * temporary file in the destination's folder is filled, flushed and closed, then given the final
 * name, and the folder is flushed last. They differ in that last naming step, where a rename
 * replaces what is there and a hard link refuses to. Sources are opened first and checked with
 * fstat on the open descriptor, so the check concerns the very file that is read.
 */
#include "store/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace tintwell::store {
namespace {

// Sole owner of a descriptor, with -1 for none. Moving empties the source, so a number is closed
// once.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  int get() const { return fd_; }
  // Closing can report a failed write-back; the caller wants to know.
  int close() {
    // `fd_` is cleared even when closing fails: the number may already belong to another file,
    // which the destructor would then close.
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::system_error systemError(int code, const std::string& what) {
  return std::system_error(code, std::generic_category(), what);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the rest goes round again, and an interrupted call
    // is repeated.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A new, empty file 0600 in `folder`, named after `file` so a left-over is recognisable.
std::pair<Descriptor, std::string> makeTemporaryBeside(const std::filesystem::path& file) {
  // For "/a/b.json" this gives "/a/.b.json." and six characters that mkostemp fills in place.
  // Staying in the same folder keeps the later rename or link within one file system.
  std::string pattern =
      (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return {Descriptor(), std::string()};
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  return {Descriptor(fd), pattern};
}

void syncFolder(const std::filesystem::path& folder) {
  // The rename itself must survive a crash too.
  Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) (void)::fsync(fd.get());
}

}  // namespace

FileBytes readRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                          SymbolicLinks links) {
  FileBytes result;
  const int noFollow = links == SymbolicLinks::refuse ? O_NOFOLLOW : 0;
  // Never blocking on a pipe: what was opened is checked before it is read.
  Descriptor fd(::open(file.c_str(), O_RDONLY | noFollow | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    result.error = std::generic_category().message(errno);
    return result;
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    result.error = std::generic_category().message(errno);
    return result;
  }
  if (!S_ISREG(status.st_mode)) {
    result.error = "not a regular file";
    return result;
  }
  // A size already over the limit is refused before anything is read; a file of exactly `maxBytes`
  // passes.
  if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxBytes) {
    result.tooLarge = true;
    result.error = "the file is too large";
    return result;
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = std::generic_category().message(errno);
      return result;
    }
    if (got == 0) break;
    // The file may grow while it is read; the limit holds all the same.
    if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
      result.tooLarge = true;
      result.error = "the file is too large";
      return result;
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  // Set only after the end of the file was reached, so a failed read never hands out part of the
  // contents.
  result.bytes = std::move(bytes);
  return result;
}

void writePrivateFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  auto [fd, temporary] = makeTemporaryBeside(file);
  if (fd.get() < 0) throw systemError(errno, file.parent_path().string());
  // `errno` is passed in as an argument, so it is read before the unlink can change it.
  const auto discard = [&temporary = temporary](int code) {
    ::unlink(temporary.c_str());
    return systemError(code, "");
  };
  // Flushed before the rename; otherwise a crash could leave the final name on a file whose data
  // never reached the disk.
  if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) throw discard(errno);
  if (fd.close() != 0) throw discard(errno);
  if (::rename(temporary.c_str(), file.c_str()) != 0) throw discard(errno);
  syncFolder(file.parent_path());
}

bool copyFileWithoutFollowingLinks(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  Descriptor source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (source.get() < 0) return false;
  struct stat status {};
  if (::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  auto [target, temporary] = makeTemporaryBeside(to);
  if (target.get() < 0) return false;
  std::vector<char> buffer(64 * 1024);
  bool copied = true;
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Zero is the end of the file and a success; a negative count is a read error.
      copied = got == 0;
      break;
    }
    if (!writeAll(target.get(), std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      copied = false;
      break;
    }
  }
  // After a failure the flush and the close are skipped, and the destructor closes the file.
  copied = copied && ::fsync(target.get()) == 0 && target.close() == 0;
  // A hard link, unlike a rename, fails when the name is taken: nothing is ever replaced.
  copied = copied && ::link(temporary.c_str(), to.c_str()) == 0;
  ::unlink(temporary.c_str());
  // By now the temporary name is gone whatever the result; after a successful link the data lives
  // on under `to`.
  if (copied) syncFolder(to.parent_path());
  return copied;
}

bool somethingExistsAt(const std::filesystem::path& path) {
  // lstat looks at the link itself, so one whose target is missing still counts.
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace tintwell::store
