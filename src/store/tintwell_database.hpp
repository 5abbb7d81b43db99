#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/completed_job_record.hpp"
#include "printer/job_event.hpp"
#include "store/database_error.hpp"
#include "store/sqlite.hpp"
#include "store/table_baselines.hpp"

namespace tintwell::store {

// The one SQLite file of the application: the settings table and the four history lists.
//
// Saving a list leaves exactly the table that deleting every row and inserting the list would
// leave, but writes only the rows that differ from what the table held after its last
// committed write. That baseline (table_baselines.hpp) is kept per table, taken from the
// load or else read from the table itself inside the first write transaction that needs it; it
// moves only when a transaction commits, so the rows of a failed save are written by the next good
// one. When another connection has committed meanwhile, every baseline is read again.
//
// Every public operation holds one lock for its whole duration, a transaction included, so
// calls from several threads never interleave on the connection. Writes throw DatabaseError;
// reads give nothing or the rows read so far.
class TintwellDatabase {
 public:
  static constexpr std::string_view fileName = "tintwell.sqlite";
  static constexpr std::string_view inMemoryPath = ":memory:";

  // Creates the folder (0700) and its missing parents, and opens or creates the file (0600)
  // in it. Throws std::filesystem::filesystem_error when the folder cannot be made, and
  // DatabaseError when the file cannot be opened or set up.
  explicit TintwellDatabase(const std::filesystem::path& directory);
  // A database that lives only as long as this object, for a run without any usable folder.
  static std::unique_ptr<TintwellDatabase> openInMemory();

  ~TintwellDatabase();
  TintwellDatabase(const TintwellDatabase&) = delete;
  TintwellDatabase& operator=(const TintwellDatabase&) = delete;

  // The file in use, or ":memory:".
  const std::string& path() const { return path_; }

  // Settings. An absent value deletes the row.
  void setSetting(std::string_view key, const std::optional<std::string>& value);
  // Nothing when the key has no row or the read fails.
  std::optional<std::string> stringSetting(std::string_view key);
  // The row's text as a C-notation number; nothing when missing or not a number.
  std::optional<double> doubleSetting(std::string_view key);
  // True for "1" and for "true" in any letter case, false for any other text.
  bool boolSetting(std::string_view key, bool defaultValue);
  // Deletes the row so that its bytes leave the file and the journal too: the page is
  // overwritten with zeros and the journal is folded into the file and emptied.
  void deleteSettingSecurely(std::string_view key);

  // Whole lists, in their display order. What a load reads becomes the table's baseline.
  CompletedJobList loadCompletedJobs();
  std::vector<CartridgeChangeRecord> loadCartridgeChanges();
  std::vector<AlarmRecord> loadAlarms();
  // Whether the table holds no row, without reading the rows; a table that cannot be read
  // counts as empty, as its load then gives no record.
  bool completedJobsAreEmpty();
  bool cartridgeChangesAreEmpty();
  bool alarmsAreEmpty();
  // At most `limit` events of kind job (a negative limit counts as 0), newest first.
  std::vector<JobEvent> loadJobEvents(int limit);

  void replaceCompletedJobs(const CompletedJobList& jobs);
  // The same result, for a caller that knows which records may differ from its last save
  // that committed: only those are compared, so the cost grows with them, not the list. When
  // the table's baseline is not known, or the names do not add up, the whole list is compared.
  void replaceCompletedJobs(const CompletedJobList& jobs,
                            const ListChanges<CompletedJobRecord>& since);
  void replaceCartridgeChanges(const std::vector<CartridgeChangeRecord>& changes);
  void replaceAlarms(const std::vector<AlarmRecord>& alarms);
  // Stores the first `limit` events of kind job, in the given order.
  void replaceEvents(const std::vector<JobEvent>& events, int limit);

  // The writes of one transaction, for changes that must land together or not at all.
  class Transaction {
   public:
    void setSetting(std::string_view key, const std::optional<std::string>& value);
    void replaceCompletedJobs(const CompletedJobList& jobs);
    void replaceCompletedJobs(const CompletedJobList& jobs,
                              const ListChanges<CompletedJobRecord>& since);
    void replaceCartridgeChanges(const std::vector<CartridgeChangeRecord>& changes);
    void replaceAlarms(const std::vector<AlarmRecord>& alarms);
    void replaceEvents(const std::vector<JobEvent>& events, int limit);

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    friend class TintwellDatabase;
    struct Pending;
    explicit Transaction(TintwellDatabase& database);
    ~Transaction();
    // Names what the write is about to write, then runs it.
    template <class Body>
    void guarded(std::string_view target, Body&& body);

    TintwellDatabase& database_;
    std::unique_ptr<Pending> pending_;
    std::optional<DatabaseError> failure_;
    // What the body wrote or tried to write.
    std::vector<std::string> targets_;
  };

  // Runs `body` between BEGIN IMMEDIATE and COMMIT. When the body or the commit throws, the
  // transaction is rolled back and the first error is thrown; an error that the body caught
  // itself still rolls back, since part of a write may have run.
  void write(const std::function<void(Transaction&)>& body);

  // Makes the next save of every table delete and insert all of its rows.
  void forgetBaselines();

  // A write that failed and has not succeeded since: what it wrote (a table's name or a
  // setting's key) and why it failed. Each such failure is logged once.
  struct FailedWrite {
    std::string target;
    std::string error;
    bool operator==(const FailedWrite&) const = default;
  };
  // In the order they first failed; empty while every write went through.
  std::vector<FailedWrite> failedWrites();
  // Called after a write that changed failedWrites(), on the thread that wrote, with no lock
  // held, so it may read the database. An empty function stops the calls.
  void setFailedWritesListener(std::function<void()> listener);

  struct Baselines;

 private:
  struct InMemoryTag {};
  explicit TintwellDatabase(InMemoryTag);
  bool tableIsEmpty(const char* query, const char* what);
  void openConnection(const std::string& path, int flags);
  void createTables();
  void writeLocked(const std::function<void(Transaction&)>& body);
  void deleteSettingSecurelyLocked(std::string_view key);
  void checkForOtherWriters();
  // Runs `write` under the lock, then tells the listener when failedWrites() changed.
  void writeAndReport(const std::function<void()>& write);
  void recordWriteOutcome(const std::vector<std::string>& targets, const std::string* error);

  std::mutex lock_;
  sqlite::Connection connection_;
  std::string path_;
  std::int64_t dataVersion_ = 0;
  std::unique_ptr<Baselines> baselines_;
  std::vector<FailedWrite> failedWrites_;
  bool failedWritesChanged_ = false;
  std::function<void()> failedWritesListener_;
};

}  // namespace tintwell::store
