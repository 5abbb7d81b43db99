/*
 * Keeps at most one set of credentials behind a mutex; reading before a write or after a removal
 * still succeeds, with an empty optional.
 */
#include "store/memory_secret_store.hpp"

namespace tintwell::store {

SecretStore::ReadResult MemorySecretStore::read() {
  std::lock_guard guard(lock_);
  return {true, credentials_, {}};
}

SecretStore::WriteResult MemorySecretStore::write(const PairingCredentials& credentials) {
  std::lock_guard guard(lock_);
  credentials_ = credentials;
  return {true, {}};
}

SecretStore::WriteResult MemorySecretStore::remove() {
  std::lock_guard guard(lock_);
  credentials_.reset();
  return {true, {}};
}

}  // namespace tintwell::store
