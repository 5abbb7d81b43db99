#include "store/settings_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/system_log.hpp"
#include "store/settings_keys.hpp"
#include "store/store_test_support.hpp"
#include "support/instants.hpp"

namespace tintwell::store {
namespace {

using test_support::MemoryUserDefaults;
using test_support::RawDatabase;
using test_support::ScriptedSecretStore;
using test_support::TemporaryFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using tintwell::test_support::utc;
using Rows = std::vector<std::vector<std::string>>;

// Collects what the code logs while the object lives.
class LogRecorder {
 public:
  // The sink is shared by the whole process and holds a pointer to this object, so the recorder
  // must stay where it is and there can be one at a time. Create it before the store whose
  // start-up messages are wanted.
  LogRecorder() {
    setLogSink(
        [this](LogLevel, std::string_view, std::string_view line) { lines.emplace_back(line); });
  }
  // Without this the next logged line would be written into an object that no longer exists.
  ~LogRecorder() { setLogSink({}); }
  std::string all() const {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
  }
  std::vector<std::string> lines;
};

// A higher number means an older event: number 2 lies two minutes before 1 April 2025, at 23:58
// the evening before. The detail "E2" identifies it in the checks, since the id is random and
// differs even between two calls with the same number.
JobEvent event(int number, EventKind kind = EventKind::job) {
  JobEvent result;
  result.id = UUID::random();
  result.date = utc(2025, 4, 1) - std::chrono::minutes(number);
  result.title = kind == EventKind::job ? "Job finished" : "Alarm";
  result.detail = "E" + std::to_string(number);
  result.kind = kind;
  return result;
}

CartridgeChangeRecord change(std::string oldSerial, std::string newSerial) {
  CartridgeChangeRecord record;
  // Must come before the serials are moved away below. For S1 and S2 it gives "UC|S1|S2", so
  // different pairs of serials get different ids.
  record.id = "UC|" + oldSerial + "|" + newSerial;
  record.date = utc(2025, 2, 1);
  record.displayName = "Cyan";
  record.colorKey = "UC";
  record.oldSerial = std::move(oldSerial);
  record.newSerial = std::move(newSerial);
  return record;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<SettingsStore> makeStore(StorageLocations locations) {
    return std::make_unique<SettingsStore>(defaults, secrets, std::move(locations));
  }
  std::unique_ptr<SettingsStore> makeStore() {
    return makeStore(StorageLocations::below(folder.path()));
  }
  // Written out here instead of being asked of `StorageLocations`, so a change to the real path
  // makes the tests fail.
  std::filesystem::path historyFolder() const { return folder / ".local/share/Tintwell"; }
  std::filesystem::path studioFolder() const {
    return folder / "Library/Application Support/xTool Studio/logs";
  }

  TemporaryFolder folder;
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
};

TEST_F(SettingsStoreTest, TheHistoryFolderLiesBelowTheHomeAndHoldsThePrivateDatabase) {
  auto store = makeStore();
  EXPECT_EQ(store->historyDirectory(), historyFolder());
  EXPECT_EQ(store->databasePlacement(), DatabasePlacement::historyFolder);
  EXPECT_EQ(store->database().path(), (historyFolder() / "tintwell.sqlite").string());
  // The folder is open to its owner alone, and so is the database in it.
  EXPECT_EQ(test_support::permissionBits(historyFolder()), 0700U);
  EXPECT_EQ(test_support::permissionBits(historyFolder() / "tintwell.sqlite"), 0600U);
  // Despite the key's name, the value is the path of the database file and not of its folder.
  EXPECT_EQ(defaults.value(defaultsKey::historyDirectoryPath),
            DefaultsValue(store->database().path()));
}

TEST(StorageLocationsTest, TheStandardHistoryFolderIsBelowTheRealHome) {
  const StorageLocations standard = StorageLocations::standard();
  EXPECT_EQ(SettingsStore::defaultHistoryDirectory(), standard.historyDirectory());
  EXPECT_THAT(standard.historyDirectory().string(), ::testing::EndsWith("/.local/share/Tintwell"));
  const StorageLocations below = StorageLocations::below("/data");
  EXPECT_EQ(below.historyDirectory(), "/data/.local/share/Tintwell");
  // Without a sandbox the older folder and the history folder are one and the same.
  EXPECT_EQ(below.olderHistoryDirectory(), "/data/.local/share/Tintwell");
  EXPECT_EQ(below.studioLogsDirectory(), "/data/Library/Application Support/xTool Studio/logs");
}

TEST_F(SettingsStoreTest, AnUnusableHistoryFolderFallsBackToAPrivateTemporaryOneForTheRun) {
  std::filesystem::create_directories(historyFolder().parent_path());
  // An ordinary file at this path keeps the folder from being created, whatever rights the test
  // runs with.
  test_support::writeFile(historyFolder(), "a file where the folder should be");
  LogRecorder log;
  {
    auto store = makeStore();
    EXPECT_EQ(store->databasePlacement(), DatabasePlacement::temporaryFolder);
    // The store goes on reporting the folder it wanted. Where the data really lies can be told
    // from the database path and the placement.
    EXPECT_EQ(store->historyDirectory(), historyFolder());
    const std::filesystem::path file = store->database().path();
    EXPECT_THAT(file.parent_path().filename().string(), StartsWith("TintwellDB-"));
    // `below` also places temporary files under the given home, so the fallback folder ends up
    // inside the test's own folder and is cleaned up with it.
    EXPECT_EQ(file.parent_path().parent_path(), folder.path());
    EXPECT_EQ(test_support::permissionBits(file.parent_path()), 0700U);
    EXPECT_EQ(defaults.value(defaultsKey::historyDirectoryPath), DefaultsValue(file.string()));
    store->saveHost("only this run");
  }
  EXPECT_THAT(log.all(), HasSubstr("for this run only"));

  // The next start uses the history folder again and never that temporary database. (The
  // address's user-default copy would come back as an older value; it is not what is tested.)
  defaults.removeValue(defaultsKey::printerHost);
  // Clears the way for the real folder. The address saved above went into the temporary database,
  // so the new one must have no row for it.
  std::filesystem::remove(historyFolder());
  auto next = makeStore();
  EXPECT_EQ(next->databasePlacement(), DatabasePlacement::historyFolder);
  EXPECT_EQ(next->database().stringSetting(settingsKey::host), std::nullopt);
}

TEST_F(SettingsStoreTest, WithoutAnyUsableFolderTheDatabaseLivesInMemory) {
  test_support::writeFile(folder / "blocker", "");
  std::filesystem::create_directories(historyFolder().parent_path());
  test_support::writeFile(historyFolder(), "");
  StorageLocations locations = StorageLocations::below(folder.path());
  // A path that leads through an ordinary file cannot be created. With the history folder blocked
  // as well, both places on disk are ruled out.
  locations.temporaryDirectory = folder / "blocker" / "tmp";
  LogRecorder log;
  auto store = makeStore(locations);
  EXPECT_EQ(store->databasePlacement(), DatabasePlacement::inMemory);
  EXPECT_EQ(store->database().path(), ":memory:");
  EXPECT_EQ(defaults.value(defaultsKey::historyDirectoryPath),
            DefaultsValue(std::string(":memory:")));
  EXPECT_THAT(log.all(), HasSubstr("in memory"));
  // The store has to be fully usable in this state, though what it saves ends with the object.
  store->saveHost("10.0.0.7");
  store->saveEvents({event(1)});
  EXPECT_EQ(store->loadHost(), "10.0.0.7");
  EXPECT_EQ(store->loadEvents().size(), 1U);
}

TEST_F(SettingsStoreTest, OlderEventsInTheUserDefaultsAreReadWhileTheTableIsEmptyAndNotWritten) {
  // The list runs from newest to oldest. Jobs are the ten even numbers below 20 and everything
  // from 20 up, so forty more are needed to make fifty, which ends at number 59.
  JSONValue::Array older;
  for (int i = 0; i < 70; ++i) {
    // Ten alerts among the first twenty, so that the first 50 job events reach event 59.
    const EventKind kind = i < 20 && i % 2 == 1 ? EventKind::alert : EventKind::job;
    older.push_back(event(i, kind).toJSON(DateCoding::secondsSince2001));
  }
  defaults.setValue(defaultsKey::jobEvents, DefaultsData{JSONValue::array(older).jsonText()});
  auto store = makeStore();
  // A second connection to the same file. It can empty the table without the store taking part,
  // and it shows what is really stored.
  RawDatabase raw(store->database().path());
  // The start imported them; with the table emptied again, loading reads the older list.
  EXPECT_EQ(raw.rows("SELECT count(*) FROM activity_events"), Rows{{"int:50"}});
  raw.execute("DELETE FROM activity_events");
  const auto events = store->loadEvents();
  ASSERT_EQ(events.size(), 50U);
  EXPECT_EQ(events.front().detail, "E0");
  EXPECT_EQ(events.back().detail, "E59");
  for (const JobEvent& e : events) EXPECT_EQ(e.kind, EventKind::job);
  // Event 1 is an alert and is left out, so the second place goes to event 2, two minutes before
  // the first.
  EXPECT_EQ(events[1].date, utc(2025, 4, 1) - std::chrono::minutes(2));
  // Loading from the older list must not fill the table in passing.
  EXPECT_EQ(raw.rows("SELECT count(*) FROM activity_events"), Rows{{"int:0"}});

  // Rows in the table win over the older list.
  store->saveEvents({event(100), event(101, EventKind::alert)});
  // The alert saved along with it does not come back, and nothing from the older list is mixed in.
  EXPECT_THAT(store->loadEvents(), ElementsAre(::testing::Field(&JobEvent::detail, "E100")));
}

TEST_F(SettingsStoreTest, AnUnreadableOlderEventListGivesNoEvents) {
  // Four kinds of damage: no JSON at all, a record without most of its fields, an object in place
  // of a list, and a byte that is not valid UTF-8. None of them may make the start or the loading
  // throw.
  for (const std::string bytes : {"not json", "[{\"id\":\"x\"}]", "{}", "\xFF"}) {
    defaults.setValue(defaultsKey::jobEvents, DefaultsData{bytes});
    auto store = makeStore();
    EXPECT_TRUE(store->loadEvents().empty()) << bytes;
  }
}

TEST_F(SettingsStoreTest, PlaceholderChangesDisappearAtTheNextLoadAndFromTheTable) {
  auto store = makeStore();
  // A placeholder is OLD plus digits changing to NEW plus digits, on both sides at once. Digits of
  // other scripts count, and so does a serial with a line break at its end. "OLD1" to "X2" stays
  // because one side does not fit, and "OLD" to "NEW1" because no digit follows OLD.
  const std::vector<CartridgeChangeRecord> stored = {
      change("OLD1", "NEW2"), change("OLD1", "X2"),        change("A1", "NEW2"),
      change("OLD٣", "NEW٤"), change("OLD12", "NEW345\n"), change("OLD", "NEW1"),
  };
  // Goes past the store on purpose: saving through it already drops placeholders, as the end of
  // this test shows, and loading would have nothing left to filter.
  store->database().replaceCartridgeChanges(stored);
  const auto loaded = store->loadCartridgeChanges();
  std::set<std::string> kept;
  for (const auto& record : loaded) kept.insert(record.oldSerial + "/" + record.newSerial);
  EXPECT_EQ(kept, (std::set<std::string>{"OLD1/X2", "A1/NEW2", "OLD/NEW1"}));
  // The table now equals the filtered list, so loading has removed the placeholders for good and
  // not just hidden them.
  EXPECT_EQ(store->database().loadCartridgeChanges(), loaded);

  store->saveCartridgeChanges({change("OLD5", "NEW6"), change("S1", "S2")});
  const auto saved = store->database().loadCartridgeChanges();
  ASSERT_EQ(saved.size(), 1U);
  EXPECT_EQ(saved[0].newSerial, "S2");
}

TEST_F(SettingsStoreTest, MarkingStudioLogsImportedLeavesNothingForTheNextSync) {
  auto store = makeStore();
  // The Studio folder does not exist yet. That is no error: an empty list of times is stored as
  // "{}", which is different from having no row.
  store->markCurrentStudioLogsImported();
  EXPECT_EQ(store->loadStudioLogFileMTimes(), LogModificationTimes{});
  EXPECT_EQ(store->database().stringSetting(settingsKey::studioLogFileMTimes), "{}");

  std::filesystem::create_directories(studioFolder() / "2025-05");
  const auto log = studioFolder() / "2025-05" / "main.log";
  test_support::writeFile(log, "line\n");
  store->markCurrentStudioLogsImported();
  EXPECT_TRUE(
      changedStudioLogFiles(studioFolder(), store->loadStudioLogFileMTimes(), false).logs.empty());

  // Five seconds are added explicitly, since a rewrite right away might leave the time stamp
  // unchanged on a coarse clock.
  std::filesystem::last_write_time(log,
                                   std::filesystem::last_write_time(log) + std::chrono::seconds(5));
  EXPECT_THAT(changedStudioLogFiles(studioFolder(), store->loadStudioLogFileMTimes(), false).logs,
              ElementsAre(log));
}

TEST_F(SettingsStoreTest, OnlyTheOlderHistoryFilesAreRemoved) {
  auto store = makeStore();
  const std::vector<std::string> older = {"completedJobs.json",    "completedJobs.json.bak",
                                          "cartridgeChanges.json", "cartridgeChanges.json.bak",
                                          "alarmHistory.json",     "alarmHistory.json.bak"};
  for (const auto& name : older) test_support::writeFile(historyFolder() / name, "[]");
  // Neither this file nor the database is on the list of older files, so both must survive the
  // removal.
  test_support::writeFile(historyFolder() / "notes.txt", "mine");
  store->removeLegacyHistoryFiles();
  for (const auto& name : older)
    EXPECT_FALSE(std::filesystem::exists(historyFolder() / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(historyFolder() / "notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(historyFolder() / "tintwell.sqlite"));
  store->removeLegacyHistoryFiles();  // nothing left to remove is no failure
}

// "Clear all" starts from a store where every key, table and copy holds something.
class ResetAllTest : public SettingsStoreTest {
 protected:
  // Most values differ from their defaults, so a clear that skips one of them is noticed. Jobs and
  // alarms go straight into the database, the rest through the store.
  void SetUp() override {
    store = makeStore();
    store->saveHost("10.0.0.5");
    store->saveCartridgeGalleryExpanded(false);
    store->saveIncludeInkUsageEstimates(true);
    store->saveAllowCartridgeRefillReset(true);
    store->saveSuppressInkLowAlerts(true);
    store->saveHideNozzleChecksInJobs(true);
    store->saveInkSupplyTrackingStarted(true);
    store->saveTemperatureUnit(TemperatureUnit::fahrenheit);
    store->saveInkSupplyAlertLevel(5);
    // Older than the parser: a clear records the current one.
    store->saveStudioLogParserVersion(0);
    store->saveDismissedInkSupplyAlerts({"UV-C"});
    store->saveKnownCartridgeSerials({{"UC", {"S1", 10}}});
    store->saveCartridgeRefillResets({{"UV-C", {"UV-C", utc(2025, 1, 1), 125}}});
    store->saveInitialSetupDate(utc(2025, 1, 2));
    store->saveCartridgeCosts({{"UV-C", 1}});
    store->saveCartridgeInventoryOnHand({{"UV-C", 2}});
    MaintenanceSnapshot maintenance;
    maintenance.values.head1DeepCleanCount = 3;
    store->saveMaintenance(maintenance);
    MaintenanceCounterSample sample;
    sample.date = utc(2025, 1, 3);
    store->saveMaintenanceCounterSamples({sample});
    // Names a log that is not on disk. After a clear the entry must be gone, which shows that the
    // times are replaced and not added to.
    store->saveStudioLogFileMTimes({{"/gone/main.log", 1}});
    store->savePairingToken("secret-token");
    store->saveEvents({event(1)});
    store->saveCartridgeChanges({change("S1", "S2")});
    CompletedJobRecord job;
    job.taskID = "T1";
    store->database().replaceCompletedJobs({job});
    AlarmRecord alarm;
    alarm.id = "A1";
    store->database().replaceAlarms({alarm});
    defaults.setValue(defaultsKey::jobEvents, DefaultsData{"[]"});
    test_support::writeFile(historyFolder() / "alarmHistory.json", "[]");
    std::filesystem::create_directories(studioFolder());
    test_support::writeFile(studioFolder() / "main.log", "x");
  }

  // Reads all tables over a fresh connection, so two calls can be compared to prove that nothing
  // changed in between.
  Rows everything() { return RawDatabase(store->database().path()).allRows(); }

  // Belongs to the derived class and is therefore destroyed before the defaults, secrets and
  // folder of the base class that it works with.
  std::unique_ptr<SettingsStore> store;
};

TEST_F(ResetAllTest, LeavesExactlyTheKeysThatSurviveAClear) {
  store->resetAll();
  RawDatabase raw(store->database().path());
  // The times of the Studio logs are left out because their paths and values differ from run to
  // run. They are checked separately below.
  Rows settings =
      raw.rows("SELECT key, value FROM settings WHERE key != 'studioLogFileMTimes' ORDER BY key");
  // Address, alert level, temperature unit and the display choices keep what was saved. The
  // estimates, refill and tracking switches go from 1 back to 0, the costs return to the price
  // list, and the parser version rises from 0 to 1. Settings missing here, such as the setup date,
  // have lost their rows.
  EXPECT_EQ(
      settings,
      (Rows{{"text:allowCartridgeRefillReset", "text:0"},
            {"text:cartridgeCosts",
             "text:{\"UV-C\":19.99,\"UV-FR\":28.99,\"UV-FW\":34.99,\"UV-FY\":28.99,\"UV-K\":19.99,"
             "\"UV-M\":19.99,\"UV-RW\":34.99,\"UV-V\":22.99,\"UV-W\":19.99,\"UV-Y\":19.99}"},
            {"text:cartridgeGalleryExpanded", "text:0"},
            {"text:hideNozzleChecksInJobs", "text:1"},
            {"text:host", "text:10.0.0.5"},
            {"text:includeInkUsageEstimates", "text:0"},
            {"text:inkSupplyAlertLevel", "text:5"},
            {"text:inkSupplyTrackingStarted", "text:0"},
            {"text:sandboxPrefsMigrated", "text:1"},
            {"text:studioLogParserVersion", "text:1"},
            {"text:suppressInkLowAlerts", "text:1"},
            {"text:temperatureUnit", "text:fahrenheit"}}));
  for (const char* table : {"completed_jobs", "cartridge_changes", "alarms", "activity_events"}) {
    EXPECT_EQ(raw.rows(std::string("SELECT count(*) FROM ") + table), Rows{{"int:0"}}) << table;
  }
  // Every Studio log present now counts as imported.
  EXPECT_TRUE(
      changedStudioLogFiles(studioFolder(), store->loadStudioLogFileMTimes(), false).logs.empty());
  // One entry, for the log that is on disk. The one for "/gone/main.log" has been dropped.
  EXPECT_EQ(store->loadStudioLogFileMTimes().size(), 1U);

  EXPECT_EQ(defaults.value(defaultsKey::jobEvents), std::nullopt);
  EXPECT_EQ(defaults.value(defaultsKey::initialSetupDate), std::nullopt);
  // The address survives the clear, and so does its copy in the user defaults, while the copies of
  // the events and the setup date are removed.
  EXPECT_EQ(defaults.value(defaultsKey::printerHost), DefaultsValue(std::string("10.0.0.5")));
  EXPECT_EQ(store->loadCartridgeCosts(), defaultInkPrices());
  EXPECT_EQ(store->loadPairingToken(), "secret-token");
  EXPECT_FALSE(std::filesystem::exists(historyFolder() / "alarmHistory.json"));
}

TEST_F(ResetAllTest, TheClearedSettingsLoadAsTheirDeclaredDefaults) {
  store->resetAll();
  using namespace settingsKey;
  // The rows were compared above. This covers the other half: settings whose row is gone and
  // settings rewritten by the clear must both load as the default declared with their key.
  EXPECT_EQ(store->loadIncludeInkUsageEstimates(), includeInkUsageEstimates.defaultValue());
  EXPECT_EQ(store->loadAllowCartridgeRefillReset(), allowCartridgeRefillReset.defaultValue());
  EXPECT_EQ(store->loadInkSupplyTrackingStarted(), inkSupplyTrackingStarted.defaultValue());
  EXPECT_EQ(store->loadDismissedInkSupplyAlerts(), dismissedInkSupplyAlerts.defaultValue());
  EXPECT_EQ(store->loadKnownCartridgeSerials(), knownCartridgeSerials.defaultValue());
  EXPECT_EQ(store->loadCartridgeRefillResets(), cartridgeRefillResets.defaultValue());
  EXPECT_EQ(store->loadInitialSetupDate(), initialSetupDate.defaultValue());
  EXPECT_EQ(store->loadCartridgeCosts(), cartridgeCosts.defaultValue());
  EXPECT_EQ(store->loadCartridgeInventoryOnHand(), cartridgeInventoryOnHand.defaultValue());
  EXPECT_EQ(store->loadMaintenance(), maintenanceSnapshot.defaultValue());
  EXPECT_EQ(store->loadMaintenanceCounterSamples(), maintenanceCounterSamples.defaultValue());
}

TEST_F(ResetAllTest, AWriteRefusedHalfWayLeavesEverythingAsItWas) {
  {
    RawDatabase raw(store->database().path());
    // Makes the database refuse a single key that a clear writes, while other keys still go
    // through. The trigger stays in place to the end of the test.
    raw.execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON settings "
        "WHEN NEW.key = 'sandboxPrefsMigrated' BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
  }
  // Taken after the trigger was added, so the comparison starts from the state the clear really
  // meets.
  const Rows before = everything();
  const auto defaultsBefore = defaults.values;
  EXPECT_THROW(store->resetAll(), DatabaseError);
  EXPECT_EQ(everything(), before);
  // User defaults and files are not covered by a database rollback, so they must not have been
  // touched by the time the write fails.
  EXPECT_EQ(defaults.values, defaultsBefore);
  EXPECT_TRUE(std::filesystem::exists(historyFolder() / "alarmHistory.json"));
  // And the store goes on working from the table as it is.
  store->saveEvents({event(1), event(2)});
  EXPECT_EQ(store->loadEvents().size(), 2U);
}

TEST_F(ResetAllTest, ALogWhoseNameCannotBeStoredIsLeftOutAndTheClearGoesThrough) {
  // A file name that is not UTF-8 cannot be a key of the stored times: that one log is read
  // again at the next sync, and neither the clear nor the other logs' times are lost for it.
  std::filesystem::create_directories(studioFolder() / "\xFF");
  test_support::writeFile(studioFolder() / "\xFF" / "main.log", "x");
  std::filesystem::create_directories(studioFolder() / "2026-03");
  test_support::writeFile(studioFolder() / "2026-03" / "main.log", "y");
  store->resetAll();
  // The directory from the setup has one log as well, so the times may hold more than the dated
  // one. The loop therefore looks for what must and must not be there and does not count entries.
  const LogModificationTimes times = store->loadStudioLogFileMTimes();
  bool dated = false;
  for (const auto& [path, seconds] : times) {
    EXPECT_EQ(path.find('\xFF'), std::string::npos);
    dated = dated || path.find("2026-03") != std::string::npos;
  }
  EXPECT_TRUE(dated) << ::testing::PrintToString(times);
}

}  // namespace
}  // namespace tintwell::store
