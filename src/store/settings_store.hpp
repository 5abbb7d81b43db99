#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/ink_keys.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "history/maintenance_counter_sample.hpp"
#include "history/maintenance_snapshot.hpp"
#include "printer/job_event.hpp"
#include "printer/snapshot_display.hpp"
#include "store/counter_samples_text.hpp"
#include "store/instance_lock.hpp"
#include "store/secret_store.hpp"
#include "store/settings_keys.hpp"
#include "store/tintwell_database.hpp"
#include "store/user_defaults.hpp"
#include "studio_import/changed_studio_log_files.hpp"

namespace tintwell::store {

// Where the store's folders lie. Every path it uses is derived from these, so a store built
// on a temporary folder reads and writes nothing outside it.
struct StorageLocations {
  // The user's real home (the user database's, not $HOME).
  std::filesystem::path home;
  // The desktop's data folder ($XDG_DATA_HOME, else $HOME/.local/share), where a sandboxed
  // earlier build may have kept its history.
  std::filesystem::path dataHome;
  // Where a database for one run goes when the history folder cannot hold one.
  std::filesystem::path temporaryDirectory;

  static StorageLocations standard();
  // `folder` stands for the home, the data folder's parent and the temporary folder.
  static StorageLocations below(const std::filesystem::path& folder);

  std::filesystem::path historyDirectory() const;
  std::filesystem::path olderHistoryDirectory() const;
  std::filesystem::path studioLogsDirectory() const;
};

struct TintwellBackup;

// The history folder may not be used by this process, so the start stops: another process
// holds its lock, the lock cannot be taken, or the folder belongs to another user or cannot be
// made private. The text is for the user and names the folder or file.
class StoreStartRefused : public std::runtime_error {
 public:
  StoreStartRefused(std::string text, bool heldByAnother)
      : std::runtime_error(std::move(text)), heldByAnother_(heldByAnother) {}
  // Another process holds the folder's lock.
  bool heldByAnother() const { return heldByAnother_; }

 private:
  bool heldByAnother_;
};

// Where this run's database lives.
enum class DatabasePlacement { historyFolder, temporaryFolder, inMemory };

// The history folder, the database in it and every setting in its stored form. Loads never
// fail: a missing row or one that cannot be read as its type gives the key's default. Saves
// throw DatabaseError when the database refuses the write; user-default copies are updated
// only after the row was written.
class SettingsStore {
 public:
  // The job events kept: the newest this many.
  static constexpr int eventLimit = 50;

  // Before anything is read or written the history folder is made private, and its instance
  // lock is taken (`lock`, when it already holds the history folder's, is kept instead); a
  // refusal throws StoreStartRefused. A history folder that cannot be made at all is no
  // refusal: the database of this run then lives elsewhere, and needs no lock.
  SettingsStore(UserDefaults& defaults, SecretStore& secrets,
                StorageLocations locations = StorageLocations::standard(), InstanceLock lock = {});
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  static std::filesystem::path defaultHistoryDirectory();

  const std::filesystem::path& historyDirectory() const { return historyDirectory_; }
  // The xTool Studio log folder below this store's home folder.
  std::filesystem::path studioLogsDirectory() const { return locations_.studioLogsDirectory(); }
  TintwellDatabase& database() { return *database_; }
  DatabasePlacement databasePlacement() const { return placement_; }
  // The folder of the database in use (the history folder, or this run's own when that could
  // not be used); the history folder while the database is in memory. Private to the user.
  std::filesystem::path privateFilesDirectory() const;

  // The row's text when the row exists (even empty), else the user default's text, else "".
  std::string loadString(std::string_view key, std::string_view userDefaultsKey);

  std::string loadHost();
  // Trimmed; an empty address deletes the row and its user-default copy.
  void saveHost(std::string_view host);

  bool loadCartridgeGalleryExpanded();
  void saveCartridgeGalleryExpanded(bool expanded);

  bool loadIncludeInkUsageEstimates();
  bool loadAllowCartridgeRefillReset();
  bool loadSuppressInkLowAlerts();
  bool loadHideNozzleChecksInJobs();
  bool loadInkSupplyTrackingStarted();
  void saveIncludeInkUsageEstimates(bool include);
  void saveAllowCartridgeRefillReset(bool allow);
  void saveSuppressInkLowAlerts(bool suppress);
  void saveHideNozzleChecksInJobs(bool hide);
  void saveInkSupplyTrackingStarted(bool started);

  TemperatureUnit loadTemperatureUnit();
  void saveTemperatureUnit(TemperatureUnit unit);
  std::int64_t loadInkSupplyAlertLevel();
  void saveInkSupplyAlertLevel(std::int64_t level);
  std::int64_t loadStudioLogParserVersion();
  void saveStudioLogParserVersion(std::int64_t version);

