#pragma once

// How each history list is laid out in its table: the fixed statements, the binding of a
// record and the reading of a row. Used by the database only.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/completed_job_record.hpp"
#include "printer/job_event.hpp"
#include "store/sqlite.hpp"

namespace tintwell::store::tables {

// Reading a row may also tell whether the row is exactly what binding the record read from
// it writes again ("canonical"). Rows written by another version, or holding values this one
// replaces on reading (a NULL text, an unreadable ink array, a date out of range), are not;
// a save rewrites them even when the record is unchanged.
struct RowCheck {
  bool canonical = true;
};

// The date of a REAL column: absent for NULL, a value that is not a number, or a number that
// is not finite or beyond the range of dates.
std::optional<Instant> readDate(const sqlite::Statement& row, int column, RowCheck* check);
// The same, for a column that must hold a date: the reference date of 2001 stands in.
Instant readRequiredDate(const sqlite::Statement& row, int column, RowCheck* check);
std::string readText(const sqlite::Statement& row, int column, RowCheck* check);
std::optional<std::string> readOptionalText(const sqlite::Statement& row, int column,
                                            RowCheck* check);

// A record's fields, bit for bit, as bytes: two records with equal fingerprints bind exactly
// the same row. Cheaper to keep and to compare than the record itself.
class Fingerprint {
 public:
  explicit Fingerprint(std::string& out) : out_(out) { out_.clear(); }
  Fingerprint& add(std::string_view text);
  Fingerprint& add(const std::optional<std::string>& text);
  Fingerprint& add(double value);
  Fingerprint& add(std::int64_t value);
  Fingerprint& add(const std::optional<std::int64_t>& value);
  Fingerprint& add(const std::optional<double>& value);
  Fingerprint& add(const std::optional<Instant>& date);
  Fingerprint& add(Instant date);
  Fingerprint& add(const std::vector<double>& values);
  Fingerprint& add(std::span<const double> values);
  Fingerprint& add(const std::optional<std::vector<double>>& values);
  Fingerprint& add(bool value);

 private:
  void raw(const void* bytes, std::size_t size);
  std::string& out_;
};

struct CompletedJobs {
  using Record = CompletedJobRecord;
  using List = CompletedJobList;
  static constexpr const char* operation = "replaceCompletedJobs";
  static constexpr const char* selectAll =
      "SELECT task_id, name, status, processing_mode, created_at, finish_time,\n"
      "       processing_time, estimate_time, pd_file_num, ink_used_ul, clean_ink_used_ul,\n"
      "       moist_used_ul, ink_is_estimate\n"
      "FROM completed_jobs;";
  static constexpr const char* selectKeys = "SELECT task_id FROM completed_jobs;";
  static constexpr const char* countAll = "SELECT count(*) FROM completed_jobs;";
  static constexpr const char* deleteAll = "DELETE FROM completed_jobs;";
  static constexpr const char* deleteOne = "DELETE FROM completed_jobs WHERE task_id = ?;";
  static constexpr const char* insert =
      "INSERT INTO completed_jobs(\n"
      "  task_id, name, status, processing_mode, created_at, finish_time,\n"
      "  processing_time, estimate_time, pd_file_num, ink_used_ul, clean_ink_used_ul,\n"
      "  moist_used_ul, ink_is_estimate\n"
      ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

  static const std::string& key(const Record& record) { return record.taskID; }
  static void bind(sqlite::Statement& insert, const Record& record);
  static Record read(const sqlite::Statement& row, RowCheck* check);
  static void fingerprint(const Record& record, std::string& out);
  static bool before(const Record& a, const Record& b) { return jobSortsBefore(a, b); }
};

struct CartridgeChanges {
  using Record = CartridgeChangeRecord;
  using List = std::vector<Record>;
  static constexpr const char* operation = "replaceCartridgeChanges";
  static constexpr const char* selectAll =
      "SELECT id, date, kind, display_name, color_key, old_serial, new_serial, old_remain_ml, "
      "new_remain_ml\n"
      "FROM cartridge_changes;";
  static constexpr const char* selectKeys = "SELECT id FROM cartridge_changes;";
  static constexpr const char* countAll = "SELECT count(*) FROM cartridge_changes;";
  static constexpr const char* deleteAll = "DELETE FROM cartridge_changes;";
  static constexpr const char* deleteOne = "DELETE FROM cartridge_changes WHERE id = ?;";
  static constexpr const char* insert =
      "INSERT INTO cartridge_changes(\n"
      "  id, date, kind, display_name, color_key, old_serial, new_serial, old_remain_ml, "
      "new_remain_ml\n"
      ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);";

  static const std::string& key(const Record& record) { return record.id; }
  static void bind(sqlite::Statement& insert, const Record& record);
  static Record read(const sqlite::Statement& row, RowCheck* check);
  static void fingerprint(const Record& record, std::string& out);
  static bool before(const Record& a, const Record& b) { return cartridgeChangeSortsBefore(a, b); }
};

struct Alarms {
  using Record = AlarmRecord;
  using List = std::vector<Record>;
  static constexpr const char* operation = "replaceAlarms";
  static constexpr const char* selectAll =
      "SELECT id, date, code, level, message, title FROM alarms;";
  static constexpr const char* selectKeys = "SELECT id FROM alarms;";
  static constexpr const char* countAll = "SELECT count(*) FROM alarms;";
  static constexpr const char* deleteAll = "DELETE FROM alarms;";
  static constexpr const char* deleteOne = "DELETE FROM alarms WHERE id = ?;";
  static constexpr const char* insert =
      "INSERT INTO alarms(id, date, code, level, message, title) VALUES (?, ?, ?, ?, ?, ?);";

  static const std::string& key(const Record& record) { return record.id; }
  static void bind(sqlite::Statement& insert, const Record& record);
  static Record read(const sqlite::Statement& row, RowCheck* check);
  static void fingerprint(const Record& record, std::string& out);
  static bool before(const Record& a, const Record& b) { return alarmSortsBefore(a, b); }
};

struct ActivityEvents {
  using Record = JobEvent;
  using List = std::vector<Record>;
  static constexpr const char* operation = "replaceEvents";
  static constexpr const char* selectJobs =
      "SELECT id, date, title, detail, kind, task_id\n"
      "FROM activity_events\n"
      "WHERE kind = 'job'\n"
      "ORDER BY date DESC\n"
      "LIMIT ?;";
  // Every row in the order of insertion, which a rewrite of the same list keeps.
  static constexpr const char* selectAll =
      "SELECT id, date, title, detail, kind, task_id\n"
      "FROM activity_events\n"
      "ORDER BY rowid;";
  static constexpr const char* deleteAll = "DELETE FROM activity_events;";
  static constexpr const char* insert =
      "INSERT INTO activity_events(id, date, title, detail, kind, task_id)\n"
      "VALUES (?, ?, ?, ?, ?, ?);";

  static void bind(sqlite::Statement& insert, const Record& record);
  static Record read(const sqlite::Statement& row, RowCheck* check);
};

}  // namespace tintwell::store::tables
