#pragma once

#include <filesystem>

#include "store/secret_store.hpp"

namespace tintwell::platform {

// The per-user configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config.
std::filesystem::path userConfigDirectory();

// The file that holds the pairing credentials where no keyring exists:
// <configDirectory>/Tintwell/pairing.json, 0600 in a 0700 folder, replaced as a whole by a
// rename so that it is never seen half written. Nothing here logs the credentials.
class PairingFile {
 public:
  explicit PairingFile(std::filesystem::path configDirectory);

  const std::filesystem::path& path() const { return path_; }

  // A damaged file, or something other than a plain file in its place, is a failure, never
  // "nothing stored".
  store::SecretStore::ReadResult read() const;
  store::SecretStore::WriteResult write(const store::PairingCredentials& credentials) const;
  // Removing a file that is not there succeeds.
  store::SecretStore::WriteResult remove() const;

 private:
  std::filesystem::path configDirectory_;
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace tintwell::platform
