// The backup file: its exact form, the round trip through a store, the pairing token, strict
// reading, and an apply that either lands whole or not at all.

#include "store/tintwell_backup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "store/database_error.hpp"
#include "store/settings_keys.hpp"
#include "store/settings_store.hpp"
#include "store/store_test_support.hpp"
#include "support/instants.hpp"

namespace tintwell::store {
namespace {

namespace fs = std::filesystem;
using test_support::fileBytes;
using test_support::MemoryUserDefaults;
using test_support::RawDatabase;
using test_support::ScriptedSecretStore;
using test_support::TemporaryFolder;
using test_support::writeFile;
using ::testing::HasSubstr;
using ::testing::Not;
using tintwell::test_support::utc;
using Rows = std::vector<std::vector<std::string>>;

// TINTWELL_STORE_FIXTURES is a macro that the build has to define as a path; without it this file
// does not compile.
const fs::path fixtures = TINTWELL_STORE_FIXTURES;
// The token and the pin are unusual texts that occur nowhere else in the filled store, so finding
// either one in a backup can only mean that the credentials leaked into it.
constexpr const char* storedToken = "stored-token-7c1f";
constexpr const char* storedPin = "stored-pin-99ab";

// Fills a store with one value of every kind the backup carries.
void fill(SettingsStore& store) {
  // The spaces around the host are deliberate. The backup and loadHost() both give
  // "printer.local", so the tests also cover the trimming.
  store.saveHost(" printer.local ");
  store.saveCartridgeGalleryExpanded(false);
  store.saveIncludeInkUsageEstimates(true);
  store.saveAllowCartridgeRefillReset(true);
  store.saveCartridgeRefillResets(
      {{"UV-C", CartridgeRefillReset{"UV-C", utc(2025, 2, 3, 8, 30), 200.5}}});
  store.saveInitialSetupDate(utc(2025, 1, 1));
  store.saveCartridgeCosts({{"UV-C", 21.5}, {"UV-M", 19.99}});
  // Two numbered moist entries, 1 and 2, go in so that a later test can see them come back as one
  // "moist" entry of 3.
  store.saveCartridgeInventoryOnHand({{"UV-C", 2}, {"moist-1", 1}, {"moist-2", 2}});
  store.saveInkSupplyAlertLevel(4);
  store.saveHideNozzleChecksInJobs(true);
  store.saveTemperatureUnit(TemperatureUnit::fahrenheit);
  store.saveSuppressInkLowAlerts(false);
  store.saveInkSupplyTrackingStarted(true);
  store.saveDismissedInkSupplyAlerts({"UV-M", "UV-C"});
  store.saveStudioLogFileMTimes({{"/logs/main.log", 757382400.25}});
  MaintenanceSnapshot maintenance;
  maintenance.values.head1StandardCleanCount = 12;
  maintenance.values.inkPadCleanedAt = utc(2025, 1, 10, 9);
  maintenance.lastSource = MaintenanceSource::live;
  store.saveMaintenance(maintenance);
  MaintenanceCounterSample sample;
  sample.date = utc(2025, 1, 10, 9);
  sample.head1StandardCleanCount = 12;
  sample.inkRemainMl = 310.25;
  store.saveMaintenanceCounterSamples({sample});

  JobEvent event;
  event.id = *UUID::fromString("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");
  // The last argument is in microseconds: 500000 puts the event at half past the second, which the
  // backup writes as 1740837600.5, in seconds since 1970. A form that dropped fractions would show
  // up here.
  event.date = utc(2025, 3, 1, 14, 0, 0, 500000);
  event.title = "Job finished";
  event.detail = "Mug · Finished";
  event.taskID = "T42";
  store.saveEvents({event});
  CompletedJobRecord job;
  job.taskID = "T42";
  job.name = "Mug";
  job.status = "FINISHED";
  job.createdAt = utc(2025, 3, 1, 13, 50);
  job.finishTime = utc(2025, 3, 1, 14);
  job.processingTime = 600;
  job.inkUsedUl[0] = 12.5;
  store.database().replaceCompletedJobs({job});
  CartridgeChangeRecord change;
  // The id is made of the colour key, the new serial and the day, the same values as the fields
  // below. Tests that edit a serial in the backup text leave this id as it is.
  change.id = "UC|S2|2025-02-01";
  change.date = utc(2025, 2, 1, 10);
  change.displayName = "Cyan";
  change.colorKey = "UC";
  change.oldSerial = "S1";
  change.newSerial = "S2";
  change.newRemainMl = 125;
  store.saveCartridgeChanges({change});
  AlarmRecord alarm;
  alarm.id = "5027|Waste tank full|2025-01-05T10:00:00.000";
  alarm.date = utc(2025, 1, 5, 10);
  alarm.code = "5027";
  alarm.level = "error";
  alarm.message = "Waste tank full";
  store.database().replaceAlarms({alarm});

  // The credentials go to the secret store and are no part of the backup. They are saved here so
  // that the tests can prove they stay out of the file and survive a failed apply.
  store.savePairingCredentials({storedToken, storedPin});
}

// Gives each test a filled store over a temporary folder, with user defaults and secrets held in
// memory. The doubles are members, so a test can look at what the store wrote or plant leftovers
// without going through the store.
class BackupTest : public ::testing::Test {
 protected:
  // The store works on the fixture's own defaults and secrets, so only the home folder separates
  // two stores made this way. A test that needs an independent store has to bring its own doubles.
  std::unique_ptr<SettingsStore> makeStore(const fs::path& home) {
    return std::make_unique<SettingsStore>(defaults, secrets, StorageLocations::below(home));
  }
  void SetUp() override {
    store = makeStore(folder / "a");
    fill(*store);
  }
  fs::path historyFolder() const { return store->historyDirectory(); }

