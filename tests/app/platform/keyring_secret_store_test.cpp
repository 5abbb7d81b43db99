#include "app/platform/keyring_secret_store.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/platform/pairing_file.hpp"
#include "keyring_inspector.hpp"
#include "private_session.hpp"
#include "qt_support.hpp"

// The store against gnome-keyring on a private session bus: a keyring that works, one that is
// locked, one the bus starts on demand and one that never answers.

namespace tintwell::platform {
namespace {

using store::PairingCredentials;
using test::Keyring;
using namespace std::chrono_literals;

const std::string service = "com.zelk.Tintwell";
const PairingCredentials paired{"token-7f3a9c", "pin-2b91e4"};
const PairingCredentials inFile{"token-from-file", "pin-from-file"};

// Generous, so that a busy machine cannot turn a working keyring into a failing one; the
// application's own limit is shorter.
KeyringSecretStore::Options patient() {
  KeyringSecretStore::Options options = KeyringSecretStore::userOptions();
  options.timeout = 60s;
  return options;
}

// Where the file would be, found apart from the code under test.
std::filesystem::path pairingFile() {
  return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Tintwell" / "pairing.json";
}

std::map<std::string, std::string> itemsOf(const PairingCredentials& credentials) {
  std::map<std::string, std::string> items{{"pairingToken", credentials.pairingToken}};
  if (!credentials.certificatePin.empty()) items["certificatePin"] = credentials.certificatePin;
  return items;
}

void expectNoSecretInLog(const test::LogCapture& log, const PairingCredentials& credentials) {
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find(credentials.pairingToken), std::string::npos) << line;
    EXPECT_EQ(line.find(credentials.certificatePin), std::string::npos) << line;
  }
}

TEST(KeyringSecretStore, SavesReadsReplacesAndRemovesBothItemsTogether) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withKeyring(Keyring::unlocked));
  test::TestApplication application;
  KeyringSecretStore store(patient());

  const auto nothing = store.read();
  ASSERT_TRUE(nothing.ok) << nothing.error;
  EXPECT_FALSE(nothing.credentials);

  ASSERT_TRUE(store.write(paired).ok);
  // Two items of the service, each holding its text as it is.
  auto contents = test::keyringContents(service);
  ASSERT_TRUE(contents.answered);
  EXPECT_EQ(contents.secrets, itemsOf(paired));
  EXPECT_EQ(store.read().credentials, paired);

  // A new token with no pin yet must not keep the old pin.
  const PairingCredentials repaired{"token-second", ""};
  ASSERT_TRUE(store.write(repaired).ok);
  EXPECT_EQ(test::keyringContents(service).secrets, itemsOf(repaired));
  EXPECT_EQ(store.read().credentials, repaired);

  ASSERT_TRUE(store.remove().ok);
  contents = test::keyringContents(service);
  EXPECT_TRUE(contents.secrets.empty());
  EXPECT_EQ(contents.lockedItems, 0);
  const auto gone = store.read();
  ASSERT_TRUE(gone.ok) << gone.error;
  EXPECT_FALSE(gone.credentials);
  EXPECT_TRUE(store.remove().ok) << "removing what is not there succeeds";

  EXPECT_FALSE(std::filesystem::exists(pairingFile()));
}

TEST(KeyringSecretStore, TheKeyringCopyWinsOverAnOlderFile) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withKeyring(Keyring::unlocked));
  test::TestApplication application;
  ASSERT_TRUE(KeyringSecretStore(patient()).write(paired).ok);
  // As left by an earlier run that found no keyring.
  ASSERT_TRUE(PairingFile(userConfigDirectory()).write(inFile).ok);
  ASSERT_TRUE(std::filesystem::exists(pairingFile()));

  KeyringSecretStore store(patient());
  EXPECT_EQ(store.read().credentials, paired);
  EXPECT_FALSE(std::filesystem::exists(pairingFile()));
  EXPECT_EQ(test::keyringContents(service).secrets, itemsOf(paired));
}

TEST(KeyringSecretStore, ACopyOnlyInTheFileMovesIntoTheKeyring) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withKeyring(Keyring::unlocked));
  test::TestApplication application;
  ASSERT_TRUE(PairingFile(userConfigDirectory()).write(inFile).ok);

  KeyringSecretStore store(patient());
  EXPECT_EQ(store.read().credentials, inFile);
  EXPECT_EQ(test::keyringContents(service).secrets, itemsOf(inFile));
  EXPECT_FALSE(std::filesystem::exists(pairingFile()));
  EXPECT_EQ(store.read().credentials, inFile);
}

