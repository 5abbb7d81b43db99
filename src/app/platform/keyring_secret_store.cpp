/*
 * Stores the pairing token and certificate pin as two keyring items, or in a file where there is
 * no keyring. A public call takes the mutex and hands a task to the keychain thread through run,
 * then blocks on a future until one deadline that the whole operation shares. On that thread Core
 * picks keyring or file and moves a leftover file copy into the keyring. A failed write or remove
 * is remembered in unsaved_, which later reads answer from until a write or remove succeeds.
 */
#include "app/platform/keyring_secret_store.hpp"

#include <qt6keychain/keychain.h>

#include <QString>
#include <QtGlobal>
#include <future>
#include <string>
#include <type_traits>
#include <utility>

#include "app/platform/keychain_thread.hpp"
#include "app/platform/pairing_file.hpp"
#include "app/platform/secret_service.hpp"
#include "base/system_log.hpp"

namespace tintwell::platform {
namespace {

using store::PairingCredentials;
using ReadResult = store::SecretStore::ReadResult;
using WriteResult = store::SecretStore::WriteResult;
using Clock = std::chrono::steady_clock;

const QString serviceName = QStringLiteral("com.zelk.Tintwell");
const QString tokenAccount = QStringLiteral("pairingToken");
const QString pinAccount = QStringLiteral("certificatePin");
constexpr std::string_view logCategory = "secrets";
const std::string timedOut = "The keyring did not answer in time.";
const std::string locked = "The keyring is locked.";

// Lets the templated run and both kinds of operation share one failure path. The branch is needed
// because ReadResult has a credentials member between the flag and the error text.
template <typename Result>
Result failed(std::string error) {
  if constexpr (std::is_same_v<Result, ReadResult>) {
    return ReadResult{false, std::nullopt, std::move(error)};
  } else {
    return WriteResult{false, std::move(error)};
  }
}

std::string refused(const KeychainJobOutcome& outcome) {
  return "The keyring refused: " + outcome.errorText.toStdString();
}

// An empty optional means the deadline passed; an error from the keyring comes back inside the
// outcome. The job is not freed here, because it deletes itself when it ends.
std::optional<KeychainJobOutcome> readItem(const QString& account, Deadline deadline) {
  auto* job = new QKeychain::ReadPasswordJob(serviceName);
  job->setKey(account);
  return runKeychainJob(job, deadline);
}

std::optional<KeychainJobOutcome> writeItem(const QString& account, const std::string& text,
                                            Deadline deadline) {
  auto* job = new QKeychain::WritePasswordJob(serviceName);
  job->setKey(account);
  job->setTextData(QString::fromStdString(text));
  return runKeychainJob(job, deadline);
}

std::optional<KeychainJobOutcome> deleteItem(const QString& account, Deadline deadline) {
  auto* job = new QKeychain::DeletePasswordJob(serviceName);
  job->setKey(account);
  return runKeychainJob(job, deadline);
}

// For a delete, a missing item is already the wanted state, and for a pin it means none was
// adopted. The token read does not use this, since a missing token needs a closer look.
bool doneOrMissing(const KeychainJobOutcome& outcome) {
  return outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound;
}

}  // namespace

// Everything below runs on the keychain thread. A call that timed out may still be running
// when its store is gone, hence the shared ownership.
struct KeyringSecretStore::Core {
  Mode mode;
  PairingFile file;
  // Decided once, at the first call that reaches the bus.
  std::optional<bool> keyringExists;

  // Absent when the answer is known (in `exists`); else why it is not.
  std::optional<std::string> whetherKeyringExists(Deadline deadline, bool& exists) {
    // Only a definite answer is kept. After an unknown one the member stays empty, so the next
    // call asks the bus again, while a keyring that appears after a "no" goes unnoticed by this
    // store.
    if (!keyringExists) {
#if defined(Q_OS_MACOS)
      keyringExists = true;
#else
      const SecretServiceAnswer answer = querySecretServicePresence(deadline);
      if (answer.presence == SecretServicePresence::unknown) {
        return "The session bus did not say whether there is a keyring: " +
               answer.error.toStdString();
      }
      keyringExists = answer.presence == SecretServicePresence::present;
      if (!*keyringExists) {
        writeLog(LogLevel::info, logCategory,
                 "No keyring on this desktop; the pairing token is kept in ", file.path().string());
      }
#endif
    }
    exists = *keyringExists;
    return std::nullopt;
  }