  // Every row of every table, and what lies beside them, to tell whether anything changed.
  Rows everything() { return RawDatabase(store->database().path()).allRows(); }

  TemporaryFolder folder;
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
  // Declared after the folder and both doubles, so it is destroyed before them and never outlives
  // what it was built on.
  std::unique_ptr<SettingsStore> store;
  // A fixed time keeps the encoded text the same from run to run. The quarter second has an exact
  // binary form and is written as 1772712000.25.
  const Instant exportedAt = utc(2026, 3, 5, 12, 0, 0, 250000);
};

TEST_F(BackupTest, TheFileIsPrettyPrintedWithSortedKeysAndVersionOne) {
  const std::string text = store->makeBackup(exportedAt).encodedData();
  // The comparison is byte for byte, so a change of indentation, key order or number format fails
  // as well as a changed value. The text is printed on failure to make the new form easy to
  // compare with the fixture.
  EXPECT_EQ(text, fileBytes(fixtures / "backup.tintwellbackup")) << text;
}

TEST_F(BackupTest, BuildApplyBuildGivesTheSameFile) {
  const std::string first = store->makeBackup(exportedAt).encodedData();
  // Fresh doubles and a second home folder: whatever the other store holds afterwards can only
  // have come through the decoded file.
  MemoryUserDefaults otherDefaults;
  ScriptedSecretStore otherSecrets;
  SettingsStore other(otherDefaults, otherSecrets, StorageLocations::below(folder / "b"));
  other.applyBackup(TintwellBackup::decode(first));
  // Comparing the encoded texts covers every member the file carries, including those with no
  // check of their own here.
  EXPECT_EQ(other.makeBackup(exportedAt).encodedData(), first);
  EXPECT_EQ(otherDefaults.value(defaultsKey::printerHost),
            DefaultsValue(std::string("printer.local")));
  // Nothing in the file to pair with.
  EXPECT_EQ(otherSecrets.held(), std::nullopt);
}

TEST_F(BackupTest, NeitherTheTokenNorThePinIsEverWritten) {
  TintwellBackup backup = store->makeBackup(exportedAt);
  EXPECT_EQ(backup.pairingToken, std::nullopt);
  // makeBackup leaves the token empty, so it is set by hand to show that the encoder drops it even
  // when the value in memory has one.
  backup.pairingToken = storedToken;
  const std::string text = backup.encodedData();
  EXPECT_THAT(text, Not(HasSubstr(storedToken)));
  EXPECT_THAT(text, Not(HasSubstr(storedPin)));
  EXPECT_THAT(text, Not(HasSubstr("pairingToken")));

  const fs::path file = folder / "export.tintwellbackup";
  store->exportBackup(file, exportedAt);
  EXPECT_THAT(fileBytes(file), Not(HasSubstr(storedToken)));
  // 0600 lets only the owner read and write the exported file.
  EXPECT_EQ(test_support::permissionBits(file), 0600U);
}

TEST_F(BackupTest, ATokenInTheFileIsAppliedAndDropsThePin) {
  struct Case {
    const char* name;
    // Must be empty or end in a comma, because the rest of the object follows it directly.
    const char* tokenMember;  // spliced in after the opening brace
    std::optional<PairingCredentials> stored;
  };
  const std::vector<Case> cases = {
      {"no token", "", PairingCredentials{storedToken, storedPin}},
      // A pin in a file is nobody's: the next login adopts the printer's own.
      {"a token", "\"pairingToken\" : \"file-token\", \"certificatePin\" : \"file-pin\",",
       PairingCredentials{"file-token", ""}},
      {"an empty token", "\"pairingToken\" : \"\",", std::nullopt},
  };
  const std::string text = store->makeBackup(exportedAt).encodedData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces or clears the credentials, so they are put back before the next one.
    // Otherwise the "no token" result would depend on the order of the cases.
    store->savePairingCredentials({storedToken, storedPin});
    // text.substr(1) drops the opening brace, which is written again in front of the spliced
    // member: {"pairingToken" : "", and then the original members. The first case splices nothing
    // and decodes the text unchanged.
    store->applyBackup(TintwellBackup::decode("{" + std::string(c.tokenMember) + text.substr(1)));
    EXPECT_EQ(secrets.held(), c.stored);
  }
}

// The file with one change: text replaced, or a member of the top-level object set.
std::string edited(const std::string& text, const std::string& from, const std::string& to) {
  // Only the first match is replaced. The text searched for must be specific enough for its first
  // occurrence to be the intended one.
  const auto at = text.find(from);
  // A search text that no longer matches the encoder's form fails the test here. Without this
  // check the case would quietly run on an unedited file.
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// `good` with a list of zeros under one more key, until it is `size` bytes long.
std::string tinyValues(const std::string& good, std::size_t size) {
  // Each pass adds a whole number in two bytes, so 8,000,000 bytes hold about four million values.
  // The file is small for its byte limit but expensive once parsed.
  std::string text = "{\"x\" : [";
  while (text.size() < size) text += "0,";
  // The last zero closes the list without a trailing comma, and the good file's members follow
  // without their opening brace. The result is valid JSON, so only the number of values can be the
  // reason for refusing it.
  return text + "0]," + good.substr(good.find('{') + 1);
}

TEST_F(BackupTest, AMalformedFileFailsNamingTheKeyAndChangesNothing) {
  const std::string good = store->makeBackup(exportedAt).encodedData();
  struct Case {
    const char* name;
    std::string bytes;
    // Text that the message must contain, in most cases the path to the bad value: members joined
    // by dots and list positions in brackets, as in "alarmHistory[0].message".
    std::string named;
  };
  // The numbers sit just past different limits. 1e19 is above the largest signed 64-bit integer,
  // about 9.22e18. 1e999 and -1e400 overflow a double, while 1e300 is a finite double but no
  // usable date. In the texts, 0xFF never occurs in UTF-8, and 0xC3 needs a continuation byte,
  // which 0x28 is not.
  const std::vector<Case> cases = {
      {"a text of the wrong type", edited(good, "\"host\" : \"printer.local\"", "\"host\" : 5"),
       "\"host\""},
      {"a fraction in an integer",
       edited(good, "\"inkSupplyAlertLevel\" : 4", "\"inkSupplyAlertLevel\" : 4.5"),
       "\"inkSupplyAlertLevel\""},
      {"an integer out of range",
       edited(good, "\"inkSupplyAlertLevel\" : 4", "\"inkSupplyAlertLevel\" : 1e19"),
       "\"inkSupplyAlertLevel\""},
      {"a fraction in a stock count", edited(good, "\"UV-C\" : 2,", "\"UV-C\" : 2.5,"),
       "\"cartridgeInventoryOnHand.UV-C\""},
      {"a fraction in a record's integer",
       edited(good, "\"processingTime\" : 600", "\"processingTime\" : 600.5"),
       "\"completedJobs[0]\": completed job: \"processingTime\""},
      {"a date that is not finite",
       edited(good, "\"exportedAt\" : 1772712000.25", "\"exportedAt\" : 1e999"), "\"exportedAt\""},
      {"a record's date out of range", edited(good, "\"date\" : 1740837600.5", "\"date\" : 1e300"),
       "\"events[0]\""},
      {"a price that is not finite", edited(good, "\"UV-M\" : 19.99", "\"UV-M\" : -1e400"),
       "\"cartridgeCosts.UV-M\""},
      {"invalid UTF-8 in a text", edited(good, "printer.local", "printer\xFF.local"), "\"host\""},
      {"invalid UTF-8 deep inside", edited(good, "Waste tank full\"", "Waste \xC3\x28 full\""),
       "\"alarmHistory[0].message\""},
      {"a key repeated in one object",
       edited(good, "\"UV-M\" : 19.99", "\"UV-M\" : 19.99, \"UV-C\" : 1"),
       "\"cartridgeCosts.UV-C\" appears twice"},
      {"a tank given twice",
       edited(good, "\"startingMl\" : 200.5,\n      \"tankKey\" : \"UV-C\"\n    }",
              "\"startingMl\" : 200.5,\n      \"tankKey\" : \"UV-C\"\n    }, {\"date\" : 1, "
              "\"startingMl\" : 1, "
              "\"tankKey\" : \"UV-C\"}"),
       "\"cartridgeRefillResets[1].tankKey\""},
      {"a required key missing", edited(good, "\"events\" :", "\"eventsOfOld\" :"),
       "\"events\" is missing"},
      {"not JSON at all", good.substr(0, good.size() / 2), "not valid JSON"},
      {"a flood of tiny values", tinyValues(good, 8'000'000), "for its size"},
      {"not an object", "[1, 2]", "top level"},
  };
  // A file held in memory is checked against the limit before it is parsed.
  const auto decodeCapped = [&](const std::string& bytes) {
    // The limit is one byte less than the length of a valid file, so size is the only thing wrong
    // with it.
    return TintwellBackup::decode(bytes, good.size() - 1);
  };

  const Rows before = everything();
  const auto defaultsBefore = defaults.values;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // decode runs before applyBackup is entered, so a file refused while decoding never reaches
      // the store.
      store->applyBackup(TintwellBackup::decode(c.bytes));
      ADD_FAILURE() << "was read";
    } catch (const TintwellBackupError& error) {
      EXPECT_EQ(error.kind(), TintwellBackupError::Kind::decodeFailed);
      EXPECT_THAT(error.what(), HasSubstr(c.named));
      EXPECT_THAT(error.what(), ::testing::StartsWith("Could not read the backup ("));
    }
  }
  try {
    decodeCapped(good);
    ADD_FAILURE() << "a file over the limit was read";
  } catch (const TintwellBackupError& error) {
    EXPECT_THAT(error.what(), HasSubstr("larger than"));
  }
  // One comparison after all the cases is enough: a write made by any of them would still show
  // here.
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(defaults.values, defaultsBefore);
}

