/*
 * Keeps the settings, the pairing credentials and the history lists, with the database as first
 * source and the user defaults as a second one for some values. Construction claims the history
 * folder, takes the instance lock, opens a database and runs the migrations, in that order, so the
 * other methods can count on an open database. Saves that keep a user-defaults copy write the row
 * first and the copy after it, because the loads fall back to that copy. Credentials go through
 * the secret store instead, and runCredentials_ overrides it for the rest of a run in which it
 * refused a change.
 */
#include "store/settings_store.hpp"

#include <cstdlib>
#include <string>
#include <system_error>
#include <variant>

#include "base/number_text.hpp"
#include "base/regex.hpp"
#include "base/system_log.hpp"
#include "base/unicode_text.hpp"
#include "store/defaults_values.hpp"
#include "store/private_folder.hpp"
#include "store/settings_keys.hpp"
#include "store/settings_values.hpp"
#include "store/temporary_directory.hpp"
#include "studio_import/studio_log_import.hpp"
#include "studio_import/studio_logs_directory.hpp"

namespace tintwell::store {
namespace {

constexpr std::string_view logCategory = "settings";

// Older history files an earlier build kept beside the database.
constexpr const char* legacyHistoryFiles[] = {
    "completedJobs.json",        "completedJobs.json.bak", "cartridgeChanges.json",
    "cartridgeChanges.json.bak", "alarmHistory.json",      "alarmHistory.json.bak",
};

// Shared by the locations object and the static default, so both name the same folder for the same
// home.
std::filesystem::path historyFolderBelow(const std::filesystem::path& home) {
#ifdef __APPLE__
  return home / "Library" / "Application Support" / "Tintwell";
#else
  return home / ".local" / "share" / "Tintwell";
#endif
}

// The search accepts a match anywhere in the text, so the pattern has to bring its own ^ and $.
// Without a usable regex the answer is false.
bool matchesWhole(std::string_view pattern, std::string_view text) {
  const auto regex = cachedRegex(pattern);
  return regex && regex->firstMatch(text).has_value();
}

void logProblem(std::string_view what, std::string_view detail) {
  writeLog(LogLevel::error, logCategory, std::string(what) + ": ", detail);
}

// The stored text of a value. One that has none (it would not read back the same) fails like
// a write the database refused, so that no caller takes it for stored.
std::string storableText(std::string_view key, std::optional<std::string> text) {
  if (!text) throw DatabaseError::encodeFailed(std::string(key));
  return std::move(*text);
}

std::string storableJSON(std::string_view key, const JSONValue& value) {
  return storableText(key, settingsValue::storableJSONText(value));
}

// The value of a row whose text `decode` reads; the setting's default when the row is missing
// or cannot be read.
template <class T>
T decodedRow(TintwellDatabase& database, const Setting<T>& setting,
             std::optional<T> (*decode)(std::string_view)) {
  // The setting serves as the key here and supplies the default below, so a row cannot be paired
  // with another row's default.
  const auto text = database.stringSetting(setting);
  std::optional<T> value = text ? decode(*text) : std::nullopt;
  return value ? std::move(*value) : setting.defaultValue();
}

}  // namespace

// Locations

StorageLocations StorageLocations::standard() {
  StorageLocations locations;
  locations.home = realHomeDirectory();
  // XDG_DATA_HOME counts only when it is an absolute path. With it set to "data" and HOME set to
  // /home/x, the data folder is /home/x/.local/share. An unset or empty HOME leads to the home
  // found by realHomeDirectory().
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    locations.dataHome = dataHome;
  } else if (home != nullptr && home[0] != '\0') {
    locations.dataHome = std::filesystem::path(home) / ".local" / "share";
  } else {
    locations.dataHome = locations.home / ".local" / "share";
  }
  std::error_code ignored;
  // This overload reports failure through the error code and an empty path instead of throwing;
  // the empty path is then replaced by /tmp.
  locations.temporaryDirectory = std::filesystem::temp_directory_path(ignored);
  if (locations.temporaryDirectory.empty()) locations.temporaryDirectory = "/tmp";
  return locations;
}

