#include "store/tintwell_database.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "base/number_text.hpp"
#include "base/system_log.hpp"
#include "base/unicode_text.hpp"
#include "store/database_tables.hpp"
#include "store/private_files.hpp"
#include "store/private_folder.hpp"
#include "store/table_baselines.hpp"

namespace tintwell::store {
namespace {

constexpr std::string_view logCategory = "database";
constexpr int busyTimeoutMilliseconds = 5000;

constexpr const char* createStatements[] = {
    "CREATE TABLE IF NOT EXISTS settings (\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  value TEXT NOT NULL\n"
    ");",
    "CREATE TABLE IF NOT EXISTS completed_jobs (\n"
    "  task_id TEXT PRIMARY KEY NOT NULL,\n"
    "  name TEXT NOT NULL,\n"
    "  status TEXT NOT NULL,\n"
    "  processing_mode TEXT,\n"
    "  created_at REAL,\n"
    "  finish_time REAL,\n"
    "  processing_time INTEGER,\n"
    "  estimate_time INTEGER,\n"
    "  pd_file_num INTEGER,\n"
    "  ink_used_ul TEXT NOT NULL,\n"
    "  clean_ink_used_ul TEXT NOT NULL,\n"
    "  moist_used_ul TEXT,\n"
    "  ink_is_estimate INTEGER NOT NULL DEFAULT 0\n"
    ");",
    "CREATE TABLE IF NOT EXISTS cartridge_changes (\n"
    "  id TEXT PRIMARY KEY NOT NULL,\n"
    "  date REAL NOT NULL,\n"
    "  kind TEXT NOT NULL,\n"
    "  display_name TEXT NOT NULL,\n"
    "  color_key TEXT NOT NULL,\n"
    "  old_serial TEXT NOT NULL,\n"
    "  new_serial TEXT NOT NULL,\n"
    "  old_remain_ml REAL,\n"
    "  new_remain_ml REAL\n"
    ");",
    "CREATE TABLE IF NOT EXISTS alarms (\n"
    "  id TEXT PRIMARY KEY NOT NULL,\n"
    "  date REAL NOT NULL,\n"
    "  code TEXT NOT NULL,\n"
    "  level TEXT NOT NULL,\n"
    "  message TEXT NOT NULL,\n"
    "  title TEXT NOT NULL DEFAULT ''\n"
    ");",
    "CREATE TABLE IF NOT EXISTS activity_events (\n"
    "  id TEXT PRIMARY KEY NOT NULL,\n"
    "  date REAL NOT NULL,\n"
    "  title TEXT NOT NULL,\n"
    "  detail TEXT NOT NULL,\n"
    "  kind TEXT NOT NULL,\n"
    "  task_id TEXT\n"
    ");",
};

constexpr const char* upsertSetting =
    "INSERT INTO settings(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = "
    "excluded.value;";
constexpr const char* deleteSetting = "DELETE FROM settings WHERE key = ?;";
constexpr const char* selectSetting = "SELECT value FROM settings WHERE key = ? LIMIT 1;";

// The file and its journal companions are private to the user: created 0600, and narrowed
// (group and other rights removed, none added) when an earlier run or the user left them
// wider. An existing file is changed by its path only: closing a descriptor of our own on it
// would drop the locks that SQLite holds on it for other connections of this process.
// Symbolic links are left alone.
void restrictFile(const std::string& path, bool create) {
  if (somethingExistsAt(path)) {
    (void)narrowToOwner(path);
    return;
  }
  if (!create) return;
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0) ::close(fd);
}

void logFailure(std::string_view what, std::string_view message) {
  writeLog(LogLevel::error, logCategory, std::string(what) + ": ", message);
}

std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

struct TintwellDatabase::Baselines {
  TableBaseline<tables::CompletedJobs> jobs;
  TableBaseline<tables::CartridgeChanges> changes;
  TableBaseline<tables::Alarms> alarms;
  EventsBaseline events;
  // Settings values as committed; a key without an entry is unknown.
  std::unordered_map<std::string, std::optional<std::string>> settings;