TEST_F(BackupTest, AnotherFormatVersionIsRefusedBeforeAnythingElseIsRead) {
  try {
    // The required members are missing too. Getting the version error and not a missing key proves
    // that the version is looked at first.
    TintwellBackup::decode("{\"formatVersion\": 2}");
    ADD_FAILURE() << "was read";
  } catch (const TintwellBackupError& error) {
    EXPECT_EQ(error.kind(), TintwellBackupError::Kind::unsupportedFormatVersion);
    EXPECT_EQ(error.formatVersion(), 2);
    EXPECT_STREQ(error.what(), "This backup format (v2) is not supported.");
  }
  TintwellBackup backup = store->makeBackup(exportedAt);
  // This backup never went through decode, so applyBackup has to check the version itself, before
  // it writes anything.
  backup.formatVersion = 3;
  const Rows before = everything();
  EXPECT_THROW(store->applyBackup(backup), TintwellBackupError);
  EXPECT_EQ(everything(), before);
}

TEST_F(BackupTest, AWriteThatFailsHalfWayLeavesTheStoreAsItWas) {
  // A leftover history file of the kind a successful apply deletes. It must still be there after
  // the failure, so the clean-up may not run before the write has succeeded.
  writeFile(historyFolder() / "alarmHistory.json", "[]");
  std::string text = store->makeBackup(exportedAt).encodedData();
  text = edited(text, "\"host\" : \"printer.local\"", "\"host\" : \"new.local\"");
  text =
      edited(text, "\"message\" : \"Waste tank full\"", "\"message\" : \"Waste tank full again\"");
  const TintwellBackup backup = TintwellBackup::decode(text);
  {
    // The alarms are written last of all the tables, after every setting.
    RawDatabase raw(store->database().path());
    // The trigger is stored in the database file, so it also acts on the store's own connection.
    // RAISE(ABORT) undoes only the failing statement. Rows and settings written earlier in the
    // same apply stay until the whole transaction is rolled back, and that rollback is what this
    // test checks.
    raw.execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON alarms BEGIN SELECT RAISE(ABORT, 'disk says no'); "
        "END;");
  }
  const Rows before = everything();
  const auto defaultsBefore = defaults.values;
  // The database's own error comes through and is not turned into a TintwellBackupError.
  EXPECT_THROW(store->applyBackup(backup), DatabaseError);
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(defaults.values, defaultsBefore);
  EXPECT_TRUE(fs::exists(historyFolder() / "alarmHistory.json"));
  EXPECT_EQ(secrets.held(), (PairingCredentials{storedToken, storedPin}));
  // The edited file says "new.local", so the old host shows that the user defaults were not
  // updated ahead of the database.
  EXPECT_EQ(store->loadHost(), "printer.local");
}