  ReadResult keyringRead(Deadline deadline) {
    const auto token = readItem(tokenAccount, deadline);
    if (!token) return failed<ReadResult>(timedOut);
    // Not found can also mean that the item sits in a locked collection. Taking that for "nothing
    // stored" would send read on to the file, so the Secret Service is searched before the answer
    // is believed.
    if (token->error == QKeychain::EntryNotFound) {
#if !defined(Q_OS_MACOS)
      const SecretServiceItems items = findSecretServiceItems(serviceName, tokenAccount, deadline);
      if (!items.answered) {
        return failed<ReadResult>("The keyring could not be searched: " +
                                  items.error.toStdString());
      }
      if (items.locked > 0) return failed<ReadResult>(locked);
#endif
      // Success without credentials: the keyring was reachable and holds no token. The pin is not
      // looked at, since it means nothing without one.
      return {true, std::nullopt, {}};
    }
    if (token->error != QKeychain::NoError) return failed<ReadResult>(refused(*token));

    const auto pin = readItem(pinAccount, deadline);
    if (!pin) return failed<ReadResult>(timedOut);
    if (!doneOrMissing(*pin)) return failed<ReadResult>(refused(*pin));
    PairingCredentials credentials{token->text.toStdString(), {}};
    if (pin->error == QKeychain::NoError) credentials.certificatePin = pin->text.toStdString();
    return {true, std::move(credentials), {}};
  }

  WriteResult keyringWrite(const PairingCredentials& credentials, Deadline deadline) {
    const auto token = writeItem(tokenAccount, credentials.pairingToken, deadline);
    if (!token) return failed<WriteResult>(timedOut);
    if (token->error != QKeychain::NoError) return failed<WriteResult>(refused(*token));
    // No pin yet (it is adopted at the first login): no item, so that an older pin goes.
    const auto pin = credentials.certificatePin.empty()
                         ? deleteItem(pinAccount, deadline)
                         : writeItem(pinAccount, credentials.certificatePin, deadline);
    if (!pin) return failed<WriteResult>(timedOut);
    if (!doneOrMissing(*pin)) return failed<WriteResult>(refused(*pin));
    return {true, {}};
  }

  // Removing twice succeeds, because missing items count as removed. The first failure ends the
  // loop, so the pin may remain when the token could not be deleted.
  WriteResult keyringRemove(Deadline deadline) {
    for (const QString& account : {tokenAccount, pinAccount}) {
      const auto removed = deleteItem(account, deadline);
      if (!removed) return failed<WriteResult>(timedOut);
      if (!doneOrMissing(*removed)) return failed<WriteResult>(refused(*removed));
    }
#if !defined(Q_OS_MACOS)
    // A locked keyring reports a delete as done and keeps the item.
    for (const QString& account : {tokenAccount, pinAccount}) {
      const SecretServiceItems items = findSecretServiceItems(serviceName, account, deadline);
      if (!items.answered) {
        return failed<WriteResult>("The keyring could not be searched: " +
                                   items.error.toStdString());
      }
      if (items.locked > 0) return failed<WriteResult>(locked);
      if (items.unlocked > 0) return failed<WriteResult>("The keyring kept the pairing token.");
    }
#endif
    return {true, {}};
  }

  void dropFileCopy() {
    // A failure is only logged: the keyring already holds the credentials and read asks it first,
    // so the leftover file does not win over it.
    if (const WriteResult removed = file.remove(); !removed.ok) {
      writeLog(LogLevel::error, logCategory, "The older pairing file stays: ", removed.error);
    }
  }

  ReadResult read(Deadline deadline) {
    // Checked before anything else, so that this mode sends no query to the bus.
    if (mode == Mode::fileOnly) return file.read();
    bool exists = false;
    if (auto problem = whetherKeyringExists(deadline, exists)) return failed<ReadResult>(*problem);
    if (!exists) return file.read();

    ReadResult fromKeyring = keyringRead(deadline);
    // A failing keyring ends the read here. Falling through could return an outdated file copy as
    // if it were current.
    if (!fromKeyring.ok) return fromKeyring;
    if (fromKeyring.credentials) {
      dropFileCopy();
      return fromKeyring;
    }
    // A copy left by a run that had no keyring moves in; the file goes once the keyring is
    // seen to hold the same.
    ReadResult fromFile = file.read();
    if (!fromFile.ok || !fromFile.credentials) return fromFile;
    // The move is best effort, and the caller gets the file's credentials either way. If the write
    // or the comparison fails, the file stays and the next read that finds the keyring empty tries
    // again.
    if (keyringWrite(*fromFile.credentials, deadline).ok) {
      const ReadResult back = keyringRead(deadline);
      if (back.ok && back.credentials == fromFile.credentials) dropFileCopy();
    }
    return fromFile;
  }