  void forget() {
    jobs.forget();
    changes.forget();
    alarms.forget();
    events.forget();
    settings.clear();
  }
};

struct TintwellDatabase::Transaction::Pending {
  TableDelta<tables::CompletedJobs> jobs;
  TableDelta<tables::CartridgeChanges> changes;
  TableDelta<tables::Alarms> alarms;
  std::optional<std::vector<JobEvent>> events;
  std::unordered_map<std::string, std::optional<std::string>> settings;
};

namespace {

std::vector<JobEvent> storedEvents(const std::vector<JobEvent>& events, int limit) {
  const auto count = static_cast<std::size_t>(std::max(limit, 0));
  std::vector<JobEvent> kept;
  for (const JobEvent& event : events) {
    if (kept.size() >= count) break;
    if (event.kind == EventKind::job) kept.push_back(event);
  }
  return kept;
}

// Puts a range in the reverse of its order, except that records which sort as equals keep
// theirs: what a stable sort gives for a range in exactly the reverse order.
template <class Iterator, class Before>
void reverseKeepingEquals(Iterator begin, Iterator end, Before before) {
  std::reverse(begin, end);
  for (auto run = begin; run != end;) {
    auto next = std::next(run);
    while (next != end && !before(*run, *next)) ++next;
    std::reverse(run, next);
    run = next;
  }
}

// Moves every record to its place: the record at `from[i]` goes to `i`. Each cycle of the
// permutation is followed once, with one record held aside.
template <class List>
void permute(List& records, std::vector<std::uint32_t>& from) {
  for (std::uint32_t start = 0; start < from.size(); ++start) {
    if (from[start] == start) continue;
    auto held = std::move(records[start]);
    std::uint32_t at = start;
    while (from[at] != start) {
      const std::uint32_t next = from[at];
      records[at] = std::move(records[next]);
      from[at] = at;
      at = next;
    }
    records[at] = std::move(held);
    from[at] = at;
  }
}

// The list's display order, as a stable sort of the whole gives it. The rows come mostly in
// order, one way or the other: a table rewritten whole is in order, and later saves append
// their new rows, so one saved a job at a time holds them oldest first. Neither is sorted:
// a range in reverse order is turned round, and only a tail after the ordered part that is
// in neither order is sorted, then merged in. The places are sorted, not the records: a
// stable sort or merge borrows a buffer of half its range, which for records of a few
// hundred bytes each would cost more than the list's own growth.
template <class List, class Record = typename List::value_type>
void sortRecords(List& records, bool (*before)(const Record&, const Record&)) {
  if (std::is_sorted(records.begin(), records.end(), before)) return;
  std::vector<std::uint32_t> from(records.size());
  std::iota(from.begin(), from.end(), std::uint32_t{0});
  const auto placeBefore = [&](std::uint32_t a, std::uint32_t b) {
    return before(records[a], records[b]);
  };
  const auto placeAfter = [&](std::uint32_t a, std::uint32_t b) { return placeBefore(b, a); };
  const auto tail = std::is_sorted_until(from.begin(), from.end(), placeBefore);
  if (tail == from.begin() + 1 && std::is_sorted(from.begin(), from.end(), placeAfter)) {
    reverseKeepingEquals(from.begin(), from.end(), placeBefore);
  } else {
    if (std::is_sorted(tail, from.end(), placeAfter)) {
      reverseKeepingEquals(tail, from.end(), placeBefore);
    } else {
      std::stable_sort(tail, from.end(), placeBefore);
    }
    std::inplace_merge(from.begin(), tail, from.end(), placeBefore);
  }
  permute(records, from);
}

// How many rows the table holds, so that what a load fills is sized once, without copies
// as it grows. Nothing when that cannot be told.
template <class Table>
std::size_t rowCount(sqlite::Connection& connection) {
  sqlite::Statement count = connection.prepare(Table::countAll);
  if (!count || count.step() != SQLITE_ROW) return 0;
  return static_cast<std::size_t>(std::max<std::int64_t>(count.columnInt64(0), 0));
}

// Reads every row, and notes each in the table's baseline: what the load read is what the
// table holds after its last commit, so the first save needs no read of its own.
template <class Table>
typename Table::List loadTable(sqlite::Connection& connection, TableBaseline<Table>& baseline,
                               const char* what) {
  typename Table::List records;
  baseline.forget();
  sqlite::Statement select = connection.prepare(Table::selectAll);
  if (!select) {
    logFailure(what, connection.errorMessage());
    return records;
  }
  const std::size_t expected = rowCount<Table>(connection);
  if constexpr (requires { records.reserve(expected); }) records.reserve(expected);
  // The baseline keeps room for the rows the run will add, so that the first save after the
  // load does not copy it whole to grow.
  const std::size_t withRoom = expected + expected / 8 + 64;
  baseline.rows.reserve(withRoom);
  baseline.index.reserve(withRoom);
  bool complete = true;
  std::string scratch;
  for (;;) {
    const int rc = select.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      logFailure(what, connection.errorMessage(rc));
      complete = false;
      break;
    }
    tables::RowCheck check;
    records.push_back(Table::read(select, &check));
    if (complete && (select.columnType(0) != SQLITE_TEXT ||
                     !addCommittedRow(baseline, records.back(), check.canonical, scratch))) {
      complete = false;
    }
  }
  if (complete) {
    baseline.known = true;
  } else {
    baseline.forget();
  }
  sortRecords(records, &Table::before);
  return records;
}

}  // namespace

