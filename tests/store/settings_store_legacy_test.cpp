// What a start brings over from earlier builds: history files from the desktop's data folder,
// older JSON history files and user defaults, and a sandboxed build's preferences file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "store/settings_keys.hpp"
#include "store/settings_store.hpp"
#include "store/store_test_support.hpp"
#include "support/instants.hpp"

namespace tintwell::store {
namespace {

namespace fs = std::filesystem;
using test_support::fileBytes;
using test_support::MemoryUserDefaults;
using test_support::ScriptedSecretStore;
using test_support::TemporaryFolder;
using test_support::writeFile;
using ::testing::ElementsAre;
using ::testing::Field;
using tintwell::test_support::utc;

// The finish time is noon UTC on the given day of March 2025, so `day` alone decides which of two
// jobs is the later one. `processingTime` keeps its default unless a test sets it.
CompletedJobRecord job(std::string taskID, std::string name, int day) {
  CompletedJobRecord record;
  record.taskID = std::move(taskID);
  record.name = std::move(name);
  record.status = "FINISHED";
  record.finishTime = utc(2025, 3, static_cast<unsigned>(day), 12);
  return record;
}

// The changes made here share one date and differ in id and serials alone. Whether one counts as a
// placeholder depends on the two serials, so those are what a test varies.
CartridgeChangeRecord change(std::string id, std::string oldSerial, std::string newSerial) {
  CartridgeChangeRecord record;
  record.id = std::move(id);
  record.date = utc(2025, 2, 1);
  record.displayName = "Cyan";
  record.colorKey = "UC";
  record.oldSerial = std::move(oldSerial);
  record.newSerial = std::move(newSerial);
  return record;
}

// The alarms all fall on 5 January 2025, so a larger `hour` means a later alarm. The level and
// message are the same for all, which leaves id, code and hour to tell them apart.
AlarmRecord alarm(std::string id, std::string code, int hour) {
  AlarmRecord record;
  record.id = std::move(id);
  record.date = utc(2025, 1, 5, hour);
  record.code = std::move(code);
  record.level = "error";
  record.message = "Waste tank full";
  return record;
}

// Writes records as the older files hold them: a JSON array whose dates are numbers of seconds
// since the start of 2001. The importer has to read the same coding, or the dates would land in
// the wrong year.
template <class Record>
std::string listJSON(const std::vector<Record>& records) {
  JSONValue::Array elements;
  for (const Record& record : records)
    elements.push_back(record.toJSON(DateCoding::secondsSince2001));
  return JSONValue::array(std::move(elements)).jsonText();
}

// Holds what outlives a single store: the folder, the user defaults and the secrets. A test builds
// a store over them, may drop it, and builds another, which then behaves like the next start of
// the program.
class OlderFilesTest : public ::testing::Test {
 protected:
  // The desktop's data folder differs from the history folder's, as in a sandbox.
  StorageLocations locations() const {
    // `below` puts the older folder and the history folder in the same place. Moving `dataHome`
    // separates them, and without that there would be nothing to copy from one to the other.
    StorageLocations result = StorageLocations::below(folder.path());
    result.dataHome = folder / "sandbox-data";
    return result;
  }
  // Opening the database and the whole import happen in the constructor, so defaults, secrets and
  // files must be in place before this is called. A second call in the same test sees whatever the
  // first store left behind.
  std::unique_ptr<SettingsStore> makeStore() {
    return std::make_unique<SettingsStore>(defaults, secrets, locations());
  }
  fs::path historyFolder() const { return locations().historyDirectory(); }
  fs::path olderFolder() const { return locations().olderHistoryDirectory(); }
  fs::path preferencesFile() const {
    return folder /
           "Library/Containers/com.zelk.Tintwell/Data/Library/Preferences/com.zelk.Tintwell.plist";
  }
  // A real database with an address in it, as an earlier build left it.
  static void makeDatabase(const fs::path& where, const std::string& host) {
    // The database is a local and is gone when the function returns, so the store built afterwards
    // does not find it still open.
    TintwellDatabase database(where);
    database.setSetting(settingsKey::host, host);
  }

