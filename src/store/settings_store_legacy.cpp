// What earlier builds left outside the database: history files beside it or in the desktop's
// data folder, values in the user defaults, and a sandboxed build's preferences file. Each
// step adds only what is missing and reports nothing; the next start tries again.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/json_coding.hpp"
#include "base/system_log.hpp"
#include "base/unicode_text.hpp"
#include "store/defaults_values.hpp"
#include "store/private_files.hpp"
#include "store/property_list_file.hpp"
#include "store/settings_keys.hpp"
#include "store/settings_store.hpp"
#include "store/settings_values.hpp"
#include "studio_import/log_text.hpp"

namespace tintwell::store {
namespace {

constexpr std::string_view logCategory = "settings";
constexpr std::size_t maxOlderHistoryFileBytes = std::size_t{256} << 20;
constexpr std::size_t maxPreferencesFileBytes = std::size_t{16} << 20;

constexpr std::array<const char*, 6> olderHistoryFiles = {
    "completedJobs.json",        "completedJobs.json.bak", "cartridgeChanges.json",
    "cartridgeChanges.json.bak", "alarmHistory.json",      "alarmHistory.json.bak",
};
// The database with its journal companions. They only make sense together: a journal put
// beside another database would be replayed into it.
constexpr std::array<const char*, 3> databaseFiles = {"tintwell.sqlite", "tintwell.sqlite-wal",
                                                      "tintwell.sqlite-shm"};

void logProblem(std::string_view what, std::string_view detail) {
  writeLog(LogLevel::error, logCategory, std::string(what) + ": ", detail);
}

// The path without "." and ".." components or a trailing separator; links stay unresolved.
std::filesystem::path standardised(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) {
    normal = normal.parent_path();
  }
  return normal;
}

// What an older history file is on disk; a file that changes in any of these is another file.
std::optional<std::string> fileIdentity(const std::filesystem::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) return std::nullopt;
  return std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) + ":" +
         std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

// The older history files that were read once and refused. Reading one can take seconds and
// gigabytes, and it would not decode the next time either; a file that changed is tried again.
class RefusedOlderFiles {
 public:
  explicit RefusedOlderFiles(TintwellDatabase& database) : database_(database) {
    try {
      const auto text = database_.stringSetting(settingsKey::refusedOlderHistoryFiles);
      if (!text) return;
      const JSONValue json = JSONValue::parse(*text);
      if (const auto* members = json.objectValue()) files_ = *members;
    } catch (const std::exception&) {
      // Not readable: every file is tried again, and the row is written anew.
    }
  }

  bool isStillRefused(const std::filesystem::path& file) const {
    const auto found = files_.find(file.filename().string());
    if (found == files_.end()) return false;
    const auto identity = fileIdentity(file);
    return identity && found->second.stringValue() && *found->second.stringValue() == *identity;
  }

  void record(const std::filesystem::path& file) {
    const auto identity = fileIdentity(file);
    if (!identity) return;
    files_.insert_or_assign(file.filename().string(), JSONValue::string(*identity));
    try {
      database_.setSetting(settingsKey::refusedOlderHistoryFiles,
                           JSONValue::object(files_).jsonText());
    } catch (const std::exception& error) {
      logProblem("The refused older history file was not recorded", error.what());
    }
  }

 private:
  TintwellDatabase& database_;
  JSONValue::Object files_;
};

