#pragma once

#include <optional>
#include <string>

namespace tintwell::store {

// What pairing leaves behind: the token the printer issued and the key hash of the
// certificate it showed. They are saved, read and dropped together.
struct PairingCredentials {
  std::string pairingToken;
  std::string certificatePin;

  bool operator==(const PairingCredentials&) const = default;
};

// The platform's store for secrets (a keyring). Calls are synchronous and may take a while;
// every one reports whether it worked, so a refusing or locked store never passes for an
// empty one.
class SecretStore {
 public:
  struct ReadResult {
    bool ok = false;
    // Absent when nothing is stored.
    std::optional<PairingCredentials> credentials;
    std::string error;
  };
  struct WriteResult {
    bool ok = false;
    std::string error;
  };

  virtual ~SecretStore() = default;

  virtual ReadResult read() = 0;
  // Creates or replaces both items.
  virtual WriteResult write(const PairingCredentials& credentials) = 0;
  // Removing what is not there succeeds.
  virtual WriteResult remove() = 0;
};

}  // namespace tintwell::store