TintwellDatabase::TintwellDatabase(const std::filesystem::path& directory)
    : baselines_(std::make_unique<Baselines>()) {
  std::filesystem::create_directories(directory);
  (void)narrowToOwner(directory);
  path_ = (directory / std::string(fileName)).string();
  restrictFile(path_, true);
  restrictFile(path_ + "-wal", false);
  restrictFile(path_ + "-shm", false);
  openConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  // SQLite opens a file it may not write read-only, and calls that a success; every save
  // would then fail. Such a file is one that could not be opened.
  if (sqlite3_db_readonly(connection_.handle(), "main") == 1) {
    logFailure("open", path_ + " is read-only");
    throw DatabaseError::openFailed(path_);
  }
  if (auto error = connection_.execute("PRAGMA foreign_keys = ON;")) {
    throw DatabaseError::execFailed(*error);
  }
  if (auto error = connection_.execute("PRAGMA journal_mode = WAL;")) {
    throw DatabaseError::execFailed(*error);
  }
  createTables();
}

TintwellDatabase::TintwellDatabase(InMemoryTag) : baselines_(std::make_unique<Baselines>()) {
  path_ = std::string(inMemoryPath);
  openConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  createTables();
}

std::unique_ptr<TintwellDatabase> TintwellDatabase::openInMemory() {
  return std::unique_ptr<TintwellDatabase>(new TintwellDatabase(InMemoryTag{}));
}

TintwellDatabase::~TintwellDatabase() = default;

void TintwellDatabase::openConnection(const std::string& path, int flags) {
  // Every use of the connection and of its statements holds lock_, so SQLite's own lock per
  // call (taken on every column read of a load) would only repeat it.
  const int rc = sqlite::Connection::open(path, flags | SQLITE_OPEN_NOMUTEX, connection_);
  if (rc != SQLITE_OK || !connection_) {
    if (connection_) logFailure("open", connection_.errorMessage());
    throw DatabaseError::openFailed(path);
  }
  // Another process on the same folder holds the write lock only briefly; wait for it
  // instead of losing the write.
  sqlite3_busy_timeout(connection_.handle(), busyTimeoutMilliseconds);
}

void TintwellDatabase::createTables() {
  for (const char* statement : createStatements) {
    if (auto error = connection_.execute(statement)) throw DatabaseError::execFailed(*error);
  }
  sqlite::Statement version = connection_.prepare("PRAGMA data_version;");
  if (version && version.step() == SQLITE_ROW) dataVersion_ = version.columnInt64(0);
}

void TintwellDatabase::checkForOtherWriters() {
  sqlite::Statement version = connection_.prepare("PRAGMA data_version;");
  std::optional<std::int64_t> current;
  if (version && version.step() == SQLITE_ROW) current = version.columnInt64(0);
  if (!current || *current != dataVersion_) {
    baselines_->forget();
    if (current) dataVersion_ = *current;
  }
}

void TintwellDatabase::forgetBaselines() {
  std::lock_guard guard(lock_);
  baselines_->forget();
}

// Settings

void TintwellDatabase::setSetting(std::string_view key, const std::optional<std::string>& value) {
  writeAndReport([&] {
    checkForOtherWriters();
    const auto known = baselines_->settings.find(std::string(key));
    if (known != baselines_->settings.end() && known->second == value) {
      // The row already holds the value: whatever failed before is mended.
      recordWriteOutcome({std::string(key)}, nullptr);
      return;
    }
    writeLocked([&](Transaction& transaction) { transaction.setSetting(key, value); });
  });
}

