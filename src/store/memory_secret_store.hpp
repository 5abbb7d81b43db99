#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "store/secret_store.hpp"

namespace tintwell::store {

// Credentials held in memory for the life of the object: for a run without any platform store,
// and for tests.
class MemorySecretStore : public SecretStore {
 public:
  MemorySecretStore() = default;
  explicit MemorySecretStore(PairingCredentials credentials)
      : credentials_(std::move(credentials)) {}

  ReadResult read() override;
  WriteResult write(const PairingCredentials& credentials) override;
  WriteResult remove() override;

 private:
  std::mutex lock_;
  std::optional<PairingCredentials> credentials_;
};

}  // namespace tintwell::store