// Puts home, data and temporary files under one folder without consulting the environment.
StorageLocations StorageLocations::below(const std::filesystem::path& folder) {
  return StorageLocations{folder, folder / ".local" / "share", folder};
}

std::filesystem::path StorageLocations::historyDirectory() const {
  return historyFolderBelow(home);
}

// Outside Apple systems this is the same path as historyDirectory() unless XDG_DATA_HOME or HOME
// leads somewhere other than below `home`.
std::filesystem::path StorageLocations::olderHistoryDirectory() const {
  return dataHome / "Tintwell";
}

std::filesystem::path StorageLocations::studioLogsDirectory() const {
  return tintwell::studioLogsDirectory(home);
}

std::filesystem::path SettingsStore::defaultHistoryDirectory() {
  return historyFolderBelow(realHomeDirectory());
}

// Construction

SettingsStore::SettingsStore(UserDefaults& defaults, SecretStore& secrets,
                             StorageLocations locations, InstanceLock lock)
    : defaults_(defaults), secrets_(secrets), locations_(std::move(locations)) {
  // The order matters: the folder must be known to be this user's before a lock is taken in it,
  // and the lock must be held before older files are copied in or the database is opened. A
  // refused folder ends construction, whereas one that cannot be created only moves this run to a
  // temporary or in-memory database.
  historyDirectory_ = locations_.historyDirectory();
  const FolderClaim claim = claimPrivateFolder(historyDirectory_);
  if (claim.outcome == FolderClaim::Outcome::refused) throw StoreStartRefused(claim.problem, false);
  if (claim.own()) {
    // A second process on the folder would write its view of the lists over this one's.
    if (!lock.held() || lock.folder() != historyDirectory_) {
      lock = InstanceLock::take(historyDirectory_);
    }
    if (!lock.held()) {
      // The second argument tells the caller whether another holder is the reason, as opposed to
      // the lock failing in some other way.
      throw StoreStartRefused(lock.problem(),
                              lock.outcome() == InstanceLock::Outcome::heldByAnother);
    }
    // Moved into the member so that the lock outlives the constructor's parameter.
    lock_ = std::move(lock);
    copyLegacyHistoryFolder(historyDirectory_);
  } else {
    logProblem("The history folder cannot be used", claim.problem);
  }
  openDatabase(locations_, claim.own());
  migrateLegacyStorageIfNeeded();
  migrateSandboxPreferencesIfNeeded();
  // Records the path of the database really in use, which after a fallback is not the one in the
  // history folder.
  defaults_.setValue(defaultsKey::historyDirectoryPath, database_->path());
}

SettingsStore::~SettingsStore() = default;

// Tries up to three places in turn and sets database_ and placement_ together. A failure to open
// in either folder is logged and leads on to the next place; a failure of the in-memory database
// is not caught and ends the construction.
void SettingsStore::openDatabase(const StorageLocations& locations, bool inHistoryFolder) {
  if (inHistoryFolder) {
    try {
      database_ = std::make_unique<TintwellDatabase>(historyDirectory_);
      placement_ = DatabasePlacement::historyFolder;
      return;
    } catch (const std::exception& error) {
      logProblem("The history database could not be opened", error.what());
    }
  }
  // For this run only; the next start tries the history folder again.
  if (const auto folder = makeTemporaryDirectory(locations.temporaryDirectory, "TintwellDB-")) {
    try {
      database_ = std::make_unique<TintwellDatabase>(*folder);
      placement_ = DatabasePlacement::temporaryFolder;
      logProblem("Using a database for this run only", database_->path());
      return;
    } catch (const std::exception& error) {
      logProblem("The temporary database could not be opened", error.what());
    }
  } else {
    logProblem("No temporary folder could be made in", locations.temporaryDirectory.string());
  }
  database_ = TintwellDatabase::openInMemory();
  placement_ = DatabasePlacement::inMemory;
  logProblem("History is kept in memory for this run", "nothing will be saved");
}

// Files kept beside the database follow it, so a run on a temporary database puts them in the
// temporary folder. An in-memory database has no parent folder to offer, hence the separate case.
std::filesystem::path SettingsStore::privateFilesDirectory() const {
  if (placement_ == DatabasePlacement::inMemory) return historyDirectory_;
  return std::filesystem::path(database_->path()).parent_path();
}