  std::set<std::string> loadDismissedInkSupplyAlerts();
  void saveDismissedInkSupplyAlerts(const std::set<std::string>& keys);
  KnownCartridgeSerials loadKnownCartridgeSerials();
  void saveKnownCartridgeSerials(const KnownCartridgeSerials& serials);
  CartridgeRefillResets loadCartridgeRefillResets();
  void saveCartridgeRefillResets(const CartridgeRefillResets& resets);
  std::optional<Instant> loadInitialSetupDate();
  void saveInitialSetupDate(std::optional<Instant> date);
  InkPriceTable loadCartridgeCosts();
  void saveCartridgeCosts(const InkPriceTable& costs);
  InkStockTable loadCartridgeInventoryOnHand();
  void saveCartridgeInventoryOnHand(const InkStockTable& onHand);
  MaintenanceSnapshot loadMaintenance();
  void saveMaintenance(const MaintenanceSnapshot& snapshot);
  std::vector<MaintenanceCounterSample> loadMaintenanceCounterSamples();
  void saveMaintenanceCounterSamples(const std::vector<MaintenanceCounterSample>& samples);
  LogModificationTimes loadStudioLogFileMTimes();
  void saveStudioLogFileMTimes(const LogModificationTimes& times);

  // The pairing token and the certificate pin live in the secret store. A copy that earlier
  // builds left in the settings table or the user defaults moves there at the first load, and
  // is deleted only once the secret store gave it back unchanged. When the secret store
  // refuses a write, the credentials are kept for this run only; the saves say whether they
  // were stored.
  PairingCredentials loadPairingCredentials();
  std::string loadPairingToken() { return loadPairingCredentials().pairingToken; }
  // Keeps the stored pin; an empty token drops both, and every older copy.
  bool savePairingToken(const std::string& token);
  bool saveCertificatePin(const std::string& pin);
  bool savePairingCredentials(const PairingCredentials& credentials);

  // The newest `eventLimit` job events; while the table has none, the older user-default list.
  std::vector<JobEvent> loadEvents();
  void saveEvents(const std::vector<JobEvent>& events);
  // Without the placeholder records, which are also removed from the table when found.
  std::vector<CartridgeChangeRecord> loadCartridgeChanges();
  void saveCartridgeChanges(const std::vector<CartridgeChangeRecord>& changes);
  // Records whose serials are "OLD" and "NEW" followed by digits came from a test build.
  static std::vector<CartridgeChangeRecord> removingPlaceholderCartridgeChanges(
      std::vector<CartridgeChangeRecord> changes);

  // "Clear all": every history list, the stock and its alerts, the maintenance figures and the
  // estimate switches go back to their defaults in one transaction. Address, pairing, display
  // choices and alert level stay. The Studio logs present now count as read by the current
  // parser, so that no start reads them again into the emptied history. On failure nothing
  // has changed.
  void resetAll();
  void removeLegacyHistoryFiles();
  // Counts every Studio log present now as imported.
  void markCurrentStudioLogsImported();

  // A backup of every stored setting and list except the pairing credentials, read through
  // the loaders above.
  TintwellBackup makeBackup(Instant exportedAt);
  // Writes `makeBackup(exportedAt)` to `file` (0600), whole or not at all. Throws
  // TintwellBackupError (encodeFailed, writeFailed).
  void exportBackup(const std::filesystem::path& file, Instant exportedAt);
  // Replaces the settings and the history with the backup's, in one transaction: when it
  // throws (TintwellBackupError::unsupportedFormatVersion, DatabaseError) nothing has
  // changed. Lists are merged by id first. A pairing token in the backup becomes the stored
  // one and drops the stored certificate pin; without one both stay.
  void applyBackup(const TintwellBackup& backup);

 private:
  void openDatabase(const StorageLocations& locations, bool inHistoryFolder);
  // Brings an earlier build's history files over from the desktop's data folder, before the
  // database is opened.
  void copyLegacyHistoryFolder(const std::filesystem::path& historyDirectory);
  // Imports older history files into empty tables and older user defaults into missing rows.
  void migrateLegacyStorageIfNeeded();
  // Imports the preferences file of a sandboxed earlier build, once.
  void migrateSandboxPreferencesIfNeeded();

  bool loadBool(const Setting<bool>& setting);
  void saveBool(std::string_view key, bool value);
  // Throws DatabaseError (encodeFailed) when there is no text.
  void saveJSON(std::string_view key, std::optional<std::string> text);
  LogModificationTimes currentStudioLogTimes() const;

  std::optional<std::string> olderTokenCopy();
  void removeOlderTokenCopies(const std::string* onlyIfEqualTo);
  bool storeCredentials(const PairingCredentials& credentials);

  UserDefaults& defaults_;
  SecretStore& secrets_;
  StorageLocations locations_;
  std::filesystem::path historyDirectory_;
  // Held while the database is the history folder's.
  InstanceLock lock_;
  std::unique_ptr<TintwellDatabase> database_;
  DatabasePlacement placement_ = DatabasePlacement::historyFolder;
  // The credentials of this run when the secret store would not take them.
  std::optional<PairingCredentials> runCredentials_;
  // The texts of the counter samples last saved, for the next save of the list.
  CounterSamplesText samplesText_;
};

}  // namespace tintwell::store