TEST(KeyringSecretStore, SavingOrRemovingAlsoDropsAnOlderFile) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withKeyring(Keyring::unlocked));
  test::TestApplication application;
  KeyringSecretStore store(patient());
  const PairingFile older(userConfigDirectory());

  ASSERT_TRUE(older.write(inFile).ok);
  ASSERT_TRUE(store.write(paired).ok);
  EXPECT_FALSE(std::filesystem::exists(pairingFile()));

  ASSERT_TRUE(older.write(inFile).ok);
  ASSERT_TRUE(store.remove().ok);
  EXPECT_FALSE(std::filesystem::exists(pairingFile()));
  EXPECT_TRUE(test::keyringContents(service).secrets.empty());
}

TEST(KeyringSecretStore, AKeyringTheBusCanStartIsUsedNotTheFile) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withKeyring(Keyring::activatable));
  test::TestApplication application;
  KeyringSecretStore store(patient());

  // A keyring started this way has no login keyring yet, so saving may fail; either way the
  // token must not land in the file.
  store.write(paired);
  EXPECT_EQ(store.read().credentials, paired);
  EXPECT_FALSE(std::filesystem::exists(pairingFile()));
  EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
      QStringLiteral("org.freedesktop.secrets")))
      << "the store should have started the keyring";
}

TEST(LockedKeyring, ReadingIsAFailureNotAnEmptyStore) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withKeyring(Keyring::unlocked));
  test::TestApplication application;
  ASSERT_TRUE(KeyringSecretStore(patient()).write(paired).ok);
  ASSERT_TRUE(test::lockKeyring());
  ASSERT_EQ(test::keyringContents(service).lockedItems, 2);

  KeyringSecretStore store(patient());
  const auto locked = store.read();
  EXPECT_FALSE(locked.ok) << "a locked keyring passed for an empty one";
  EXPECT_FALSE(locked.credentials);

  // Removing cannot reach the items either: a failure, and the token is forgotten for this run
  // only.
  EXPECT_FALSE(store.remove().ok);
  const auto forgotten = store.read();
  EXPECT_TRUE(forgotten.ok);
  EXPECT_FALSE(forgotten.credentials);
  EXPECT_EQ(test::keyringContents(service).lockedItems, 2);
  // The memory belongs to that one store: another (the next run) sees the locked items again.
  EXPECT_FALSE(KeyringSecretStore(patient()).read().ok);
  EXPECT_FALSE(std::filesystem::exists(pairingFile()));
}

TEST(LockedKeyring, ASaveIsKeptInMemoryForTheRunOnly) {
  if (!test::insidePrivateSession()) {
    test::PrivateSession session(test::withKeyring(Keyring::unlocked));
    if (session.runCurrentTest("locked run")) session.runCurrentTest("next run");
    return;
  }
  test::TestApplication application;
  KeyringSecretStore store(patient());

  if (test::sessionPhase() == "locked run") {
    ASSERT_TRUE(test::lockKeyring());
    test::LogCapture log;
    // Locked with nothing in it: honestly empty.
    const auto empty = store.read();
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_FALSE(empty.credentials);

    const auto saved = store.write(paired);
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.error.empty());
    EXPECT_EQ(store.read().credentials, paired);
    EXPECT_FALSE(std::filesystem::exists(pairingFile()));
    EXPECT_FALSE(std::filesystem::exists(pairingFile().parent_path()));
    EXPECT_EQ(log.count("not stored"), 1u);
    expectNoSecretInLog(log, paired);
  } else {
    const auto next = store.read();
    ASSERT_TRUE(next.ok) << next.error;
    EXPECT_FALSE(next.credentials) << "the copy in memory outlived its run";
    EXPECT_FALSE(std::filesystem::exists(pairingFile()));
  }
}

TEST(FrozenKeyring, NoAnswerInTimeIsAFailure) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withKeyring(Keyring::frozen));
  test::TestApplication application;
  KeyringSecretStore::Options options = KeyringSecretStore::userOptions();
  // Short, since every call here waits for it in full.
  options.timeout = 2s;
  KeyringSecretStore store(options);

  EXPECT_FALSE(store.write(paired).ok);
  EXPECT_EQ(store.read().credentials, paired);
  // Calls queued behind the one that hangs fail in their own time too.
  EXPECT_FALSE(store.remove().ok);
  const auto forgotten = store.read();
  EXPECT_TRUE(forgotten.ok);
  EXPECT_FALSE(forgotten.credentials);
  EXPECT_FALSE(std::filesystem::exists(pairingFile()));
}

}  // namespace
}  // namespace tintwell::platform