// Plain settings

std::string SettingsStore::loadString(std::string_view key, std::string_view userDefaultsKey) {
  // A row wins even when its text is empty; the user defaults are asked only when there is no row
  // at all.
  if (auto text = database_->stringSetting(key)) return std::move(*text);
  return defaultsText(defaults_, userDefaultsKey).value_or(std::string());
}

std::string SettingsStore::loadHost() {
  return loadString(settingsKey::host, defaultsKey::printerHost);
}

void SettingsStore::saveHost(std::string_view host) {
  // Trimming comes first, so a host of nothing but spaces counts as none. Both copies are then
  // removed, because loadString() would otherwise bring the old host back from the user defaults.
  const std::string trimmedHost = trimmed(host);
  if (trimmedHost.empty()) {
    database_->setSetting(settingsKey::host, std::nullopt);
    defaults_.removeValue(defaultsKey::printerHost);
  } else {
    database_->setSetting(settingsKey::host, trimmedHost);
    defaults_.setValue(defaultsKey::printerHost, trimmedHost);
  }
}

bool SettingsStore::loadBool(const Setting<bool>& setting) {
  return database_->boolSetting(setting, setting.defaultValue());
}

void SettingsStore::saveBool(std::string_view key, bool value) {
  database_->setSetting(key, settingsValue::boolText(value));
}

bool SettingsStore::loadCartridgeGalleryExpanded() {
  // Reads the text rather than using loadBool(), which would fill in the default for a missing row
  // and so never let the user defaults answer.
  if (const auto text = database_->stringSetting(settingsKey::cartridgeGalleryExpanded)) {
    return settingsValue::boolFromText(*text);
  }
  return defaultsBool(defaults_, defaultsKey::cartridgeGalleryExpanded)
      .value_or(settingsKey::cartridgeGalleryExpanded.defaultValue());
}

void SettingsStore::saveCartridgeGalleryExpanded(bool expanded) {
  saveBool(settingsKey::cartridgeGalleryExpanded, expanded);
  defaults_.setValue(defaultsKey::cartridgeGalleryExpanded, expanded);
}

bool SettingsStore::loadIncludeInkUsageEstimates() {
  return loadBool(settingsKey::includeInkUsageEstimates);
}
bool SettingsStore::loadAllowCartridgeRefillReset() {
  return loadBool(settingsKey::allowCartridgeRefillReset);
}
bool SettingsStore::loadSuppressInkLowAlerts() {
  return loadBool(settingsKey::suppressInkLowAlerts);
}
bool SettingsStore::loadHideNozzleChecksInJobs() {
  return loadBool(settingsKey::hideNozzleChecksInJobs);
}
bool SettingsStore::loadInkSupplyTrackingStarted() {
  return loadBool(settingsKey::inkSupplyTrackingStarted);
}
void SettingsStore::saveIncludeInkUsageEstimates(bool include) {
  saveBool(settingsKey::includeInkUsageEstimates, include);
}
void SettingsStore::saveAllowCartridgeRefillReset(bool allow) {
  saveBool(settingsKey::allowCartridgeRefillReset, allow);
}
void SettingsStore::saveSuppressInkLowAlerts(bool suppress) {
  saveBool(settingsKey::suppressInkLowAlerts, suppress);
}
void SettingsStore::saveHideNozzleChecksInJobs(bool hide) {
  saveBool(settingsKey::hideNozzleChecksInJobs, hide);
}
void SettingsStore::saveInkSupplyTrackingStarted(bool started) {
  saveBool(settingsKey::inkSupplyTrackingStarted, started);
}

TemperatureUnit SettingsStore::loadTemperatureUnit() {
  const auto text = database_->stringSetting(settingsKey::temperatureUnit);
  // An absent row equals neither name, so a missing row and an unknown text both end at the
  // default.
  if (text == "fahrenheit") return TemperatureUnit::fahrenheit;
  if (text == "celsius") return TemperatureUnit::celsius;
  return settingsKey::temperatureUnit.defaultValue();
}