std::optional<std::string> TintwellDatabase::stringSetting(std::string_view key) {
  std::lock_guard guard(lock_);
  sqlite::Statement select = connection_.prepare(selectSetting);
  if (!select) return std::nullopt;
  select.bindText(1, key);
  if (select.step() != SQLITE_ROW || select.columnIsNull(0)) return std::nullopt;
  return select.columnText(0);
}

std::optional<double> TintwellDatabase::doubleSetting(std::string_view key) {
  const auto text = stringSetting(key);
  if (!text) return std::nullopt;
  return parseCDouble(*text);
}

bool TintwellDatabase::boolSetting(std::string_view key, bool defaultValue) {
  const auto text = stringSetting(key);
  if (!text) return defaultValue;
  return *text == "1" || lowercased(*text) == "true";
}

void TintwellDatabase::deleteSettingSecurely(std::string_view key) {
  writeAndReport([&] { deleteSettingSecurelyLocked(key); });
}

void TintwellDatabase::deleteSettingSecurelyLocked(std::string_view key) {
  std::int64_t previous = 0;
  {
    sqlite::Statement query = connection_.prepare("PRAGMA secure_delete;");
    if (query && query.step() == SQLITE_ROW) previous = query.columnInt64(0);
  }
  if (auto error = connection_.execute("PRAGMA secure_delete = ON;")) {
    throw DatabaseError::execFailed(*error);
  }
  try {
    writeLocked([&](Transaction& transaction) { transaction.setSetting(key, std::nullopt); });
  } catch (...) {
    connection_.execute(previous != 0 ? "PRAGMA secure_delete = ON;"
                                      : "PRAGMA secure_delete = OFF;");
    throw;
  }
  connection_.execute(previous != 0 ? "PRAGMA secure_delete = ON;" : "PRAGMA secure_delete = OFF;");
  // The journal still holds the page as it was before; folding it into the file and
  // truncating it leaves only the zeroed page.
  sqlite::Statement checkpoint = connection_.prepare("PRAGMA wal_checkpoint(TRUNCATE);");
  const int rc = checkpoint ? checkpoint.step() : SQLITE_ERROR;
  if (rc != SQLITE_ROW) {
    throw DatabaseError::execFailed(connection_.errorMessage(rc));
  }
  if (checkpoint.columnInt64(0) != 0) {
    // Another connection is reading; the journal is emptied at its next checkpoint.
    logFailure("checkpoint", "the journal could not be emptied yet");
  }
}

// History lists

CompletedJobList TintwellDatabase::loadCompletedJobs() {
  std::lock_guard guard(lock_);
  CompletedJobList jobs =
      loadTable<tables::CompletedJobs>(connection_, baselines_->jobs, "loadCompletedJobs");
  // The read filled the page cache with the whole table, which later saves do not need back.
  sqlite3_db_release_memory(connection_.handle());
  return jobs;
}

std::vector<CartridgeChangeRecord> TintwellDatabase::loadCartridgeChanges() {
  std::lock_guard guard(lock_);
  return loadTable<tables::CartridgeChanges>(connection_, baselines_->changes,
                                             "loadCartridgeChanges");
}

std::vector<AlarmRecord> TintwellDatabase::loadAlarms() {
  std::lock_guard guard(lock_);
  return loadTable<tables::Alarms>(connection_, baselines_->alarms, "loadAlarms");
}

bool TintwellDatabase::tableIsEmpty(const char* query, const char* what) {
  std::lock_guard guard(lock_);
  sqlite::Statement select = connection_.prepare(query);
  if (!select) {
    logFailure(what, connection_.errorMessage());
    return true;
  }
  const int rc = select.step();
  if (rc != SQLITE_ROW) {
    logFailure(what, connection_.errorMessage(rc));
    return true;
  }
  return select.columnInt64(0) == 0;
}

bool TintwellDatabase::completedJobsAreEmpty() {
  return tableIsEmpty("SELECT EXISTS(SELECT 1 FROM completed_jobs);", "loadCompletedJobs");
}

bool TintwellDatabase::cartridgeChangesAreEmpty() {
  return tableIsEmpty("SELECT EXISTS(SELECT 1 FROM cartridge_changes);", "loadCartridgeChanges");
}

bool TintwellDatabase::alarmsAreEmpty() {
  return tableIsEmpty("SELECT EXISTS(SELECT 1 FROM alarms);", "loadAlarms");
}

