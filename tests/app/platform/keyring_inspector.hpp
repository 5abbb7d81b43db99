#pragma once

#include <map>
#include <string>

namespace tintwell::test {

// Reads and changes the session's Secret Service over D-Bus directly, apart from the code under
// test and from QtKeychain.
struct KeyringContents {
  bool answered = false;
  // Unlocked items of the service: account name -> secret text.
  std::map<std::string, std::string> secrets;
  int lockedItems = 0;
};

KeyringContents keyringContents(const std::string& service);

// Locks the default collection, as the desktop does after a while or at a screen lock; the
// session has no prompt, so nothing can unlock it again.
bool lockKeyring();

}  // namespace tintwell::test