void SettingsStore::saveTemperatureUnit(TemperatureUnit unit) {
  database_->setSetting(settingsKey::temperatureUnit, std::string(rawValue(unit)));
}

std::int64_t SettingsStore::loadInkSupplyAlertLevel() {
  // A row of "5" loads as 5, "-2" as 0, and a text that is no number as the default 3. The lower
  // bound is applied here because saving writes the level as given.
  const auto text = database_->stringSetting(settingsKey::inkSupplyAlertLevel);
  const auto level = text ? parseInt64(*text, true) : std::nullopt;
  if (!level) return settingsKey::inkSupplyAlertLevel.defaultValue();
  return *level < 0 ? 0 : *level;
}

void SettingsStore::saveInkSupplyAlertLevel(std::int64_t level) {
  database_->setSetting(settingsKey::inkSupplyAlertLevel, formatInteger(level));
}

std::int64_t SettingsStore::loadStudioLogParserVersion() {
  const auto text = database_->stringSetting(settingsKey::studioLogParserVersion);
  const auto version = text ? parseInt64(*text, true) : std::nullopt;
  return version.value_or(settingsKey::studioLogParserVersion.defaultValue());
}

void SettingsStore::saveStudioLogParserVersion(std::int64_t version) {
  database_->setSetting(settingsKey::studioLogParserVersion, formatInteger(version));
}

// JSON-valued settings

void SettingsStore::saveJSON(std::string_view key, std::optional<std::string> text) {
  // A missing text throws before the database is touched, so the row keeps its earlier value.
  database_->setSetting(key, storableText(key, std::move(text)));
}

std::set<std::string> SettingsStore::loadDismissedInkSupplyAlerts() {
  return decodedRow(*database_, settingsKey::dismissedInkSupplyAlerts,
                    settingsValue::dismissedAlertsFrom);
}

void SettingsStore::saveDismissedInkSupplyAlerts(const std::set<std::string>& keys) {
  // An empty set is stored as no row, which loads as an empty set again through the setting's
  // default. The other collections with an empty default follow the same pattern.
  if (keys.empty())
    return database_->setSetting(settingsKey::dismissedInkSupplyAlerts, std::nullopt);
  saveJSON(settingsKey::dismissedInkSupplyAlerts,
           settingsValue::storableJSONText(settingsValue::dismissedAlertsJSON(keys)));
}

KnownCartridgeSerials SettingsStore::loadKnownCartridgeSerials() {
  return decodedRow(*database_, settingsKey::knownCartridgeSerials,
                    settingsValue::knownSerialsFrom);
}

void SettingsStore::saveKnownCartridgeSerials(const KnownCartridgeSerials& serials) {
  if (serials.empty())
    return database_->setSetting(settingsKey::knownCartridgeSerials, std::nullopt);
  saveJSON(settingsKey::knownCartridgeSerials,
           settingsValue::storableJSONText(settingsValue::knownSerialsJSON(serials)));
}

CartridgeRefillResets SettingsStore::loadCartridgeRefillResets() {
  return decodedRow(*database_, settingsKey::cartridgeRefillResets,
                    settingsValue::refillResetsFrom);
}

void SettingsStore::saveCartridgeRefillResets(const CartridgeRefillResets& resets) {
  if (resets.empty())
    return database_->setSetting(settingsKey::cartridgeRefillResets, std::nullopt);
  saveJSON(settingsKey::cartridgeRefillResets,
           settingsValue::storableJSONText(settingsValue::refillResetsJSON(resets)));
}

std::optional<Instant> SettingsStore::loadInitialSetupDate() {
  // A row that does not decode is passed over like a missing one. The copy tried next has another
  // format: a plain number of seconds since 2001, as saveInitialSetupDate() writes it.
  if (const auto text = database_->stringSetting(settingsKey::initialSetupDate)) {
    if (const auto date = settingsValue::dateFromText(*text)) return date;
  }
  if (const auto seconds = defaultsDouble(defaults_, defaultsKey::initialSetupDate)) {
    return settingsValue::dateFromSeconds(*seconds);
  }
  return settingsKey::initialSetupDate.defaultValue();
}