  WriteResult write(const PairingCredentials& credentials, Deadline deadline) {
    if (mode == Mode::fileOnly) return file.write(credentials);
    bool exists = false;
    if (auto problem = whetherKeyringExists(deadline, exists)) return failed<WriteResult>(*problem);
    if (!exists) return file.write(credentials);

    WriteResult written = keyringWrite(credentials, deadline);
    if (written.ok) dropFileCopy();
    return written;
  }

  WriteResult remove(Deadline deadline) {
    if (mode == Mode::fileOnly) return file.remove();
    bool exists = false;
    if (auto problem = whetherKeyringExists(deadline, exists)) return failed<WriteResult>(*problem);
    if (!exists) return file.remove();

    const WriteResult fromKeyring = keyringRemove(deadline);
    // The file is removed even when the keyring failed. A copy left behind would be moved back
    // into an emptied keyring by the next read, undoing the removal. The keyring's error is
    // reported first.
    const WriteResult fromFile = file.remove();
    return fromKeyring.ok ? fromFile : fromKeyring;
  }
};

KeyringSecretStore::KeyringSecretStore(Options options)
    : core_(std::make_shared<Core>(
          Core{options.mode, PairingFile(options.configDirectory), std::nullopt})),
      timeout_(options.timeout) {}

KeyringSecretStore::~KeyringSecretStore() = default;

KeyringSecretStore::Options KeyringSecretStore::userOptions() {
  // The time-out is left at its default of 5000 ms.
  return Options{userConfigDirectory(), Mode::keyringWhereAvailable};
}

KeyringSecretStore::Options KeyringSecretStore::fileOnlyOptions(
    std::filesystem::path configDirectory) {
  return Options{std::move(configDirectory), Mode::fileOnly};
}

template <typename Result, typename Operation>
Result KeyringSecretStore::run(Operation operation) {
  // The deadline is fixed before queueing, so time spent waiting counts. With 5000 ms, a task that
  // starts after 2000 ms has 3000 ms left for all its keyring jobs together.
  const Deadline deadline = Clock::now() + timeout_;
  KeychainThread* thread = KeychainThread::instance();
  if (thread == nullptr)
    return failed<Result>("The keyring is not reachable without a running application.");

  // Shared between caller and task, so a task that finishes after the caller gave up still has a
  // valid promise to set.
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> future = promise->get_future();
  thread->post([core = core_, promise, operation = std::move(operation), deadline] {
    // Queued behind a call that hung: too late to start.
    if (Clock::now() >= deadline) {
      promise->set_value(failed<Result>(timedOut));
      return;
    }
    promise->set_value(operation(*core, deadline));
  });
  // Giving up does not cancel the task. A write reported as timed out may still reach the keyring
  // later.
  if (future.wait_until(deadline) != std::future_status::ready) return failed<Result>(timedOut);
  try {
    return future.get();
  } catch (const std::future_error&) {
    return failed<Result>("The keyring thread has stopped.");
  }
}

store::SecretStore::ReadResult KeyringSecretStore::read() {
  std::lock_guard lock(mutex_);
  // The outer optional says whether an override exists, the inner one what it holds. After a
  // failed remove this returns success with no credentials, without asking the keyring.
  if (unsaved_) return {true, *unsaved_, {}};
  return run<ReadResult>([](Core& core, Deadline deadline) { return core.read(deadline); });
}

store::SecretStore::WriteResult KeyringSecretStore::write(const PairingCredentials& credentials) {
  std::lock_guard lock(mutex_);
  // The credentials are captured by value because the task can outlive this call and the caller's
  // reference.
  WriteResult result = run<WriteResult>(
      [credentials](Core& core, Deadline deadline) { return core.write(credentials, deadline); });
  if (result.ok) {
    unsaved_.reset();
  } else {
    unsaved_.emplace(credentials);
    writeLog(LogLevel::error, logCategory,
             "The pairing token was not stored and is kept for this run only: ", result.error);
  }
  return result;
}

store::SecretStore::WriteResult KeyringSecretStore::remove() {
  std::lock_guard lock(mutex_);
  WriteResult result =
      run<WriteResult>([](Core& core, Deadline deadline) { return core.remove(deadline); });
  if (result.ok) {
    unsaved_.reset();
  } else {
    // Engages the outer optional with an empty inner one, meaning "removed". Assigning
    // std::nullopt would clear the outer one instead, and the next read would find the old token
    // again.
    unsaved_.emplace(std::nullopt);
    writeLog(
        LogLevel::error, logCategory,
        "The pairing token was not removed and is forgotten for this run only: ", result.error);
  }
  return result;
}

}  // namespace tintwell::platform
