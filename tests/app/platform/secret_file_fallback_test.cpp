/*
 * Exercises the credential store where it must rely on a file: where the file lies, its rights,
 * what it may contain and what the log may say about it. Each test runs again inside a private
 * session, so HOME and the XDG folders belong to that test alone, and one test uses two children
 * to show that credentials outlast a process. Two ways lead to the file: the user options in a
 * session without a keyring, and the file-only options with a configuration folder chosen by the
 * test. Below that folder the path is Tintwell/pairing.json, which the tests repeat by hand when
 * they plant a file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/platform/keyring_secret_store.hpp"
#include "keyring_inspector.hpp"
#include "private_session.hpp"
#include "qt_support.hpp"

// The store where no keyring exists, and in its file-only mode: the private file, and what
// happens when the file cannot be written or is not what it should be.

namespace tintwell::platform {
namespace {

using store::PairingCredentials;
using namespace std::chrono_literals;

// Both parts are distinctive texts, so the searches through the log cannot match ordinary words by
// chance.
const PairingCredentials paired{"token-7f3a9c", "pin-2b91e4"};

// Changes only the timeout, on a copy; where the store keeps its data is still decided by
// whichever function made the options.
KeyringSecretStore::Options patient(KeyringSecretStore::Options options) {
  options.timeout = 60s;
  return options;
}

std::filesystem::path fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

// Reads the entry itself, as lstat does not follow a symbolic link. The mask drops the file type
// and keeps the rights with the setuid, setgid and sticky bits: a regular file's 0100600 becomes
// 0600. A failed call gives 07777, which no check here expects, so a missing file fails the
// comparison.
mode_t permissions(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 07777;
  return info.st_mode & 07777;
}

// Missing parent folders are made first, with rights left to the umask, so a test that needs
// particular rights sets them afterwards. The stream is a temporary and closes at the end of its
// statement, so the text is in the file before the store opens it.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Lists one level only, in no defined order, so a comparison with a list is reliable just for a
// single name. A missing folder throws.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  return names;
}

TEST(SecretFileFallback, WithoutASecretServiceAPrivateFileHoldsBothAcrossRuns) {
  if (!test::insidePrivateSession()) {
    // A bus with nothing on it and nothing it can start: no keyring, not even on demand.
    test::PrivateSession session(test::busOnly());
    // The next run expects the credentials the first one wrote last, so it starts only when that
    // run passed.
    if (session.runCurrentTest("first run")) session.runCurrentTest("next run");
    return;
  }
  test::TestApplication application;
  const auto folder = fromEnvironment("XDG_CONFIG_HOME") / "Tintwell";
  const auto file = folder / "pairing.json";
  test::LogCapture log;
  KeyringSecretStore store(patient(KeyringSecretStore::userOptions()));

  if (test::sessionPhase() == "first run") {
    // Having nothing stored is a success without credentials, not an error; callers must look at
    // both fields.
    const auto nothing = store.read();
    ASSERT_TRUE(nothing.ok) << nothing.error;
    EXPECT_FALSE(nothing.credentials);

    ASSERT_TRUE(store.write(paired).ok);
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(file), 0600u);
    EXPECT_EQ(store.read().credentials, paired);
    // The empty pin shows that a write replaces the pair as a whole: the earlier pin must not
    // survive beside the new token.
    const PairingCredentials repaired{"token-second", ""};
    ASSERT_TRUE(store.write(repaired).ok);
    EXPECT_EQ(store.read().credentials, repaired);
    // Replaced by a rename: no temporary file is left beside it.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"pairing.json"});
    // The store has been called five times by now, with three reads and two writes, and the
    // capture began before the store was made.
    EXPECT_EQ(log.count("No keyring"), 1u) << "said once per run, not per call";
    for (const auto& line : log.lines()) {
      EXPECT_EQ(line.find(paired.pairingToken), std::string::npos) << line;
      EXPECT_EQ(line.find(repaired.pairingToken), std::string::npos) << line;
    }
  } else {
    EXPECT_EQ(store.read().credentials, (PairingCredentials{"token-second", ""}));
    ASSERT_TRUE(store.remove().ok);
    EXPECT_FALSE(std::filesystem::exists(file));
    const auto gone = store.read();
    ASSERT_TRUE(gone.ok) << gone.error;
    EXPECT_FALSE(gone.credentials);
    // Removing what is already gone counts as success, so a caller need not check first.
    EXPECT_TRUE(store.remove().ok);
  }
}

TEST(SecretFileFallback, WithoutASessionBusTheFileLiesBelowHome) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withoutBus(/*xdgConfigHome=*/false));
  test::TestApplication application;
  KeyringSecretStore store(patient(KeyringSecretStore::userOptions()));

  ASSERT_TRUE(store.write(paired).ok);
  EXPECT_TRUE(
      std::filesystem::exists(fromEnvironment("HOME") / ".config" / "Tintwell" / "pairing.json"));
  EXPECT_EQ(store.read().credentials, paired);
}