void SettingsStore::saveInitialSetupDate(std::optional<Instant> date) {
  // Clearing the date has to remove both copies, or the next load would find the old date in the
  // user defaults.
  if (!date) {
    database_->setSetting(settingsKey::initialSetupDate, std::nullopt);
    defaults_.removeValue(defaultsKey::initialSetupDate);
    return;
  }
  database_->setSetting(settingsKey::initialSetupDate, settingsValue::dateText(*date));
  defaults_.setValue(defaultsKey::initialSetupDate,
                     secondsFromInstant(*date, DateCoding::secondsSince2001));
}

InkPriceTable SettingsStore::loadCartridgeCosts() {
  std::optional<InkPriceTable> costs;
  if (const auto text = database_->stringSetting(settingsKey::cartridgeCosts)) {
    costs = settingsValue::pricesFrom(*text);
  }
  // Only a missing or undecodable row leads to the user defaults. A row that decodes to an empty
  // table stops the search, and the default prices are returned below.
  if (!costs) {
    if (const auto bytes = defaultsBytes(defaults_, defaultsKey::cartridgeCosts)) {
      costs = settingsValue::pricesFrom(*bytes);
    }
  }
  // An empty table counts as no prices, so a caller gets the default prices instead of it.
  if (!costs || costs->empty()) return settingsKey::cartridgeCosts.defaultValue();
  return std::move(*costs);
}

void SettingsStore::saveCartridgeCosts(const InkPriceTable& costs) {
  // Encoding can throw, so it comes before both writes. The row is written next, so a write the
  // database refuses leaves the user-defaults copy unchanged too.
  const std::string text =
      storableJSON(settingsKey::cartridgeCosts, settingsValue::pricesJSON(costs));
  database_->setSetting(settingsKey::cartridgeCosts, text);
  defaults_.setValue(defaultsKey::cartridgeCosts, DefaultsData{text});
}

InkStockTable SettingsStore::loadCartridgeInventoryOnHand() {
  // Merged on load as well as on save, so a table that was stored unmerged still comes out in the
  // merged form.
  return mergeMoistureInventory(
      decodedRow(*database_, settingsKey::cartridgeInventoryOnHand, settingsValue::stockFrom));
}

void SettingsStore::saveCartridgeInventoryOnHand(const InkStockTable& onHand) {
  const InkStockTable folded = mergeMoistureInventory(onHand);
  // Emptiness is judged on the merged table, since that is what would be stored.
  if (folded.empty()) {
    return database_->setSetting(settingsKey::cartridgeInventoryOnHand, std::nullopt);
  }
  saveJSON(settingsKey::cartridgeInventoryOnHand,
           settingsValue::storableJSONText(settingsValue::stockJSON(folded)));
}

MaintenanceSnapshot SettingsStore::loadMaintenance() {
  return decodedRow(*database_, settingsKey::maintenanceSnapshot, settingsValue::maintenanceFrom);
}

void SettingsStore::saveMaintenance(const MaintenanceSnapshot& snapshot) {
  if (snapshot.isEmpty())
    return database_->setSetting(settingsKey::maintenanceSnapshot, std::nullopt);
  saveJSON(settingsKey::maintenanceSnapshot,
           settingsValue::storableJSONText(snapshot.toJSON(DateCoding::secondsSince2001)));
}

std::vector<MaintenanceCounterSample> SettingsStore::loadMaintenanceCounterSamples() {
  return decodedRow(*database_, settingsKey::maintenanceCounterSamples, settingsValue::samplesFrom);
}

void SettingsStore::saveMaintenanceCounterSamples(
    const std::vector<MaintenanceCounterSample>& samples) {
  if (samples.empty()) {
    return database_->setSetting(settingsKey::maintenanceCounterSamples, std::nullopt);
  }
  saveJSON(settingsKey::maintenanceCounterSamples, samplesText_.text(samples));
}

LogModificationTimes SettingsStore::loadStudioLogFileMTimes() {
  // Each source is passed over when it does not decode, so a damaged row can still be made good
  // from the user-defaults copy.
  if (const auto text = database_->stringSetting(settingsKey::studioLogFileMTimes)) {
    if (auto times = settingsValue::modificationTimesFrom(*text)) return std::move(*times);
  }
  if (const auto bytes = defaultsBytes(defaults_, defaultsKey::studioLogFileMTimes)) {
    if (auto times = settingsValue::modificationTimesFrom(*bytes)) return std::move(*times);
  }
  return settingsKey::studioLogFileMTimes.defaultValue();
}

