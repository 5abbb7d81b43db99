// The pairing token lives in the secret store. Copies that earlier builds left in the settings
// table or the user defaults move there, and are deleted only once the secret store gave the
// token back unchanged; the settings row leaves no trace in the file or its journal.
#include <gtest/gtest.h>

#include <string>

#include "base/system_log.hpp"
#include "store/settings_keys.hpp"
#include "store/settings_store.hpp"
#include "store/store_test_support.hpp"

namespace tintwell::store {
namespace {

using test_support::MemoryUserDefaults;
using test_support::ScriptedSecretStore;
using test_support::TemporaryFolder;

// Long and distinctive, so finding it in raw file bytes or in the log cannot be chance.
constexpr const char* token = "c0ffee11d00d4bad8badf00d5eed1e55";

// Stores made one after another share the folder, defaults and secrets, and so act as successive
// runs of one installation. Each must be gone before the next is made, because a live store holds
// the folder's lock.
class PairingTokenTest : public ::testing::Test {
 protected:
  PairingTokenTest() {
    // Gathers the text of each log line so tests can check that the token never reaches it. The
    // sink holds a pointer to this fixture, so the destructor has to take it out again before the
    // fixture goes.
    setLogSink([this](LogLevel, std::string_view, std::string_view line) { log += line; });
  }
  ~PairingTokenTest() override { setLogSink({}); }

  std::unique_ptr<SettingsStore> makeStore() {
    return std::make_unique<SettingsStore>(defaults, secrets,
                                           StorageLocations::below(folder.path()));
  }
  // An earlier build's run that kept the token in the settings table, and ended.
  void leaveTokenInSettingsRow(const std::string& text = token) {
    auto earlier = makeStore();
    // Writes the row straight into the table, past savePairingToken, so the secret store knows
    // nothing of it. The host saved next is an unrelated setting that the later move must leave
    // alone.
    earlier->database().setSetting(settingsKey::pairingToken, text);
    earlier->saveHost("10.0.0.5");
  }
  std::string databaseFile() const {
    return (folder / ".local/share/Tintwell/tintwell.sqlite").string();
  }
  // SQLite can hold a committed row in the write-ahead log before it reaches the main file, so
  // both are searched, as raw bytes. That also finds text left behind in the file by a deleted
  // row.
  bool fileHoldsToken() const {
    return test_support::fileBytes(databaseFile()).find(token) != std::string::npos ||
           test_support::fileBytes(databaseFile() + "-wal").find(token) != std::string::npos;
  }
  // Asks the table directly, since loadPairingToken would give the same token from the secret
  // store and hide whether the row is still there.
  std::optional<std::string> settingsRow(SettingsStore& store) {
    return store.database().stringSetting(settingsKey::pairingToken);
  }