// The list in an older history file: the main file, or its copy when the main file cannot be
// read at all. A file that reads but does not decode ends the import of that list, now and at
// later starts until it changes.
template <class Record>
std::optional<std::vector<Record>> olderHistoryList(const std::filesystem::path& folder,
                                                    const std::string& name, std::string_view what,
                                                    RefusedOlderFiles& refused) {
  for (const std::filesystem::path& file : {folder / name, folder / (name + ".bak")}) {
    if (refused.isStillRefused(file)) return std::nullopt;
    FileBytes read = readRegularFile(file, maxOlderHistoryFileBytes);
    if (!read.bytes) continue;
    try {
      const JSONValue json = JSONValue::parse(*read.bytes);
      const JSONValue::Array* elements = json.arrayValue();
      if (elements == nullptr) throw JSONDecodingError(std::string(what) + ": not a JSON array");
      std::vector<Record> records;
      records.reserve(elements->size());
      for (const JSONValue& element : *elements) {
        records.push_back(Record::fromJSON(element, DateCoding::secondsSince2001));
      }
      return records;
    } catch (const std::exception& error) {
      logProblem("An older history file was not imported", error.what());
      refused.record(file);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// One record per id: a file written by hand or by a faulty build may repeat one, and the
// table takes each id once.
std::vector<JobEvent> withoutRepeatedIDs(std::vector<JobEvent> events) {
  std::set<UUID> seen;
  std::erase_if(events, [&](const JobEvent& event) { return !seen.insert(event.id).second; });
  return events;
}

}  // namespace

void SettingsStore::copyLegacyHistoryFolder(const std::filesystem::path& historyDirectory) {
  const std::filesystem::path older = locations_.olderHistoryDirectory();
  if (older.empty() || standardised(older) == standardised(historyDirectory)) return;
  std::error_code error;
  // The older folder itself is taken only as what it is, not as the target of a link.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(older, error))) return;
  std::filesystem::create_directories(historyDirectory, error);

  for (const char* name : olderHistoryFiles) {
    if (!somethingExistsAt(older / name) || somethingExistsAt(historyDirectory / name)) continue;
    if (!copyFileWithoutFollowingLinks(older / name, historyDirectory / name)) {
      logProblem("An older history file could not be copied", name);
    }
  }

  // The database only as a whole: its main file and the companions it has, and only where
  // the history folder holds none of the three.
  if (!somethingExistsAt(older / databaseFiles[0])) return;
  for (const char* name : databaseFiles) {
    if (somethingExistsAt(historyDirectory / name)) return;
  }
  std::vector<std::filesystem::path> placed;
  for (const char* name : databaseFiles) {
    if (!somethingExistsAt(older / name)) continue;
    if (copyFileWithoutFollowingLinks(older / name, historyDirectory / name)) {
      placed.push_back(historyDirectory / name);
      continue;
    }
    logProblem("The older database could not be copied", name);
    for (const auto& file : placed) std::filesystem::remove(file, error);
    return;
  }
}

void SettingsStore::migrateLegacyStorageIfNeeded() {
  const auto replaceSilently = [](std::string_view what, auto&& write) {
    try {
      write();
    } catch (const std::exception& error) {
      logProblem(std::string("Older ") + std::string(what) + " were not imported", error.what());
    }
  };

  RefusedOlderFiles refused(*database_);
  if (database_->completedJobsAreEmpty()) {
    if (auto older = olderHistoryList<CompletedJobRecord>(historyDirectory_, "completedJobs.json",
                                                          "completed jobs", refused)) {
      CompletedJobList jobs;
      upsertCompletedJobs(*older, jobs);
      if (!jobs.empty()) replaceSilently("jobs", [&] { database_->replaceCompletedJobs(jobs); });
    }
  }

  if (database_->cartridgeChangesAreEmpty()) {
    if (auto older = olderHistoryList<CartridgeChangeRecord>(
            historyDirectory_, "cartridgeChanges.json", "cartridge changes", refused)) {
      std::vector<CartridgeChangeRecord> changes;
      upsertCartridgeChanges(removingPlaceholderCartridgeChanges(std::move(*older)), changes);
      if (!changes.empty()) {
        replaceSilently("cartridge changes", [&] { database_->replaceCartridgeChanges(changes); });
      }
    }
  }

  if (database_->alarmsAreEmpty()) {
    if (auto older = olderHistoryList<AlarmRecord>(historyDirectory_, "alarmHistory.json", "alarms",
                                                   refused)) {
      std::vector<AlarmRecord> alarms;
      upsertAlarms(*older, alarms);
      if (!alarms.empty()) replaceSilently("alarms", [&] { database_->replaceAlarms(alarms); });
    }
  }

  if (database_->loadJobEvents(1).empty()) {
    if (const auto bytes = defaultsBytes(defaults_, defaultsKey::jobEvents)) {
      if (auto events = settingsValue::eventsFrom(*bytes)) {
        const auto kept = withoutRepeatedIDs(std::move(*events));
        replaceSilently("events", [&] { database_->replaceEvents(kept, eventLimit); });
      }
    }
  }

  // Settings the user defaults still hold from before the database had them.
  const auto missing = [&](std::string_view key) { return !database_->stringSetting(key); };
  std::vector<std::pair<std::string_view, std::string>> rows;
  if (missing(settingsKey::host)) {
    // Stored trimmed, as every address is.
    std::string host = trimmed(defaultsText(defaults_, defaultsKey::printerHost).value_or(""));
    if (!host.empty()) rows.emplace_back(settingsKey::host, std::move(host));
  }
  for (const auto& [key, isReadable] :
       {std::pair{
            std::string_view(settingsKey::cartridgeCosts),
            +[](std::string_view text) { return settingsValue::pricesFrom(text).has_value(); }},
        std::pair{std::string_view(settingsKey::studioLogFileMTimes), +[](std::string_view text) {
                    return settingsValue::modificationTimesFrom(text).has_value();
                  }}}) {
    if (!missing(key)) continue;
    // The user default of the same name holds the same JSON as data.
    const auto bytes = defaultsBytes(defaults_, key);
    if (bytes && isValidUtf8(*bytes) && isReadable(*bytes)) rows.emplace_back(key, *bytes);
  }
  if (missing(settingsKey::initialSetupDate)) {
    const auto seconds = defaultsDouble(defaults_, defaultsKey::initialSetupDate);
    if (const auto date = seconds ? settingsValue::dateFromSeconds(*seconds) : std::nullopt) {
      rows.emplace_back(settingsKey::initialSetupDate, settingsValue::dateText(*date));
    }
  }
  if (missing(settingsKey::cartridgeGalleryExpanded)) {
    if (const auto expanded = defaultsBool(defaults_, defaultsKey::cartridgeGalleryExpanded)) {
      rows.emplace_back(settingsKey::cartridgeGalleryExpanded, settingsValue::boolText(*expanded));
    }
  }
  if (!rows.empty()) {
    replaceSilently("settings", [&] {
      database_->write([&](TintwellDatabase::Transaction& transaction) {
        for (const auto& [key, text] : rows) transaction.setSetting(key, text);
      });
    });
  }

  // Moves an older copy of the token into the secret store; the secret store is asked only
  // when there is one, since it may be slow to answer.
  if (defaults_.value(defaultsKey::pairingToken) ||
      database_->stringSetting(settingsKey::pairingToken)) {
    (void)loadPairingCredentials();
  }
}

void SettingsStore::migrateSandboxPreferencesIfNeeded() {
  if (database_->stringSetting(settingsKey::sandboxPrefsMigrated) == "1") return;
  const std::filesystem::path file = locations_.home / "Library" / "Containers" /
                                     "com.zelk.Tintwell" / "Data" / "Library" / "Preferences" /
                                     "com.zelk.Tintwell.plist";
  const auto preferences = readPropertyListDictionary(file, maxPreferencesFileBytes);
  const auto entry = [&]<class T>(std::string_view key) -> const T* {
    if (!preferences) return nullptr;
    const auto found = preferences->find(key);
    return found == preferences->end() ? nullptr : std::get_if<T>(&found->second);
  };
  const auto missing = [&](std::string_view key) { return !database_->stringSetting(key); };

  std::optional<std::string> host;
  if (const auto* text = entry.operator()<std::string>("printerHost"); text && loadHost().empty()) {
    if (std::string value = trimmed(*text); !value.empty()) host = std::move(value);
  }
  std::optional<std::string> costs;
  if (const auto* data = entry.operator()<DefaultsData>("cartridgeCosts");
      data && missing(settingsKey::cartridgeCosts) && isValidUtf8(data->bytes) &&
      settingsValue::pricesFrom(data->bytes)) {
    costs = data->bytes;
  }
  std::optional<Instant> setupDate;
  if (const auto* seconds = entry.operator()<double>("initialSetupDate");
      seconds && missing(settingsKey::initialSetupDate)) {
    setupDate = settingsValue::dateFromSeconds(*seconds);
  }
  std::optional<bool> expanded;
  if (const auto* flag = entry.operator()<bool>("cartridgeGalleryExpanded");
      flag && missing(settingsKey::cartridgeGalleryExpanded)) {
    expanded = *flag;
  }

  // The token moves first: once the marker is written the file is never read again, so a
  // secret store that refuses the token today must leave the import for the next start.
  bool tokenMoved = true;
  if (const auto* token = entry.operator()<std::string>("pairingToken"); token && !token->empty()) {
    if (loadPairingToken().empty()) tokenMoved = savePairingToken(*token);
  }

  // The marker lands with the values, so a failed write leaves the import for the next start.
  try {
    database_->write([&](TintwellDatabase::Transaction& transaction) {
      if (host) transaction.setSetting(settingsKey::host, *host);
      if (costs) transaction.setSetting(settingsKey::cartridgeCosts, *costs);
      if (setupDate)
        transaction.setSetting(settingsKey::initialSetupDate, settingsValue::dateText(*setupDate));
      if (expanded)
        transaction.setSetting(settingsKey::cartridgeGalleryExpanded,
                               settingsValue::boolText(*expanded));
      if (tokenMoved) transaction.setSetting(settingsKey::sandboxPrefsMigrated, "1");
    });
  } catch (const std::exception& error) {
    logProblem("The earlier build's preferences were not imported", error.what());
    return;
  }
  if (host) defaults_.setValue(defaultsKey::printerHost, *host);
  if (costs) defaults_.setValue(defaultsKey::cartridgeCosts, DefaultsData{*costs});
  if (setupDate) {
    defaults_.setValue(defaultsKey::initialSetupDate,
                       secondsFromInstant(*setupDate, DateCoding::secondsSince2001));
  }
  if (expanded) defaults_.setValue(defaultsKey::cartridgeGalleryExpanded, *expanded);
}

}  // namespace tintwell::store