void SettingsStore::saveStudioLogFileMTimes(const LogModificationTimes& times) {
  const std::string text =
      storableJSON(settingsKey::studioLogFileMTimes, settingsValue::modificationTimesJSON(times));
  database_->setSetting(settingsKey::studioLogFileMTimes, text);
  defaults_.setValue(defaultsKey::studioLogFileMTimes, DefaultsData{text});
}

// Pairing credentials

std::optional<std::string> SettingsStore::olderTokenCopy() {
  if (auto row = database_->stringSetting(settingsKey::pairingToken)) return row;
  return defaultsText(defaults_, defaultsKey::pairingToken);
}

// A null argument removes both older copies whatever they hold. Otherwise a copy goes only if it
// equals the given token, so a differing one is kept. The row and the user default are judged
// separately, and a row that cannot be deleted is logged so that the user default still gets its
// turn.
void SettingsStore::removeOlderTokenCopies(const std::string* onlyIfEqualTo) {
  const auto row = database_->stringSetting(settingsKey::pairingToken);
  if (row && (onlyIfEqualTo == nullptr || *row == *onlyIfEqualTo)) {
    try {
      database_->deleteSettingSecurely(settingsKey::pairingToken);
    } catch (const DatabaseError& error) {
      logProblem("The older copy of the pairing token could not be deleted", error.what());
    }
  }
  const auto copy = defaultsText(defaults_, defaultsKey::pairingToken);
  // Tests for the raw value because it may exist without being readable as text. Such a value
  // equals no token, so only a null argument removes it.
  if (defaults_.value(defaultsKey::pairingToken) &&
      (onlyIfEqualTo == nullptr || copy == *onlyIfEqualTo)) {
    defaults_.removeValue(defaultsKey::pairingToken);
  }
}

// Asks the credentials kept for this run first, then the secret store, then the older token
// copies, and moves a token found there into the store. After a failed read the older token is
// returned but stays where it is, and runCredentials_ remains unset, so the next call asks the
// store again.
PairingCredentials SettingsStore::loadPairingCredentials() {
  if (runCredentials_) return *runCredentials_;
  const SecretStore::ReadResult stored = secrets_.read();
  if (stored.ok && stored.credentials) {
    // A copy left behind by a run that stopped half-way through moving it.
    removeOlderTokenCopies(&stored.credentials->pairingToken);
    return *stored.credentials;
  }
  const std::string older = olderTokenCopy().value_or(std::string());
  if (!stored.ok) logProblem("The secret store could not be read", stored.error);
  if (older.empty()) return {};
  // The older copies hold a token only, so the pin starts out empty.
  PairingCredentials moved{older, std::string()};
  // While the secret store cannot be read, moving would risk overwriting what it holds.
  if (stored.ok) storeCredentials(moved);
  return moved;
}

bool SettingsStore::storeCredentials(const PairingCredentials& credentials) {
  const SecretStore::WriteResult written = secrets_.write(credentials);
  if (!written.ok) {
    // loadPairingCredentials() prefers these values, so the rest of the run works with the new
    // credentials and not with whatever the store still holds. The false result tells the caller
    // that they will not outlast the run.
    runCredentials_ = credentials;
    logProblem("The pairing token is kept for this run only; the secret store refused it",
               written.error);
    return false;
  }
  // Without this, credentials kept after an earlier refusal would go on hiding the ones just
  // written.
  runCredentials_.reset();
  const bool olderCopyLeft = database_->stringSetting(settingsKey::pairingToken).has_value() ||
                             defaults_.value(defaultsKey::pairingToken).has_value();
  // Deleting the older copy cannot be undone, so the store must first give back exactly what was
  // written. A successful read that finds nothing also compares unequal and keeps the copy. With
  // no older copy there is nothing to lose, and the extra call to a possibly slow store is saved.
  if (olderCopyLeft) {
    const SecretStore::ReadResult back = secrets_.read();
    if (back.ok && back.credentials == credentials) {
      removeOlderTokenCopies(nullptr);
    } else {
      logProblem("The older copy of the pairing token stays",
                 back.ok ? "the secret store gave back something else" : back.error);
    }
  }
  return true;
}

