/*
 * Keeps the pairing credentials as a small JSON object in a private per-user folder and works out
 * where that folder belongs. Reading opens the file once, then checks it, narrows its rights and
 * reads it through that one descriptor, so that all steps concern the same file. Writing claims
 * the folder first and then hands the whole text to an atomic replacement. Failed system calls
 * come back as results with a readable text.
 */
#include "app/platform/pairing_file.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/json_value.hpp"
#include "store/private_files.hpp"
#include "store/private_folder.hpp"

namespace tintwell::platform {
namespace {

using store::PairingCredentials;
using ReadResult = store::SecretStore::ReadResult;
using WriteResult = store::SecretStore::WriteResult;

constexpr off_t maxFileSize = 64 * 1024;
constexpr const char* tokenKey = "pairingToken";
constexpr const char* pinKey = "certificatePin";

// The error number is a parameter so that errno is taken at the call, before the string work in
// here can change it.
std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
  std::string text(what);
  text += ' ';
  text += path.string();
  text += ": ";
  text += std::strerror(error);
  return text;
}

// Closes the descriptor on each return path of the read. Copying is off because two owners would
// close the same number twice; a negative number means that there is nothing to close.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Makes `folder` (and any missing parent) a folder of our own, closed to everyone else.
std::optional<std::string> ensurePrivateFolder(const std::filesystem::path& folder) {
  store::FolderClaim claim = store::claimPrivateFolder(folder);
  if (claim.own()) return std::nullopt;
  return std::move(claim.problem);
}

}  // namespace

std::filesystem::path userConfigDirectory() {
  // A relative or empty value is passed over: XDG_CONFIG_HOME=config with HOME=/home/ann gives
  // /home/ann/.config.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return config;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".config";
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, so found is tested as well. The strings
  // of entry lie in buffer, which must live until the path is built.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return std::filesystem::path(found->pw_dir) / ".config";
  }
  return {};
}

PairingFile::PairingFile(std::filesystem::path configDirectory)
    : configDirectory_(std::move(configDirectory)),
      folder_(configDirectory_ / "Tintwell"),
      path_(folder_ / "pairing.json") {}

ReadResult PairingFile::read() const {
  // O_NOFOLLOW makes a symbolic link at the end of the path an open failure. O_NONBLOCK keeps a
  // FIFO there from blocking the open until a writer comes; the S_ISREG test below then refuses
  // it.
  FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    // ENOTDIR means that a parent in the path is not a folder, so no file can be there either: a
    // success without credentials.
    if (errno == ENOENT || errno == ENOTDIR) return {true, std::nullopt, {}};
    return {false, std::nullopt, failure("Could not open", path_, errno)};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return {false, std::nullopt, failure("Could not inspect", path_, errno)};
  // 65536 bytes still pass and 65537 do not. The limit also bounds the buffer that is sized from
  // st_size.
  if (!S_ISREG(info.st_mode) || info.st_size > maxFileSize) {
    return {false, std::nullopt, "Not a pairing file: " + path_.string()};
  }
  // A copy made with wider rights (a restored home folder, say) is narrowed at once.
  if ((info.st_mode & 077) != 0) (void)::fchmod(fd.get(), 0600);

  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  // One read may give fewer bytes than asked for, so the loop goes on from done. An end before
  // st_size means that the file shrank meanwhile, and the text is cut to what came.
  while (done < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {false, std::nullopt, failure("Could not read", path_, errno)};
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);

  const std::string damaged = "The pairing file is damaged: " + path_.string();
  JSONValue document;
  try {
    document = JSONValue::parse(text);
  } catch (const JSONParseError&) {
    return {false, std::nullopt, damaged};
  }
  // The token must be there as a string. The pin may be missing and then reads as empty, but a pin
  // that is not a string counts as damage.
  const JSONValue* token = document.member(tokenKey);
  const JSONValue* pin = document.member(pinKey);
  if (token == nullptr || token->stringValue() == nullptr ||
      (pin != nullptr && pin->stringValue() == nullptr)) {
    return {false, std::nullopt, damaged};
  }
  return {true,
          PairingCredentials{*token->stringValue(), pin != nullptr ? *pin->stringValue() : ""},
          {}};
}

WriteResult PairingFile::write(const PairingCredentials& credentials) const {
  if (auto problem = ensurePrivateFolder(folder_)) return {false, *problem};

  const std::string text =
      JSONValue::object({{tokenKey, JSONValue::string(credentials.pairingToken)},
                         {pinKey, JSONValue::string(credentials.certificatePin)}})
          .jsonText();

  try {
    store::writePrivateFileAtomically(path_, text);
  } catch (const std::system_error& error) {
    return {false, failure("Could not write", path_, error.code().value())};
  }
  return {true, {}};
}

WriteResult PairingFile::remove() const {
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    return {false, failure("Could not remove", path_, errno)};
  }
  return {true, {}};
}

}  // namespace tintwell::platform