std::vector<JobEvent> TintwellDatabase::loadJobEvents(int limit) {
  std::lock_guard guard(lock_);
  std::vector<JobEvent> events;
  sqlite::Statement select = connection_.prepare(tables::ActivityEvents::selectJobs);
  if (!select) {
    logFailure("loadJobEvents", connection_.errorMessage());
    return events;
  }
  select.bindInt64(1, std::clamp(limit, 0, INT_MAX));
  for (;;) {
    const int rc = select.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      logFailure("loadJobEvents", connection_.errorMessage(rc));
      break;
    }
    events.push_back(tables::ActivityEvents::read(select, nullptr));
  }
  return events;
}

void TintwellDatabase::replaceCompletedJobs(const CompletedJobList& jobs) {
  write([&](Transaction& transaction) { transaction.replaceCompletedJobs(jobs); });
}

void TintwellDatabase::replaceCompletedJobs(const CompletedJobList& jobs,
                                            const ListChanges<CompletedJobRecord>& since) {
  write([&](Transaction& transaction) { transaction.replaceCompletedJobs(jobs, since); });
}

void TintwellDatabase::replaceCartridgeChanges(const std::vector<CartridgeChangeRecord>& changes) {
  write([&](Transaction& transaction) { transaction.replaceCartridgeChanges(changes); });
}

void TintwellDatabase::replaceAlarms(const std::vector<AlarmRecord>& alarms) {
  write([&](Transaction& transaction) { transaction.replaceAlarms(alarms); });
}

void TintwellDatabase::replaceEvents(const std::vector<JobEvent>& events, int limit) {
  write([&](Transaction& transaction) { transaction.replaceEvents(events, limit); });
}

// Transactions

TintwellDatabase::Transaction::Transaction(TintwellDatabase& database)
    : database_(database), pending_(std::make_unique<Pending>()) {}

TintwellDatabase::Transaction::~Transaction() = default;

template <class Body>
void TintwellDatabase::Transaction::guarded(std::string_view target, Body&& body) {
  if (std::find(targets_.begin(), targets_.end(), target) == targets_.end()) {
    targets_.emplace_back(target);
  }
  // After a failure the transaction is only rolled back; nothing more is written.
  if (failure_) throw *failure_;
  try {
    body();
  } catch (const DatabaseError& error) {
    failure_ = error;
    throw;
  }
}

void TintwellDatabase::Transaction::setSetting(std::string_view key,
                                               const std::optional<std::string>& value) {
  guarded(key, [&] {
    std::string name(key);
    const auto staged = pending_->settings.find(name);
    if (staged != pending_->settings.end()) {
      if (staged->second == value) return;
    } else {
      const auto known = database_.baselines_->settings.find(name);
      if (known != database_.baselines_->settings.end() && known->second == value) return;
    }
    sqlite::Connection& connection = database_.connection_;
    sqlite::Statement statement = connection.prepare(value ? upsertSetting : deleteSetting);
    if (!statement) throw DatabaseError::prepareFailed("setSetting");
    statement.bindText(1, key);
    if (value) statement.bindText(2, std::string_view(*value));
    const int rc = statement.step();
    if (rc != SQLITE_DONE) throw DatabaseError::stepFailed(connection.errorMessage(rc));
    pending_->settings.insert_or_assign(std::move(name), value);
  });
}

void TintwellDatabase::Transaction::replaceCompletedJobs(const CompletedJobList& jobs) {
  guarded("completed_jobs", [&] {
    saveTable<tables::CompletedJobs>(database_.connection_, database_.baselines_->jobs,
                                     pending_->jobs, jobs);
  });
}

void TintwellDatabase::Transaction::replaceCompletedJobs(
    const CompletedJobList& jobs, const ListChanges<CompletedJobRecord>& since) {
  guarded("completed_jobs", [&] {
    saveTable<tables::CompletedJobs>(database_.connection_, database_.baselines_->jobs,
                                     pending_->jobs, jobs, &since);
  });
}

void TintwellDatabase::Transaction::replaceCartridgeChanges(
    const std::vector<CartridgeChangeRecord>& changes) {
  guarded("cartridge_changes", [&] {
    saveTable<tables::CartridgeChanges>(database_.connection_, database_.baselines_->changes,
                                        pending_->changes, changes);
  });
}

void TintwellDatabase::Transaction::replaceAlarms(const std::vector<AlarmRecord>& alarms) {
  guarded("alarms", [&] {
    saveTable<tables::Alarms>(database_.connection_, database_.baselines_->alarms, pending_->alarms,
                              alarms);
  });
}