TEST(SecretFileFallback, FileOnlyModeNeverTouchesAWorkingKeyring) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withKeyring(test::Keyring::unlocked));
  test::TestApplication application;
  const auto dataDirectory = fromEnvironment("HOME") / "data-dir";
  KeyringSecretStore store(patient(KeyringSecretStore::fileOnlyOptions(dataDirectory / ".config")));

  ASSERT_TRUE(store.write(paired).ok);
  EXPECT_TRUE(std::filesystem::exists(dataDirectory / ".config" / "Tintwell" / "pairing.json"));
  EXPECT_EQ(store.read().credentials, paired);
  // Asks the keyring directly instead of through the store. The `answered` check comes first
  // because an empty list proves something only if the keyring replied.
  const auto keyring = test::keyringContents("com.zelk.Tintwell");
  ASSERT_TRUE(keyring.answered);
  EXPECT_TRUE(keyring.secrets.empty());
  EXPECT_EQ(keyring.lockedItems, 0);
  EXPECT_FALSE(std::filesystem::exists(fromEnvironment("XDG_CONFIG_HOME") / "Tintwell"));

  ASSERT_TRUE(store.remove().ok);
  EXPECT_FALSE(std::filesystem::exists(dataDirectory / ".config" / "Tintwell" / "pairing.json"));
}

TEST(SecretFileFallback, AFileAndFolderMadeWithWiderRightsAreNarrowed) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withoutBus());
  test::TestApplication application;
  const auto config = fromEnvironment("HOME") / "restored";
  const auto folder = config / "Tintwell";
  // As a restored or copied home folder may bring them.
  writeText(folder / "pairing.json", R"({"pairingToken":"token-old","certificatePin":"pin-old"})");
  // Set after the file is written, so that the umask does not decide the rights the test starts
  // from.
  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  std::filesystem::permissions(folder / "pairing.json", std::filesystem::perms(0644));
  KeyringSecretStore store(patient(KeyringSecretStore::fileOnlyOptions(config)));

  EXPECT_EQ(store.read().credentials, (PairingCredentials{"token-old", "pin-old"}));
  // Checked before the write: reading alone must narrow the file. The folder is checked only after
  // the write.
  EXPECT_EQ(permissions(folder / "pairing.json"), 0600u);
  ASSERT_TRUE(store.write(paired).ok);
  EXPECT_EQ(permissions(folder), 0700u);
  EXPECT_EQ(permissions(folder / "pairing.json"), 0600u);
}

TEST(SecretFileFallback, WhatIsNotAPairingFileIsAFailureNotAnEmptyStore) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withoutBus());
  test::TestApplication application;
  const auto home = fromEnvironment("HOME");
  // A valid pairing, so when the link to it is refused the reason can only be the link and not the
  // content.
  const std::string valid = R"({"pairingToken":"token-elsewhere","certificatePin":""})";
  writeText(home / "elsewhere.json", valid);

  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path& file)> make;
  };
  const std::vector<Case> cases = {
      {"cut short", [](const auto& file) { writeText(file, R"({"pairingToken":"tok)"); }},
      {"not an object", [](const auto& file) { writeText(file, R"(["token"])"); }},
      {"token not a text", [](const auto& file) { writeText(file, R"({"pairingToken":5})"); }},
      {"pin not a text",
       [](const auto& file) { writeText(file, R"({"pairingToken":"t","certificatePin":1})"); }},
      {"no token", [](const auto& file) { writeText(file, R"({"certificatePin":"pin"})"); }},
      {"not UTF-8", [](const auto& file) { writeText(file, "{\"pairingToken\":\"\xff\xfe\"}"); }},
      // A link could lead the store to read, and later replace, a file of someone else's.
      {"a symbolic link",
       [&](const auto& file) {
         // Unlike writeText, create_symlink makes no parent folders.
         std::filesystem::create_directories(file.parent_path());
         std::filesystem::create_symlink(home / "elsewhere.json", file);
       }},
      {"a folder", [](const auto& file) { std::filesystem::create_directories(file); }},
  };
  for (const auto& c : cases) {
    // The index comes from the element's address, so `c` must stay a reference; a copy would lie
    // outside the vector. The eight cases get case-0 to case-7, and none sees another's file.
    const auto config = home / ("case-" + std::to_string(&c - cases.data()));
    c.make(config / "Tintwell" / "pairing.json");
    KeyringSecretStore store(patient(KeyringSecretStore::fileOnlyOptions(config)));
    const auto read = store.read();
    // With `ok` false the caller can tell an unreadable pairing from an absent one, which reads as
    // `ok` without credentials.
    EXPECT_FALSE(read.ok) << c.name;
    EXPECT_FALSE(read.credentials) << c.name;
  }

  // A file without a pin is a pairing from before the first login.
  const auto config = home / "no-pin";
  writeText(config / "Tintwell" / "pairing.json", R"({"pairingToken":"token-only"})");
  const auto read = KeyringSecretStore(patient(KeyringSecretStore::fileOnlyOptions(config))).read();
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.credentials, (PairingCredentials{"token-only", ""}));
}

TEST(SecretFileFallback, AFileThatCannotBeWrittenKeepsTheTokenForTheRun) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withoutBus());
  test::TestApplication application;
  // A plain file where a folder should be: no folder can be made below it, whoever runs this.
  const auto blocker = fromEnvironment("HOME") / "blocker";
  writeText(blocker, "not a folder");
  test::LogCapture log;
  KeyringSecretStore store(patient(KeyringSecretStore::fileOnlyOptions(blocker / "config")));

  // The failure is reported, yet the same store object goes on answering with the new credentials.
  // They last no longer than the process, as nothing reached the disk.
  const auto saved = store.write(paired);
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(store.read().credentials, paired);
  EXPECT_EQ(log.count("not stored"), 1u);
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find(paired.pairingToken), std::string::npos) << line;
    EXPECT_EQ(line.find(paired.certificatePin), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace tintwell::platform