TEST_F(BackupTest, ApplyingWritesTheStoredFormsAndClearsWhatEarlierBuildsLeft) {
  writeFile(historyFolder() / "completedJobs.json", "[]");
  // Job events under a user defaults key, in the form an earlier build left them; the apply has to
  // remove the key.
  defaults.setValue(defaultsKey::jobEvents, DefaultsData{"[]"});
  const std::string good = store->makeBackup(exportedAt).encodedData();
  std::string text =
      edited(good, "\"cartridgeCosts\" : {\n    \"UV-C\" : 21.5,\n    \"UV-M\" : 19.99\n  }",
             "\"cartridgeCosts\" : {}");
  // The store already has this as true. The check below expects it still to be true after a file
  // that says false.
  text =
      edited(text, "\"inkSupplyTrackingStarted\" : true", "\"inkSupplyTrackingStarted\" : false");
  // The spelling is matched exactly. "Fahrenheit" with a capital is not a known unit and is read
  // as celsius; it neither fails nor keeps the fahrenheit stored before.
  text =
      edited(text, "\"temperatureUnit\" : \"fahrenheit\"", "\"temperatureUnit\" : \"Fahrenheit\"");
  // A negative level is in range for an integer, so decoding accepts it, and it is stored as 0.
  text = edited(text, "\"inkSupplyAlertLevel\" : 4", "\"inkSupplyAlertLevel\" : -2");
  // Takes out an optional key. The store held true, and the apply writes "0" over it, so a missing
  // key means the default and not "leave as it is".
  text = edited(text, "\"includeInkUsageEstimates\" : true,", "");
  // With these two serials the change is no longer returned by loadCartridgeChanges, although the
  // file still lists it.
  text = edited(text, "\"newSerial\" : \"S2\"", "\"newSerial\" : \"NEW1\"");
  text = edited(text, "\"oldSerial\" : \"S1\"", "\"oldSerial\" : \"OLD1\"");
  // The same job twice, the later report with a name: one row, merged.
  text = edited(
      text, "\"completedJobs\" : [",
      "\"completedJobs\" : [{\"taskID\" : \"T42\", \"name\" : \"\", \"status\" : \"FINISHED\"},");
  // An event repeated under its id: the table takes it once.
  const auto eventsStart = text.find("\"events\" : [") + 12;
  // The slice runs from just past the opening bracket, 12 characters after the start of the match,
  // to the end of the list. It relies on the encoder's two-space indentation and on sorted keys,
  // which put "exportedAt" right after "events".
  const std::string event =
      text.substr(eventsStart, text.find("\n  ],\n  \"exportedAt\"") - eventsStart);
  text.insert(eventsStart, event + ",");
  store->applyBackup(TintwellBackup::decode(text));

  EXPECT_EQ(store->loadEvents().size(), 1U);
  // An empty price table in the file does not leave the store without prices: loading gives the
  // default ones.
  EXPECT_EQ(store->loadCartridgeCosts(), defaultInkPrices());
  EXPECT_TRUE(store->loadInkSupplyTrackingStarted());
  EXPECT_EQ(store->loadTemperatureUnit(), TemperatureUnit::celsius);
  // Read as the raw stored text, since the load method could correct the value on the way out and
  // hide what was written.
  EXPECT_EQ(store->database().stringSetting(settingsKey::inkSupplyAlertLevel), "0");
  EXPECT_EQ(store->database().stringSetting(settingsKey::includeInkUsageEstimates), "0");
  // moist-1 with 1 and moist-2 with 2 are added up under the single key "moist", giving 3.
  EXPECT_EQ(store->loadCartridgeInventoryOnHand(), (InkStockTable{{"UV-C", 2}, {"moist", 3}}));
  EXPECT_TRUE(store->loadCartridgeChanges().empty());
  const auto jobs = store->database().loadCompletedJobs();
  ASSERT_EQ(jobs.size(), 1U);
  // The entry put first had an empty name. The merged row keeps "Mug", so a blank does not win
  // over a real name.
  EXPECT_EQ(jobs[0].name, "Mug");
  EXPECT_EQ(store->database().stringSetting(settingsKey::sandboxPrefsMigrated), "1");
  EXPECT_EQ(defaults.value(defaultsKey::jobEvents), std::nullopt);
  EXPECT_FALSE(fs::exists(historyFolder() / "completedJobs.json"));
}

