#pragma once

#include <QString>

#include "app/platform/keychain_thread.hpp"

namespace tintwell::platform {

// What the session bus says about the freedesktop Secret Service (the Linux keyring).
enum class SecretServicePresence {
  present,  // it runs, or the bus can start it
  absent,   // no session bus, or nothing on it provides the service
  unknown,  // the bus did not answer in time or failed
};

struct SecretServiceAnswer {
  SecretServicePresence presence = SecretServicePresence::unknown;
  QString error;
};

SecretServiceAnswer querySecretServicePresence(Deadline deadline);

struct SecretServiceItems {
  bool answered = false;
  QString error;
  int unlocked = 0;
  int locked = 0;
};

// The Secret Service's items of one QtKeychain entry, locked ones included. QtKeychain's own
// lookup reports an item in a locked collection as missing and its delete as done, so this is
// how a locked keyring is told apart from an empty one. The attributes are the ones
// QtKeychain's libsecret backend gives its items.
SecretServiceItems findSecretServiceItems(const QString& service, const QString& key,
                                          Deadline deadline);

}  // namespace tintwell::platform
