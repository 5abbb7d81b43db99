#pragma once

#include <qt6keychain/keychain.h>

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace tintwell::platform {

using Deadline = std::chrono::steady_clock::time_point;

// Milliseconds left until `deadline`, at least 1 (Qt reads 0 and below as "no limit" or
// "the default" in some calls).
int millisecondsUntil(Deadline deadline);

// The one thread that talks to the keyring. QtKeychain runs its jobs one after the other on
// an executor that belongs to the thread that starts the first job, so every store in the
// process shares this thread, and nothing else in the process may use QtKeychain.
//
// Tasks run one at a time in the order they were posted. A task may wait for the keyring
// (runKeychainJob), which spins this thread's own event loop; tasks posted meanwhile wait
// for it to end.
class KeychainThread {
 public:
  // Needs a QCoreApplication; the thread is stopped when the application object goes away.
  // Null once it has been stopped.
  static KeychainThread* instance();

  void post(std::function<void()> task);

  KeychainThread(const KeychainThread&) = delete;
  KeychainThread& operator=(const KeychainThread&) = delete;

 private:
  KeychainThread();
  ~KeychainThread();
  static void stop();
  void runQueued();

  struct State;
  State* state_;
};

struct KeychainJobOutcome {
  QKeychain::Error error = QKeychain::NoError;
  QString errorText;
  QString text;  // the password text of a read
};

// Starts `job` and waits for it on the keychain thread, at most until `deadline`. Absent
// when it did not end in time (the job then ends on its own; its answer is dropped).
std::optional<KeychainJobOutcome> runKeychainJob(QKeychain::Job* job, Deadline deadline);

}  // namespace tintwell::platform