  TemporaryFolder folder;
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
};

// Copying from the older folder

TEST_F(OlderFilesTest, CopiesWhatIsMissingAndOnlyWholeDatabasesThatHaveNoCounterpart) {
  // One situation with its expected outcome. The files in the older folder contain "older "
  // followed by their own name, which lets the loop tell a copied file from a different one under
  // the same name.
  struct Case {
    const char* name;
    // Runs after the folders of the previous case were wiped. It gets both paths but has to create
    // whatever it needs, since neither folder exists at that point.
    std::function<void(const fs::path& older, const fs::path& history)> setUp;
    // The address the store reads: which database it opened.
    std::string host;
    // Names that must arrive in the history folder with the older contents and with access for the
    // owner alone.
    std::vector<std::string> copied;
    std::vector<std::string> notCopied;
  };
  // Lies directly in the test folder, outside the three directories wiped between cases, so the
  // link made in a later case still has a target.
  const std::string outside = (folder / "elsewhere.json").string();
  writeFile(outside, "outside the older folder");
  const std::vector<Case> cases = {
      {"no older folder", [](const fs::path&, const fs::path&) {}, "", {}, {"completedJobs.json"}},
      {"history files and a whole database",
       [](const fs::path& older, const fs::path&) {
         fs::create_directories(older);
         // The address stored here is the proof that the database itself came across: `loadHost`
         // can return "older.local" only from that copy.
         makeDatabase(older, "older.local");
         writeFile(older / "completedJobs.json", "older completedJobs.json");
         writeFile(older / "alarmHistory.json.bak", "older alarmHistory.json.bak");
       },
       "older.local",
       {"completedJobs.json", "alarmHistory.json.bak"},
       {}},
      {"a journal without its database",
       [](const fs::path& older, const fs::path&) {
         // A write-ahead journal means something only beside the database it was written for. Left
         // without one it must stay behind, while the JSON file next to it is still copied.
         fs::create_directories(older);
         writeFile(older / "tintwell.sqlite-wal", "older tintwell.sqlite-wal");
         writeFile(older / "cartridgeChanges.json", "older cartridgeChanges.json");
       },
       "",
       {"cartridgeChanges.json"},
       {"tintwell.sqlite-wal"}},
      {"the history folder has a database and files already",
       [](const fs::path& older, const fs::path& history) {
         fs::create_directories(older);
         // Here the older folder has a complete database with its journal, yet the current one
         // must win. Placing the older journal beside the current database would pair it with
         // pages it does not belong to.
         makeDatabase(older, "older.local");
         writeFile(older / "tintwell.sqlite-wal", "older tintwell.sqlite-wal");
         writeFile(older / "completedJobs.json", "older completedJobs.json");
         makeDatabase(history, "current.local");
         writeFile(history / "completedJobs.json", "current");
       },
       "current.local",
       {},
       {"tintwell.sqlite-wal", "completedJobs.json"}},
      {"a symbolic link among the files",
       [outside](const fs::path& older, const fs::path&) {
         fs::create_directories(older);
         // The link must not turn up in the history folder, and it must not stop the ordinary file
         // next to it from being copied.
         fs::create_symlink(outside, older / "completedJobs.json");
         writeFile(older / "alarmHistory.json", "older alarmHistory.json");
       },
       "",
       {"alarmHistory.json"},
       {"completedJobs.json"}},
      {"the older folder is a symbolic link",
       [this](const fs::path& older, const fs::path&) {
         // The real folder holds a file that would be copied if the link were followed. The parent
         // of the older folder is created first because making a link does not create missing
         // directories.
         fs::create_directories(folder / "real-older");
         writeFile(folder / "real-older" / "alarmHistory.json", "older alarmHistory.json");
         fs::create_directories(older.parent_path());
         fs::create_directory_symlink(folder / "real-older", older);
       },
       "",
       {},
       {"alarmHistory.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The history folder lies below `.local` and the older one below `sandbox-data`. Removing a
    // tree deletes a link in it but not the link's target, so `real-older` needs a removal of its
    // own.
    fs::remove_all(folder / ".local");
    fs::remove_all(folder / "sandbox-data");
    fs::remove_all(folder / "real-older");
    c.setUp(olderFolder(), historyFolder());
    const auto store = makeStore();
    EXPECT_EQ(store->databasePlacement(), DatabasePlacement::historyFolder);
    // An empty address means that the store opened a fresh database. The user defaults are not
    // reset between cases, but the setups write addresses into databases alone, so none is carried
    // over that way.
    EXPECT_EQ(store->loadHost(), c.host);
    for (const std::string& name : c.copied) {
      EXPECT_EQ(fileBytes(historyFolder() / name), "older " + name) << name;
      EXPECT_EQ(test_support::permissionBits(historyFolder() / name), 0600U) << name;
    }
    for (const std::string& name : c.notCopied) {
      // The name may well exist with other contents, as `completedJobs.json` does with "current"
      // when the history folder already had one. What must not be there are the older bytes.
      EXPECT_NE(fileBytes(historyFolder() / name), "older " + name) << name;
      EXPECT_FALSE(fs::is_symlink(historyFolder() / name)) << name;
    }
    // No temporary copy is left behind.
    for (const auto& entry : fs::directory_iterator(historyFolder())) {
      // A name with a leading dot in this folder would be a copy that was not moved to its final
      // name.
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
  }
}

TEST_F(OlderFilesTest, AnOlderFolderThatIsTheHistoryFolderWrittenOtherwiseIsLeftAlone) {
  StorageLocations same = StorageLocations::below(folder.path());
  // Spells the same directory with a dot, a step up and back down, and a trailing separator. Paths
  // compare by their written parts, so the assertion below confirms that the two differ as text
  // while leading to one folder.
  same.dataHome = folder / ".local" / "." / "share" / ".." / "share" / "";
  ASSERT_NE(same.olderHistoryDirectory(), same.historyDirectory());
  fs::create_directories(same.historyDirectory());
  writeFile(same.historyDirectory() / "completedJobs.json",
            listJSON(std::vector{job("T1", "Mug", 1)}));
  SettingsStore store(defaults, secrets, same);
  // The file is still there to be imported afterwards, and its job appears once.
  EXPECT_THAT(store.database().loadCompletedJobs(),
              ElementsAre(Field(&CompletedJobRecord::taskID, "T1")));
}

// Older JSON history files

TEST_F(OlderFilesTest, HistoryFilesFillOnlyEmptyTables) {
  fs::create_directories(historyFolder());
  {
    // The inner scope closes this database before the store opens the same file.
    TintwellDatabase database(historyFolder());
    database.replaceAlarms({alarm("A-stored", "5027", 1)});
  }
  // Neither of these two ids is in the table, yet neither is added: one stored alarm is enough to
  // rule out the whole file. The decision is made table by table, so the empty job table is still
  // filled.
  writeFile(historyFolder() / "alarmHistory.json",
            listJSON(std::vector{alarm("A-file-1", "5028", 2), alarm("A-file-2", "5029", 3)}));
  writeFile(historyFolder() / "completedJobs.json", listJSON(std::vector{job("T1", "Mug", 1)}));
  const auto store = makeStore();
  EXPECT_THAT(store->database().loadAlarms(), ElementsAre(Field(&AlarmRecord::id, "A-stored")));
  EXPECT_THAT(store->database().loadCompletedJobs(),
              ElementsAre(Field(&CompletedJobRecord::taskID, "T1")));
  // The files stay where they are.
  EXPECT_TRUE(fs::exists(historyFolder() / "completedJobs.json"));
}

TEST_F(OlderFilesTest, TheCopyIsReadOnlyWhenTheMainFileCannotBeRead) {
  const std::string copy = listJSON(std::vector{job("T-copy", "From the copy", 2)});
  // `makeMain` puts something, or nothing, at the main file's path, while a good `.bak` with the
  // job "T-copy" lies beside it in every case. `imported` lists the task ids expected in the
  // table.
  struct Case {
    const char* name;
    std::function<void(const fs::path& main)> makeMain;
    std::vector<std::string> imported;
  };
  // The copy steps in when the main path is missing or is not a regular file. Once a regular file
  // is there, its contents decide: if they are refused, nothing is imported and the good copy is
  // not used instead.
  const std::vector<Case> cases = {
      {"main file missing", [](const fs::path&) {}, {"T-copy"}},
      {"main file is a folder",
       [](const fs::path& main) { fs::create_directory(main); },
       {"T-copy"}},
      {"main file is a symbolic link",
       [](const fs::path& main) {
         fs::create_symlink(main.parent_path() / "completedJobs.json.bak", main);
       },
       {"T-copy"}},
      {"main file holds broken JSON",
       [](const fs::path& main) { writeFile(main, "[{\"taskID\": "); },
       {}},
      {"main file holds a record of the wrong shape",
       [](const fs::path& main) {
         // This parses as JSON, but `name` is a number where text belongs.
         writeFile(main, "[{\"taskID\": \"T9\", \"name\": 5, \"status\": \"X\"}]");
       },
       {}},
      {"main file holds a fraction where a whole number belongs",
       [](const fs::path& main) {
         writeFile(main,
                   "[{\"taskID\": \"T9\", \"name\": \"Mug\", \"status\": \"FINISHED\", "
                   "\"processingTime\": 1.5}]");
       },
       {}},
      {"main file holds a date out of range",
       [](const fs::path& main) {
         // 1e300 is a valid JSON number and fits a double, but as a count of seconds it lies far
         // beyond any date a time point can hold. It has to be refused before it is converted.
         writeFile(main,
                   "[{\"taskID\": \"T9\", \"name\": \"Mug\", \"status\": \"FINISHED\", "
                   "\"finishTime\": 1e300}]");
       },
       {}},
      {"main file is good",
       [](const fs::path& main) {
         // Main file and copy are both good here. Only "T-main" may appear, so the two are not
         // merged.
         writeFile(main, listJSON(std::vector{job("T-main", "Main", 3)}));
       },
       {"T-main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the database away along with the files. A job imported in one case would otherwise
    // leave the table filled, and the next case would import nothing for that reason alone.
    fs::remove_all(folder / ".local");
    fs::create_directories(historyFolder());
    writeFile(historyFolder() / "completedJobs.json.bak", copy);
    c.makeMain(historyFolder() / "completedJobs.json");
    const auto store = makeStore();
    std::vector<std::string> ids;
    for (const auto& record : store->database().loadCompletedJobs()) ids.push_back(record.taskID);
    EXPECT_EQ(ids, c.imported);
  }
}

// Reading a large older file costs seconds at every start while its table stays empty; one
// that was refused is not read again until it changes.
TEST_F(OlderFilesTest, AFileThatWasRefusedIsNotReadAgainUntilItChanges) {
  fs::create_directories(historyFolder());
  const fs::path main = historyFolder() / "completedJobs.json";
  const std::string good = listJSON(std::vector{job("T-main", "Main", 3)});
  // Broken, and as long as the good list, so that the good list can take its place unseen.
  std::string broken = "[{\"taskID\": ";
  // The good list is the longer text, so this pads with spaces. JSON allows trailing blanks, which
  // leaves the text broken for the same reason as before: the object is never closed.
  broken.resize(good.size(), ' ');
  writeFile(main, broken);
  // Valid JSON, but an object instead of a list, so this file is refused as well.
  writeFile(historyFolder() / "alarmHistory.json", "{}");
  // The store is dropped at the end of this statement. What it leaves behind is the note that both
  // files were refused, which the next stores must find.
  makeStore();
  const auto stamp = fs::last_write_time(main);

  // The same file as far as its inode, size and time tell: not read, so the good list is
  // not seen. Written in place, so the inode stays.
  {
    // Opening for reading and writing together does not empty the file, so the equally long text
    // replaces the old bytes exactly.
    std::fstream out(main, std::ios::in | std::ios::out | std::ios::binary);
    out.write(good.data(), static_cast<std::streamsize>(good.size()));
  }
  // Must follow the block above: closing the stream flushes the text, and that write would move
  // the time forward again if the old stamp had been set earlier.
  fs::last_write_time(main, stamp);
  {
    const auto store = makeStore();
    // The file holds a perfectly good list by now, so an empty table shows that it was skipped and
    // not merely refused a second time.
    EXPECT_TRUE(store->database().loadCompletedJobs().empty());
    EXPECT_TRUE(store->database().loadAlarms().empty());
  }

  // Changed since: read again.
  fs::last_write_time(main, stamp + std::chrono::seconds(1));
  // One second's difference in the time stamp is enough to have the file read, and the list that
  // was already in it arrives.
  const auto store = makeStore();
  EXPECT_THAT(store->database().loadCompletedJobs(),
              ElementsAre(Field(&CompletedJobRecord::taskID, "T-main")));
  EXPECT_TRUE(store->database().loadAlarms().empty());
}

TEST_F(OlderFilesTest, RepeatedIdsAreMergedAndPlaceholderChangesDropped) {
  fs::create_directories(historyFolder());
  // Two records of one task, of which the first has no name and no processing time. The merged job
  // must carry both values from the second.
  CompletedJobRecord first = job("T1", "", 1);
  CompletedJobRecord second = job("T1", "Mug", 1);
  second.processingTime = 90;
  writeFile(historyFolder() / "completedJobs.json",
            listJSON(std::vector{first, second, job("T2", "Cup", 2)}));
  // "C1" appears twice and is kept once. "C3" goes from OLD3 to NEW3, which is the placeholder
  // pattern, and is dropped. "C4" has the same old serial but a new one that does not fit the
  // pattern, so it stays.
  writeFile(historyFolder() / "cartridgeChanges.json",
            listJSON(std::vector{change("C1", "S1", "S2"), change("C1", "S1", "S2"),
                                 change("C3", "OLD3", "NEW3"), change("C4", "OLD3", "X4")}));
  writeFile(historyFolder() / "alarmHistory.json",
            listJSON(std::vector{alarm("A1", "5027", 1), alarm("A1", "5027", 1),
                                 alarm("A2", "5028", 4)}));
  const auto store = makeStore();

  const auto jobs = store->database().loadCompletedJobs();
  ASSERT_EQ(jobs.size(), 2U);
  // Jobs load newest first: T2 finished on 2 March and takes index 0, and T1 of 1 March follows.
  EXPECT_EQ(jobs[1].taskID, "T1");
  EXPECT_EQ(jobs[1].name, "Mug");
  EXPECT_EQ(jobs[1].processingTime, 90);
  EXPECT_THAT(store->database().loadCartridgeChanges(),
              ElementsAre(Field(&CartridgeChangeRecord::id, "C4"),
                          Field(&CartridgeChangeRecord::id, "C1")));
  // (Ids without a time stamp are rebuilt from code, message and date when read.)
  EXPECT_THAT(store->database().loadAlarms(),
              ElementsAre(Field(&AlarmRecord::code, "5028"), Field(&AlarmRecord::code, "5027")));
}

// Older user defaults

TEST_F(OlderFilesTest, UserDefaultsFillMissingRowsWithCheckedValues) {
  // The same event is put into the list twice below. Its id is the same both times, so one row
  // must come out.
  JobEvent event;
  event.id = UUID::random();
  event.date = utc(2025, 4, 1);
  event.title = "Job finished";
  event.detail = "Mug";
  defaults.setValue(defaultsKey::jobEvents, DefaultsData{listJSON(std::vector{event, event})});
  // The blanks and the line break around the address must be gone when it is stored.
  defaults.setValue(defaultsKey::printerHost, std::string("  older.local \n"));
  defaults.setValue(defaultsKey::cartridgeCosts, DefaultsData{"{\"UV-C\":40}"});
  // Text that is not JSON and a date that is not a number must leave no row at all, so that the
  // settings count as unset and not as damaged.
  defaults.setValue(defaultsKey::studioLogFileMTimes, DefaultsData{"not JSON"});
  defaults.setValue(defaultsKey::initialSetupDate, std::numeric_limits<double>::quiet_NaN());
  // False is a value like any other and must be stored as "0". Treating it as missing would lose
  // the user's choice.
  defaults.setValue(defaultsKey::cartridgeGalleryExpanded, false);
  defaults.setValue(defaultsKey::pairingToken, std::string("older-token"));
  const auto store = makeStore();
  auto& database = store->database();

  EXPECT_EQ(database.stringSetting(settingsKey::host), "older.local");
  EXPECT_EQ(database.stringSetting(settingsKey::cartridgeCosts), "{\"UV-C\":40}");
  EXPECT_EQ(database.stringSetting(settingsKey::studioLogFileMTimes), std::nullopt);
  EXPECT_EQ(database.stringSetting(settingsKey::initialSetupDate), std::nullopt);
  EXPECT_EQ(database.stringSetting(settingsKey::cartridgeGalleryExpanded), "0");
  EXPECT_THAT(database.loadJobEvents(50), ElementsAre(Field(&JobEvent::detail, "Mug")));
  // The token moved into the secret store; the other defaults stay as mirrors.
  EXPECT_EQ(secrets.held(), (PairingCredentials{"older-token", ""}));
  EXPECT_EQ(defaults.value(defaultsKey::pairingToken), std::nullopt);
  EXPECT_TRUE(defaults.value(defaultsKey::printerHost).has_value());
}

TEST_F(OlderFilesTest, RowsThatExistAreNeverReplacedByUserDefaults) {
  {
    const auto store = makeStore();
    // Saving an address also writes its user default, so the older values below have to be set
    // after this block or they would be overwritten.
    store->saveHost("current.local");
    store->saveInitialSetupDate(utc(2025, 1, 1));
  }
  defaults.setValue(defaultsKey::printerHost, std::string("older.local"));
  // A usable number, unlike the NaN in the test above, so it is the existing row that keeps it
  // out.
  defaults.setValue(defaultsKey::initialSetupDate, 1.0);
  const auto store = makeStore();
  EXPECT_EQ(store->loadHost(), "current.local");
  EXPECT_EQ(store->loadInitialSetupDate(), utc(2025, 1, 1));
}

// The sandboxed build's preferences file

struct PlistDeleter {
  // Frees the dictionary together with the nodes that were put into it.
  void operator()(plist_t node) const { plist_free(node); }
};

enum class PlistFormat { xml, binary };

// The library allocates the buffer, so it is copied and then released here. The copy goes by the
// returned length because a binary list may contain zero bytes.
std::string plistBytes(plist_t dictionary, PlistFormat format) {
  char* bytes = nullptr;
  uint32_t length = 0;
  if (format == PlistFormat::xml) {
    plist_to_xml(dictionary, &bytes, &length);
  } else {
    plist_to_bin(dictionary, &bytes, &length);
  }
  std::string out(bytes, length);
  std::free(bytes);
  return out;
}

class PreferencesFileTest : public OlderFilesTest,
                            public ::testing::WithParamInterface<PlistFormat> {
 protected:
  // A preferences file with each entry as `entries` gives it (nullptr leaves it out).
  void writePreferences(const std::vector<std::pair<const char*, plist_t>>& entries) {
    std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter> dictionary(plist_new_dict());
    for (const auto& [key, value] : entries) {
      // The dictionary takes over the node, so callers create nodes inline and do not free them.
      if (value != nullptr) plist_dict_set_item(dictionary.get(), key, value);
    }
    fs::create_directories(preferencesFile().parent_path());
    writeFile(preferencesFile(), plistBytes(dictionary.get(), GetParam()));
  }
  static plist_t data(std::string_view bytes) { return plist_new_data(bytes.data(), bytes.size()); }
};

TEST_P(PreferencesFileTest, ImportsEachEntryOfTheRightTypeOnce) {
  // Every entry has the type its setting expects: text for address and token, data for the costs,
  // a real for the date and a boolean for the switch. The last key belongs to no setting and must
  // do no harm.
  writePreferences({{"printerHost", plist_new_string(" printer.local\n")},
                    {"pairingToken", plist_new_string("container-token")},
                    {"cartridgeCosts", data("{\"UV-M\":33.5}")},
                    {"initialSetupDate", plist_new_real(757382400.0)},
                    {"cartridgeGalleryExpanded", plist_new_bool(0)},
                    {"unrelated", plist_new_uint(7)}});
  {
    const auto store = makeStore();
    auto& database = store->database();
    EXPECT_EQ(database.stringSetting(settingsKey::host), "printer.local");
    // An imported value goes to two places, the settings table and the user defaults, and both get
    // the trimmed text.
    EXPECT_EQ(defaults.value(defaultsKey::printerHost),
              DefaultsValue(std::string("printer.local")));
    EXPECT_EQ(store->loadPairingToken(), "container-token");
    EXPECT_EQ(database.stringSetting(settingsKey::cartridgeCosts), "{\"UV-M\":33.5}");
    EXPECT_EQ(defaults.value(defaultsKey::cartridgeCosts),
              DefaultsValue(DefaultsData{"{\"UV-M\":33.5}"}));
    // Seconds since the start of 2001: the 24 years up to 2025 have 8,766 days, and 8,766 times
    // 86,400 is 757,382,400. That is why the date loads as 1 January 2025.
    EXPECT_EQ(database.stringSetting(settingsKey::initialSetupDate), "757382400.0");
    EXPECT_EQ(store->loadInitialSetupDate(), utc(2025, 1, 1));
    EXPECT_EQ(database.stringSetting(settingsKey::cartridgeGalleryExpanded), "0");
    EXPECT_EQ(database.stringSetting(settingsKey::sandboxPrefsMigrated), "1");
    // With the address cleared, a stored value no longer stands in the way of an import, which
    // leaves the marker as the thing under test.
    store->saveHost("");
  }
  // The file changed, the address is gone: the marker keeps the file from being read again.
  writePreferences({{"printerHost", plist_new_string("other.local")}});
  const auto store = makeStore();
  EXPECT_EQ(store->loadHost(), "");
}

TEST_P(PreferencesFileTest, EntriesOfAnotherTypeOrBlankAreSkippedAndTheMarkerWrittenAllTheSame) {
  // The address has the right type but is blank once trimmed. The other entries look convertible,
  // such as the text "757382400" for a date or "false" for a switch, yet the type has to match and
  // nothing is converted.
  writePreferences({{"printerHost", plist_new_string(" \t\n")},
                    {"pairingToken", plist_new_uint(12)},
                    {"cartridgeCosts", plist_new_string("{\"UV-M\":33.5}")},
                    {"initialSetupDate", plist_new_string("757382400")},
                    {"cartridgeGalleryExpanded", plist_new_string("false")}});
  const auto store = makeStore();
  auto& database = store->database();
  for (const std::string_view key : std::initializer_list<std::string_view>{
           settingsKey::host, settingsKey::cartridgeCosts, settingsKey::initialSetupDate,
           settingsKey::cartridgeGalleryExpanded}) {
    // No row at all is expected, not an empty one, so the settings keep counting as unset.
    EXPECT_EQ(database.stringSetting(key), std::nullopt) << key;
  }
  EXPECT_EQ(store->loadPairingToken(), "");
  EXPECT_EQ(database.stringSetting(settingsKey::sandboxPrefsMigrated), "1");
}

TEST_P(PreferencesFileTest, StoredValuesWin) {
  {
    const auto store = makeStore();
    store->saveHost("current.local");
    store->savePairingToken("current-token");
    store->saveCartridgeGalleryExpanded(true);
    // The first start found no preferences file and wrote the marker even so. Unless it is taken
    // away, the next start would not look at the file, and the test would pass without comparing
    // anything.
    store->database().setSetting(settingsKey::sandboxPrefsMigrated, std::nullopt);
  }
  writePreferences({{"printerHost", plist_new_string("printer.local")},
                    {"pairingToken", plist_new_string("container-token")},
                    {"cartridgeGalleryExpanded", plist_new_bool(0)}});
  const auto store = makeStore();
  EXPECT_EQ(store->loadHost(), "current.local");
  EXPECT_EQ(store->loadPairingToken(), "current-token");
  EXPECT_TRUE(store->loadCartridgeGalleryExpanded());
}

TEST_P(PreferencesFileTest, TheMarkerWaitsUntilTheSecretStoreHasTakenTheToken) {
  writePreferences({{"printerHost", plist_new_string("printer.local")},
                    {"pairingToken", plist_new_string("container-token")}});
  // Has to be set before the store is built, because the token is handed over during the start.
  secrets.failWrites = true;
  {
    const auto store = makeStore();
    // Kept for this run; the file stays to be read again.
    EXPECT_EQ(store->loadPairingToken(), "container-token");
    // Writing the marker now would lose the token at the next start, since it is in the file but
    // not in the secret store. The address is imported all the same.
    EXPECT_EQ(store->database().stringSetting(settingsKey::sandboxPrefsMigrated), std::nullopt);
    EXPECT_EQ(store->loadHost(), "printer.local");
  }
  EXPECT_EQ(secrets.held(), std::nullopt);

  secrets.failWrites = false;
  // The second start finds no marker, reads the file again and can now hand over the token. The
  // address it stored the first time is unaffected by the second reading.
  const auto store = makeStore();
  EXPECT_EQ(secrets.held(), (PairingCredentials{"container-token", ""}));
  EXPECT_EQ(store->database().stringSetting(settingsKey::sandboxPrefsMigrated), "1");
  EXPECT_EQ(store->loadHost(), "printer.local");
}

// The names become part of the test names, where letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(BothFormats, PreferencesFileTest,
                         ::testing::Values(PlistFormat::xml, PlistFormat::binary),
                         [](const auto& info) {
                           return info.param == PlistFormat::xml ? "xml" : "binary";
                         });

TEST_F(OlderFilesTest, AMissingOrUnreadablePreferencesFileStillWritesTheMarker) {
  // Three ways to have nothing to import: no file, for which the empty string stands, a file that
  // is no property list, and a proper list whose root is an array and not a dictionary.
  for (const std::string& contents :
       {std::string(), std::string("not a property list"),
        std::string("<?xml version=\"1.0\"?><plist><array/></plist>")}) {
    SCOPED_TRACE(contents);
    // The marker lives in the database below `.local`. If it stayed, the later rounds would find
    // the one from the round before and prove nothing.
    fs::remove_all(folder / ".local");
    fs::remove_all(folder / "Library");
    if (!contents.empty()) {
      fs::create_directories(preferencesFile().parent_path());
      writeFile(preferencesFile(), contents);
    }
    const auto store = makeStore();
    EXPECT_EQ(store->database().stringSetting(settingsKey::sandboxPrefsMigrated), "1");
    EXPECT_EQ(store->loadHost(), "");
  }
}

}  // namespace
}  // namespace tintwell::store