TEST_F(BackupTest, AnExportThatCannotBeWrittenLeavesWhatWasThere) {
  struct Case {
    const char* name;
    fs::path file;
  };
  // The folder in the way is not empty, so it cannot simply be replaced by a file, and its content
  // shows afterwards whether it was touched.
  fs::create_directories(folder / "taken" / "inside");
  const std::vector<Case> cases = {
      {"no such folder", folder / "missing" / "x.tintwellbackup"},
      {"a folder in the way", folder / "taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      store->exportBackup(c.file, exportedAt);
      ADD_FAILURE() << "was written";
    } catch (const TintwellBackupError& error) {
      EXPECT_EQ(error.kind(), TintwellBackupError::Kind::writeFailed);
      EXPECT_THAT(error.what(), ::testing::StartsWith("Could not write the backup file ("));
    }
  }
  EXPECT_TRUE(fs::is_directory(folder / "taken" / "inside"));
  // Looks for a hidden working file that a failed export left beside its target. The iterator does
  // not descend, and the test folder itself is the parent of "taken".
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
  }
}

TEST_F(BackupTest, AFileIsReadOnlyWithinTheLimit) {
  const fs::path large = folder / "large.tintwellbackup";
  {
    // Sparse: the size is there without the bytes.
    writeFile(large, "{");
    // One byte over the limit: 256 MiB is 268,435,456 bytes, so the file is 268,435,457 long. The
    // content is not valid JSON either, but the message must be about the size.
    fs::resize_file(large, TintwellBackup::maxFileBytes + 1);
  }
  try {
    TintwellBackup::readFile(large);
    ADD_FAILURE() << "was read";
  } catch (const TintwellBackupError& error) {
    EXPECT_EQ(error.kind(), TintwellBackupError::Kind::decodeFailed);
    EXPECT_STREQ(error.what(), "Could not read the backup (the file is larger than 256 MiB).");
  }
  try {
    TintwellBackup::readFile(folder / "none.tintwellbackup");
    ADD_FAILURE() << "was read";
  } catch (const TintwellBackupError& error) {
    // A file that cannot be opened has another kind than one that is too large, which counts as
    // decodeFailed.
    EXPECT_EQ(error.kind(), TintwellBackupError::Kind::readFailed);
  }
  const fs::path file = folder / "good.tintwellbackup";
  store->exportBackup(file, exportedAt);
  EXPECT_EQ(TintwellBackup::decode(TintwellBackup::readFile(file)), store->makeBackup(exportedAt));
}