bool SettingsStore::savePairingToken(const std::string& token) {
  if (token.empty()) {
    const SecretStore::WriteResult removed = secrets_.remove();
    // Done even if the store refused the removal: a copy left behind would be picked up by a later
    // loadPairingCredentials() and moved back into the store, undoing the unpairing.
    removeOlderTokenCopies(nullptr);
    if (!removed.ok) {
      // Nothing is paired for the rest of this run, whatever the store still holds.
      runCredentials_ = PairingCredentials{};
      logProblem("The secret store did not remove the pairing token", removed.error);
      return false;
    }
    runCredentials_.reset();
    return true;
  }
  // Loading first keeps the current pin, because the store replaces token and pin together. The
  // load may itself move an older token into the store, which the write below then replaces.
  PairingCredentials credentials = loadPairingCredentials();
  credentials.pairingToken = token;
  return storeCredentials(credentials);
}

bool SettingsStore::saveCertificatePin(const std::string& pin) {
  // The current token is loaded and written back with the new pin, for the same reason as in
  // savePairingToken(); it may be empty.
  PairingCredentials credentials = loadPairingCredentials();
  credentials.certificatePin = pin;
  return storeCredentials(credentials);
}

bool SettingsStore::savePairingCredentials(const PairingCredentials& credentials) {
  // An empty token turns the call into an unpairing, and the pin passed with it is not kept.
  if (credentials.pairingToken.empty()) return savePairingToken(std::string());
  return storeCredentials(credentials);
}

// History lists

std::vector<JobEvent> SettingsStore::loadEvents() {
  std::vector<JobEvent> events = database_->loadJobEvents(eventLimit);
  // Only an empty table leads to the older list in the user defaults. Nothing is written to the
  // table here.
  if (!events.empty()) return events;
  const auto bytes = defaultsBytes(defaults_, defaultsKey::jobEvents);
  if (!bytes) return {};
  const auto older = settingsValue::eventsFrom(*bytes);
  if (!older) return {};
  for (const JobEvent& event : *older) {
    // The limit counts accepted events, not those looked at: with a limit of 2, a list of job,
    // other, job, job gives the first and third entries.
    if (events.size() >= static_cast<std::size_t>(eventLimit)) break;
    if (event.kind == EventKind::job) events.push_back(event);
  }
  return events;
}

void SettingsStore::saveEvents(const std::vector<JobEvent>& events) {
  database_->replaceEvents(events, eventLimit);
}

// Both serials must fit for a record to be dropped: OLD1 with NEW2 goes, while OLD1 with any other
// kind of serial stays, and so does OLD12A with NEW3.
std::vector<CartridgeChangeRecord> SettingsStore::removingPlaceholderCartridgeChanges(
    std::vector<CartridgeChangeRecord> changes) {
  std::erase_if(changes, [](const CartridgeChangeRecord& change) {
    return matchesWhole("^OLD\\d+$", change.oldSerial) &&
           matchesWhole("^NEW\\d+$", change.newSerial);
  });
  return changes;
}

std::vector<CartridgeChangeRecord> SettingsStore::loadCartridgeChanges() {
  std::vector<CartridgeChangeRecord> stored = database_->loadCartridgeChanges();
  // Taken before the move, after which the size of `stored` can no longer be relied on.
  const std::size_t count = stored.size();
  std::vector<CartridgeChangeRecord> kept = removingPlaceholderCartridgeChanges(std::move(stored));
  // The table is rewritten only if something was dropped. A failed rewrite is just logged, since
  // the caller gets the filtered list anyway and the next load tries again.
  if (kept.size() != count) {
    try {
      database_->replaceCartridgeChanges(kept);
    } catch (const DatabaseError& error) {
      logProblem("Placeholder changes stay in the table", error.what());
    }
  }
  return kept;
}