  TemporaryFolder folder;
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
  std::string log;
};

TEST_F(PairingTokenTest, ATokenInTheSettingsTableMovesAndLeavesNoTraceInTheFile) {
  leaveTokenInSettingsRow();
  // Proves that the search can find the token, without which the check after the move would mean
  // nothing.
  ASSERT_TRUE(fileHoldsToken());
  auto store = makeStore();
  EXPECT_EQ(store->loadPairingToken(), token);
  // The old row carried no certificate pin, so the moved credentials have an empty one.
  EXPECT_EQ(secrets.held(), (PairingCredentials{token, ""}));
  EXPECT_EQ(settingsRow(*store), std::nullopt);
  EXPECT_FALSE(fileHoldsToken());
  EXPECT_EQ(store->loadPairingToken(), token);
  EXPECT_EQ(store->loadHost(), "10.0.0.5");
  // Frees the folder for the next store, which then finds the token with the row already gone.
  store.reset();
  EXPECT_EQ(makeStore()->loadPairingToken(), token);
  EXPECT_EQ(log.find(token), std::string::npos);
}

TEST_F(PairingTokenTest, ARowWrittenInThisRunIsAlsoWipedFromTheJournal) {
  auto store = makeStore();
  store->database().setSetting(settingsKey::pairingToken, token);
  ASSERT_TRUE(fileHoldsToken());
  EXPECT_EQ(store->loadPairingToken(), token);
  // The store is still open, so the wipe cannot be owed to SQLite clearing its journal when the
  // last connection closes.
  EXPECT_FALSE(fileHoldsToken());
}

TEST_F(PairingTokenTest, ATokenInTheUserDefaultsMovesAndIsRemoved) {
  defaults.setValue(defaultsKey::pairingToken, std::string(token));
  auto store = makeStore();
  EXPECT_EQ(store->loadPairingToken(), token);
  EXPECT_EQ(secrets.held(), (PairingCredentials{token, ""}));
  EXPECT_EQ(defaults.value(defaultsKey::pairingToken), std::nullopt);
}

TEST_F(PairingTokenTest, TheSettingsRowComesBeforeTheUserDefaultAndBothCopiesGo) {
  leaveTokenInSettingsRow();
  // A different text from the row's, so the loaded value tells which copy won. The losing copy
  // goes too, although it never matched.
  defaults.setValue(defaultsKey::pairingToken, std::string("older-still"));
  auto store = makeStore();
  EXPECT_EQ(store->loadPairingToken(), token);
  EXPECT_EQ(settingsRow(*store), std::nullopt);
  EXPECT_EQ(defaults.value(defaultsKey::pairingToken), std::nullopt);
}

TEST_F(PairingTokenTest, WhenTheSecretStoreRefusesTheOlderCopiesSurvive) {
  leaveTokenInSettingsRow();
  defaults.setValue(defaultsKey::pairingToken, std::string(token));
  secrets.failWrites = true;
  {
    auto store = makeStore();
    // The token still comes from the older copies, and a second load must not take the failed move
    // for a finished one.
    EXPECT_EQ(store->loadPairingToken(), token);
    EXPECT_EQ(store->loadPairingToken(), token);
    EXPECT_EQ(secrets.held(), std::nullopt);
    EXPECT_EQ(settingsRow(*store), token);
    EXPECT_EQ(defaults.value(defaultsKey::pairingToken), DefaultsValue(std::string(token)));
  }
  // A later run whose secret store works finishes the move.
  secrets.failWrites = false;
  auto store = makeStore();
  EXPECT_EQ(store->loadPairingToken(), token);
  EXPECT_EQ(settingsRow(*store), std::nullopt);
  EXPECT_EQ(defaults.value(defaultsKey::pairingToken), std::nullopt);
  EXPECT_EQ(log.find(token), std::string::npos);
}

TEST_F(PairingTokenTest, ATokenThatDoesNotReadBackEqualLeavesTheOlderCopies) {
  leaveTokenInSettingsRow();
  // The write itself succeeds here. Only the comparison after it can tell that the older copy is
  // still needed.
  secrets.readsBackSomethingElse = true;
  auto store = makeStore();
  store->loadPairingToken();
  EXPECT_EQ(settingsRow(*store), token);
}

TEST_F(PairingTokenTest, WhileTheSecretStoreCannotBeReadNothingIsMoved) {
  leaveTokenInSettingsRow();
  secrets.failReads = true;
  auto store = makeStore();
  EXPECT_EQ(store->loadPairingToken(), token);
  // A failed read does not mean the secret store is empty: writing now could replace a token it
  // already holds.
  EXPECT_EQ(secrets.writes, 0);
  EXPECT_EQ(settingsRow(*store), token);
}

TEST_F(PairingTokenTest, AnOlderCopyEqualToTheStoredTokenIsRemovedAndADifferentOneKept) {
  secrets.write({token, "pin"});
  leaveTokenInSettingsRow();
  defaults.setValue(defaultsKey::pairingToken, std::string("another"));
  auto store = makeStore();
  // The token already held wins and keeps its pin. The equal row is a spare copy and goes, while
  // the differing default exists nowhere else and stays.
  EXPECT_EQ(store->loadPairingCredentials(), (PairingCredentials{token, "pin"}));
  EXPECT_EQ(settingsRow(*store), std::nullopt);
  EXPECT_EQ(defaults.value(defaultsKey::pairingToken), DefaultsValue(std::string("another")));
}

TEST_F(PairingTokenTest, SavesKeepThePinWithTheTokenAndDropBothTogether) {
  auto store = makeStore();
  EXPECT_EQ(store->loadPairingCredentials(), PairingCredentials{});
  // The spaces at both ends have to come back, so the token is not trimmed.
  EXPECT_TRUE(store->savePairingToken(" spaced token "));
  EXPECT_TRUE(store->saveCertificatePin("sha256-pin"));
  EXPECT_EQ(store->loadPairingCredentials(), (PairingCredentials{" spaced token ", "sha256-pin"}));
  EXPECT_TRUE(store->savePairingToken("reissued"));
  // Saving a token alone replaces only the token; the pin saved before it stays.
  EXPECT_EQ(secrets.held(), (PairingCredentials{"reissued", "sha256-pin"}));
  // A token from elsewhere (a backup) comes without the pin.
  EXPECT_TRUE(store->savePairingCredentials({"restored", ""}));
  EXPECT_EQ(secrets.held(), (PairingCredentials{"restored", ""}));

  // Older copies are planted again because an empty token has to clear them as well. One left
  // behind would be moved back in by a later load.
  store->database().setSetting(settingsKey::pairingToken, "old row");
  defaults.setValue(defaultsKey::pairingToken, std::string("old default"));
  EXPECT_TRUE(store->savePairingToken(""));
  EXPECT_EQ(secrets.held(), std::nullopt);
  EXPECT_EQ(settingsRow(*store), std::nullopt);
  EXPECT_EQ(defaults.value(defaultsKey::pairingToken), std::nullopt);
  EXPECT_EQ(store->loadPairingToken(), "");
}

TEST_F(PairingTokenTest, ATokenTheSecretStoreRefusesIsKeptForThisRunOnly) {
  secrets.failWrites = true;
  {
    auto store = makeStore();
    // False tells the caller that the token was not stored, yet this store goes on giving it out.
    // It must not fall back to the settings table, and the next run starts without it.
    EXPECT_FALSE(store->savePairingToken(token));
    EXPECT_EQ(store->loadPairingToken(), token);
    EXPECT_FALSE(fileHoldsToken());
  }
  EXPECT_EQ(makeStore()->loadPairingToken(), "");
  EXPECT_EQ(log.find(token), std::string::npos);
  // The reason for the refusal is logged, the token is not.
  EXPECT_NE(log.find("the keyring refused"), std::string::npos);
}

TEST_F(PairingTokenTest, ARemovalTheSecretStoreRefusesStillForgetsTheTokenForTheRun) {
  secrets.write({token, "pin"});
  secrets.failRemoves = true;
  auto store = makeStore();
  EXPECT_FALSE(store->savePairingToken(""));
  // The refused removal is reported as false, but the run still drops the token and pin together.
  EXPECT_EQ(store->loadPairingCredentials(), PairingCredentials{});
}

}  // namespace
}  // namespace tintwell::store