void TintwellDatabase::Transaction::replaceEvents(const std::vector<JobEvent>& events, int limit) {
  guarded("activity_events", [&] {
    std::vector<JobEvent> kept = storedEvents(events, limit);
    EventsBaseline& baseline = database_.baselines_->events;
    if (!pending_->events) {
      if (!baseline.known) readEventsBaseline(database_.connection_, baseline);
      if (baseline.known && baseline.canonical && baseline.rows == kept) return;
    } else if (*pending_->events == kept) {
      return;
    }
    // At most fifty rows, whose order among equal dates is the order a load gives: rewritten
    // whole when anything differs.
    replaceWhole<tables::ActivityEvents>(database_.connection_, kept);
    pending_->events = std::move(kept);
  });
}

void TintwellDatabase::write(const std::function<void(Transaction&)>& body) {
  writeAndReport([&] { writeLocked(body); });
}

void TintwellDatabase::writeLocked(const std::function<void(Transaction&)>& body) {
  Transaction transaction(*this);
  const auto beginError = connection_.execute("BEGIN IMMEDIATE;");
  if (beginError) {
    // Nothing can be written. The body still runs, so that what it would have written is
    // recorded as failed: its first write throws this error.
    transaction.failure_ = DatabaseError::execFailed(*beginError);
  } else {
    checkForOtherWriters();
  }
  try {
    body(transaction);
    if (transaction.failure_) throw *transaction.failure_;
    if (auto error = connection_.execute("COMMIT;")) throw DatabaseError::execFailed(*error);
  } catch (...) {
    if (!beginError && connection_.execute("ROLLBACK;") &&
        sqlite3_get_autocommit(connection_.handle()) == 0) {
      // Neither committed nor rolled back: what the tables hold is no longer known.
      baselines_->forget();
    }
    const std::string text = transaction.failure_ ? std::string(transaction.failure_->what())
                                                  : errorText(std::current_exception());
    recordWriteOutcome(transaction.targets_, &text);
    if (transaction.failure_) throw *transaction.failure_;
    throw;
  }
  recordWriteOutcome(transaction.targets_, nullptr);
  Transaction::Pending& pending = *transaction.pending_;
  applyDelta(baselines_->jobs, pending.jobs);
  applyDelta(baselines_->changes, pending.changes);
  applyDelta(baselines_->alarms, pending.alarms);
  if (pending.events) {
    baselines_->events.known = true;
    baselines_->events.canonical = true;
    baselines_->events.rows = std::move(*pending.events);
  }
  for (auto& [key, value] : pending.settings) {
    baselines_->settings.insert_or_assign(key, std::move(value));
  }
}

// The record of failed writes

void TintwellDatabase::writeAndReport(const std::function<void()>& write) {
  std::exception_ptr failure;
  std::function<void()> listener;
  {
    std::lock_guard guard(lock_);
    try {
      write();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failedWritesChanged_) listener = failedWritesListener_;
    failedWritesChanged_ = false;
  }
  if (listener) listener();
  if (failure) std::rethrow_exception(failure);
}

void TintwellDatabase::recordWriteOutcome(const std::vector<std::string>& targets,
                                          const std::string* error) {
  const bool hadFailures = !failedWrites_.empty();
  for (const std::string& target : targets) {
    const auto found = std::find_if(failedWrites_.begin(), failedWrites_.end(),
                                    [&](const FailedWrite& f) { return f.target == target; });
    if (error == nullptr) {
      if (found == failedWrites_.end()) continue;
      failedWrites_.erase(found);
    } else if (found == failedWrites_.end()) {
      failedWrites_.push_back({target, *error});
      logFailure("Could not write " + target, *error);
    } else if (found->error != *error) {
      found->error = *error;
      logFailure("Could not write " + target, *error);
    } else {
      // Logged when it first failed; the same failure again is not news.
      continue;
    }
    failedWritesChanged_ = true;
  }
  if (hadFailures && failedWrites_.empty()) {
    writeLog(LogLevel::info, logCategory, "Every write goes through again: ", path_);
  }
}

std::vector<TintwellDatabase::FailedWrite> TintwellDatabase::failedWrites() {
  std::lock_guard guard(lock_);
  return failedWrites_;
}

void TintwellDatabase::setFailedWritesListener(std::function<void()> listener) {
  std::lock_guard guard(lock_);
  failedWritesListener_ = std::move(listener);
}

}  // namespace tintwell::store