void SettingsStore::saveCartridgeChanges(const std::vector<CartridgeChangeRecord>& changes) {
  // Filtering here as well keeps placeholders in the caller's list from reaching the table.
  database_->replaceCartridgeChanges(removingPlaceholderCartridgeChanges(changes));
}

// Whole store

LogModificationTimes SettingsStore::currentStudioLogTimes() const {
  const std::filesystem::path folder = locations_.studioLogsDirectory();
  std::error_code error;
  // A folder that is missing or cannot be examined gives an empty map instead of an exception.
  if (!std::filesystem::exists(folder, error)) return {};
  return changedStudioLogFiles(folder, {}, false).current;
}

void SettingsStore::markCurrentStudioLogsImported() {
  saveStudioLogFileMTimes(currentStudioLogTimes());
}

void SettingsStore::removeLegacyHistoryFiles() {
  // Each file is tried on its own, so one that is missing or cannot be removed does not stop the
  // rest.
  for (const char* name : legacyHistoryFiles) {
    std::error_code ignored;
    std::filesystem::remove(historyDirectory_ / name, ignored);
  }
}

// Empties the history and returns prices, stock, maintenance data and ink tracking to their
// defaults. The host, the temperature unit, the alert level, the display and alert switches and
// the pairing credentials are left as they are.
void SettingsStore::resetAll() {
  // Everything that can fail is in the one transaction; the user-default copies and the
  // older files follow only once it committed.
  const std::string costs =
      storableJSON(settingsKey::cartridgeCosts,
                   settingsValue::pricesJSON(settingsKey::cartridgeCosts.defaultValue()));
  // The logs present now are recorded as already read, so that a later sync does not fill the
  // emptied history with them again.
  const std::string times =
      storableJSON(settingsKey::studioLogFileMTimes,
                   settingsValue::modificationTimesJSON(currentStudioLogTimes()));
  database_->write([&](TintwellDatabase::Transaction& transaction) {
    const auto resetFlag = [&](const Setting<bool>& setting) {
      transaction.setSetting(setting, settingsValue::boolText(setting.defaultValue()));
    };
    // These settings' defaults are empty, and an empty value has no row.
    const auto removeRow = [&](std::string_view key) { transaction.setSetting(key, std::nullopt); };
    transaction.replaceEvents({}, eventLimit);
    transaction.replaceCompletedJobs({});
    transaction.replaceCartridgeChanges({});
    transaction.replaceAlarms({});
    transaction.setSetting(settingsKey::cartridgeCosts, costs);
    removeRow(settingsKey::initialSetupDate);
    removeRow(settingsKey::cartridgeInventoryOnHand);
    resetFlag(settingsKey::inkSupplyTrackingStarted);
    removeRow(settingsKey::dismissedInkSupplyAlerts);
    removeRow(settingsKey::maintenanceSnapshot);
    removeRow(settingsKey::maintenanceCounterSamples);
    resetFlag(settingsKey::includeInkUsageEstimates);
    resetFlag(settingsKey::allowCartridgeRefillReset);
    removeRow(settingsKey::cartridgeRefillResets);
    removeRow(settingsKey::knownCartridgeSerials);
    // Marks the earlier build's preferences as dealt with, so that a later start has no cause to
    // bring old values back.
    transaction.setSetting(settingsKey::sandboxPrefsMigrated, "1");
    transaction.setSetting(settingsKey::studioLogFileMTimes, times);
    // The logs just counted as read were read by this parser: with an older version stored,
    // the next start's automatic sync would read them all again into the emptied history.
    transaction.setSetting(settingsKey::studioLogParserVersion,
                           formatInteger(currentStudioLogParserVersion));
  });
  // The loads fall back to these copies, so they have to follow the rows: an old setup date or old
  // job events left here would show up again now that the rows are gone.
  defaults_.setValue(defaultsKey::cartridgeCosts, DefaultsData{costs});
  defaults_.removeValue(defaultsKey::initialSetupDate);
  defaults_.removeValue(defaultsKey::jobEvents);
  defaults_.setValue(defaultsKey::studioLogFileMTimes, DefaultsData{times});
  removeLegacyHistoryFiles();
}

}  // namespace tintwell::store