TEST_F(BackupTest, AFilePickedThroughALinkIsReadButOnlyWhenItLeadsToAFile) {
  const fs::path file = folder / "good.tintwellbackup";
  store->exportBackup(file, exportedAt);
  fs::create_symlink(file, folder / "link.tintwellbackup");
  // A link to a link, so following just one step would not be enough.
  fs::create_symlink(folder / "link.tintwellbackup", folder / "link-to-link.tintwellbackup");
  for (const char* name : {"link.tintwellbackup", "link-to-link.tintwellbackup"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TintwellBackup::decode(TintwellBackup::readFile(folder / name)),
              store->makeBackup(exportedAt));
  }

  fs::create_directory(folder / "a folder");
  fs::create_symlink(folder / "a folder", folder / "to-folder.tintwellbackup");
  // A pipe with no writer: an ordinary blocking open for reading would wait here for ever and hang
  // the test. ASSERT is used because the to-pipe case below means nothing without the pipe.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_symlink(folder / "pipe", folder / "to-pipe.tintwellbackup");
  // The target is never created, so the link leads nowhere and the system's own "No such file"
  // text is expected.
  fs::create_symlink(folder / "nothing", folder / "dangling.tintwellbackup");
  const struct {
    const char* name;
    const char* said;
  } refused[] = {
      {"to-folder.tintwellbackup", "not a regular file"},
      // Opened without waiting for a writer, then refused unread.
      {"to-pipe.tintwellbackup", "not a regular file"},
      {"dangling.tintwellbackup", "No such file"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    try {
      TintwellBackup::readFile(folder / c.name);
      ADD_FAILURE() << "was read";
    } catch (const TintwellBackupError& error) {
      EXPECT_EQ(error.kind(), TintwellBackupError::Kind::readFailed);
      EXPECT_THAT(error.what(), HasSubstr(c.said));
    }
  }
}

TEST(BackupDecodingTest, ADeeplyNestedPlaceIsNamedByItsEnds) {
  // Nested one level past the limit, inside a key the file knows.
  std::string bytes = "{\"formatVersion\" : 1, \"events\" : ";
  // The enclosing object is one level and the brackets add maxNestingDepth more, which makes one
  // too many. They are never closed, so the depth has to be noticed on the way in, before the end
  // of the text.
  bytes += std::string(JSONValue::maxNestingDepth, '[');
  try {
    (void)TintwellBackup::decode(bytes);
    ADD_FAILURE() << "was read";
  } catch (const TintwellBackupError& error) {
    const std::string text = error.what();
    // The path keeps its first five and last six positions, with an ellipsis for the rest. Written
    // in full it would grow by three characters for each level.
    EXPECT_THAT(text, HasSubstr("\"events[0][0][0][0][0]\u2026[0][0][0][0][0][0]\" is nested too "
                                "deeply"));
    // Bounds the whole message, so that the depth of a file cannot make the text shown to the user
    // long.
    EXPECT_LT(text.size(), 120U) << text;
  }
}

// The densest history a backup can hold, jobs with every ink slot zero and the shortest ids,
// is read within the decoding budget, as written and compacted.
TEST(BackupBudgetTest, TheDensestRealHistoryIsRead) {
  TintwellBackup backup;
  backup.host = "printer.local";
  // The ids run from "0" to "29999", so each job is a record of its own and adds as few bytes as
  // possible beside its values.
  for (int i = 0; i < 30'000; ++i) {
    CompletedJobRecord job;
    job.taskID = std::to_string(i);
    job.name = "a";
    job.status = "FINISHED";
    // Explicit zeros in every slot give many values in very little text, the worst ratio for a
    // budget that depends on the size of the file.
    job.moistUsedUl = std::vector<double>(inkSlotCount, 0.0);
    backup.completedJobs.push_back(job);
  }
  const std::string written = backup.encodedData();
  // Parsing and writing again removes the indentation. The same number of values then sits in
  // fewer bytes, so the compact form is the harder one to accept. This is the counterpart of the
  // flood of tiny values that must be refused.
  for (const std::string& text : {written, JSONValue::parse(written).jsonText()}) {
    EXPECT_EQ(TintwellBackup::decode(text), backup);
  }
}

TEST(BackupErrorTest, TextsSayWhatFailed) {
  EXPECT_STREQ(TintwellBackupError::unsupportedFormatVersion(12).what(),
               "This backup format (v12) is not supported.");
  EXPECT_STREQ(TintwellBackupError::decodeFailed("x").what(), "Could not read the backup (x).");
  EXPECT_STREQ(TintwellBackupError::encodeFailed("x").what(), "Could not create the backup (x).");
  // readFailed speaks of opening the file and decodeFailed of reading the backup, so the user can
  // tell an unreachable file from a bad one.
  EXPECT_STREQ(TintwellBackupError::readFailed("x").what(), "Could not open the backup file (x).");
  EXPECT_STREQ(TintwellBackupError::writeFailed("x").what(),
               "Could not write the backup file (x).");
}

TEST(BackupEncodingTest, WhatTheFileCannotHoldFailsTheExportNamingThePlace) {
  TintwellBackup backup;
  // JSON has no way to write infinity, so the encoder has to refuse it and cannot leave it for the
  // reader to find.
  backup.cartridgeCosts = {{"UV-C", std::numeric_limits<double>::infinity()}};
  EXPECT_THAT([&] { (void)backup.encodedData(); },
              ::testing::ThrowsMessage<TintwellBackupError>(
                  HasSubstr("\"cartridgeCosts.UV-C\" is not a finite number")));
  // The bad price is cleared first, otherwise the next failure could still be about the cost and
  // not about the host.
  backup.cartridgeCosts = {};
  backup.host = "bad\xFFhost";
  EXPECT_THAT([&] { (void)backup.encodedData(); },
              ::testing::ThrowsMessage<TintwellBackupError>(
                  HasSubstr("\"host\" is not a valid UTF-8 text")));
  // With both values valid again, the limit of 10 bytes is the only reason left to fail. The size
  // is checked when writing too, not just when reading.
  backup.host = "fine";
  EXPECT_THAT([&] { (void)backup.encodedData(10); },
              ::testing::ThrowsMessage<TintwellBackupError>(HasSubstr("larger than")));
}

// Month and day are padded to two digits, 2026-03-05 and not 2026-3-5, so the names sort by date.
TEST(BackupFileNameTest, NamesTheLocalDay) {
  // Noon UTC is the same day in every zone within eleven hours of it.
  EXPECT_EQ(TintwellBackup::defaultFileName(utc(2026, 3, 5, 12)),
            "Tintwell Backup 2026-03-05.tintwellbackup");
}

}  // namespace
}  // namespace tintwell::store
