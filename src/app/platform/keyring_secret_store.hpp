#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "store/secret_store.hpp"

namespace tintwell::platform {

// The pairing credentials in the platform keyring (through QtKeychain): service
// "com.zelk.Tintwell", one item "pairingToken" whose text is the token and one item
// "certificatePin" (absent while there is no pin), saved, read and removed together.
//
// Only where no keyring exists at all (no session bus, or no Secret Service on it and none
// it can start) the credentials live in a private file instead (PairingFile). A keyring that
// is locked, refuses or does not answer in time is a failure, never a reason to use the file:
// what was being saved is then kept in memory for the rest of the run. When the file and the
// keyring both hold a copy, the keyring's wins, and a copy found only in the file moves into
// the keyring.
//
// Calls block the caller for at most the time-out while the work runs on the keychain thread,
// so the caller's thread never spins a nested event loop. Needs a QCoreApplication.
class KeyringSecretStore final : public store::SecretStore {
 public:
  enum class Mode {
    keyringWhereAvailable,
    // The file only, and the keyring never touched: for a run kept inside one folder.
    fileOnly,
  };

  struct Options {
    // The folder holding Tintwell/pairing.json (normally userConfigDirectory()).
    std::filesystem::path configDirectory;
    Mode mode = Mode::keyringWhereAvailable;
    std::chrono::milliseconds timeout{5000};
  };

  explicit KeyringSecretStore(Options options);
  ~KeyringSecretStore() override;

  // The user's keyring, with the file below userConfigDirectory() where none exists.
  static Options userOptions();
  static Options fileOnlyOptions(std::filesystem::path configDirectory);

  ReadResult read() override;
  WriteResult write(const store::PairingCredentials& credentials) override;
  WriteResult remove() override;

 private:
  struct Core;
  template <typename Result, typename Operation>
  Result run(Operation operation);

  std::shared_ptr<Core> core_;
  std::chrono::milliseconds timeout_;

  std::mutex mutex_;
  // Set when saving or removing failed: what this run goes on with (absent: removed).
  std::optional<std::optional<store::PairingCredentials>> unsaved_;
};

}  // namespace tintwell::platform
