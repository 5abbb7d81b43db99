/*
 * Converts history records to and from SQLite rows, and into byte strings by which two records can
 * be compared. For a table, bind fills the parameters of an insert and read rebuilds the record
 * from a result row. Reading doesn't reject a row: a value of the wrong type or form is converted,
 * read as absent or replaced by a default, and the optional RowCheck then loses its canonical
 * flag. That flag is only ever cleared here, so one check can pass through all columns of a row.
 * Parameters count from 1 and columns from 0, so parameter n must stay paired with column n - 1.
 */
#include "store/database_tables.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "base/number_text.hpp"
#include "history/ink_slots.hpp"
#include "store/ink_array_text.hpp"

namespace tintwell::store::tables {
namespace {

constexpr Instant referenceDate =
    instantFromUnixMicroseconds(secondsFrom1970To2001 * std::int64_t{1'000'000});

// Callers that don't care whether the row is canonical pass null.
void markUnusual(RowCheck* check) {
  if (check != nullptr) check->canonical = false;
}

// Both the bind functions and the comparison in readDate use this conversion; if they differed,
// dates just written would read as unusual.
double storedDate(Instant date) {
  return secondsFromInstant(date, DateCoding::secondsSince2001);
}

// Stricter than ==: 0.0 and -0.0 count as different, and a NaN equals itself when its bits match.
bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A millilitre figure of a REAL column; a value that is not a finite number reads as absent.
std::optional<double> readMillilitres(const sqlite::Statement& row, int column, RowCheck* check) {
  const int type = row.columnType(column);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
    markUnusual(check);
    return std::nullopt;
  }
  // An integer is still used as a figure, but marked, because bindMillilitres binds a double.
  if (type != SQLITE_FLOAT) markUnusual(check);
  const double value = row.columnDouble(column);
  if (!std::isfinite(value)) {
    markUnusual(check);
    return std::nullopt;
  }
  return value;
}

// A whole number of an INTEGER column. A fraction, a text or a blob reads as absent, so that
// no conversion of SQLite's guesses at one.
std::optional<std::int64_t> readInteger(const sqlite::Statement& row, int column, RowCheck* check) {
  const int type = row.columnType(column);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type == SQLITE_INTEGER) return row.columnInt64(column);
  // Marks a float even when exactInt64 can turn it into a whole number, since the column should
  // hold an integer.
  markUnusual(check);
  if (type == SQLITE_FLOAT) return exactInt64(row.columnDouble(column));
  return std::nullopt;
}

// An ink array of a TEXT column, normalised to twelve finite entries; nothing when the column
// holds no readable array.
std::optional<std::vector<double>> readInkArray(const sqlite::Statement& row, int column,
                                                RowCheck* check) {
  const int type = row.columnType(column);
  if (type == SQLITE_NULL) return std::nullopt;
  const std::string_view text = row.columnTextView(column);
  auto values = parseInkArrayText(text);
  if (!values) {
    markUnusual(check);
    return std::nullopt;
  }
  std::vector<double> slots = normalizedInkSlots(std::move(*values));
  // Compares the stored text with the text the normalised slots would be written as, so a readable
  // array in another spelling or length is marked too. Once the flag is cleared the comparison
  // could change nothing and is skipped.
  if (check != nullptr && check->canonical &&
      (type != SQLITE_TEXT || !isInkArrayText(slots, text))) {
    check->canonical = false;
  }
  return slots;
}

// For columns that must hold an array. NULL, which readInkArray accepts without a mark, is marked
// here and gives default amounts.
InkAmounts readRequiredInkArray(const sqlite::Statement& row, int column, RowCheck* check) {
  if (auto slots = readInkArray(row, column, check)) return normalizedInkAmounts(*slots);
  markUnusual(check);
  return InkAmounts{};
}

void bindDate(sqlite::Statement& insert, int index, std::optional<Instant> date) {
  if (date) {
    insert.bindDouble(index, storedDate(*date));
  } else {
    insert.bindNull(index);
  }
}

void bindMillilitres(sqlite::Statement& insert, int index, std::optional<double> value) {
  if (value) {
    // A value that is not finite is stored as 0, so it reads back as 0 and not as absent, unlike a
    // missing value, which is stored as NULL.
    insert.bindDouble(index, std::isfinite(*value) ? *value : 0.0);
  } else {
    insert.bindNull(index);
  }
}

}  // namespace

std::optional<Instant> readDate(const sqlite::Statement& row, int column, RowCheck* check) {
  const int type = row.columnType(column);
  if (type == SQLITE_NULL) return std::nullopt;
  // Text and blobs are turned away before columnDouble, which would otherwise let SQLite convert
  // them to some number.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
    markUnusual(check);
    return std::nullopt;
  }
  const double seconds = row.columnDouble(column);
  const auto date = instantFromSeconds(seconds, DateCoding::secondsSince2001);
  // Dates keep whole microseconds, so a stored value with a finer fraction is not what
  // writing the date back would store.
  if (!date || type != SQLITE_FLOAT || !sameBits(storedDate(*date), seconds)) markUnusual(check);
  return date;
}

// Adds the mark that readDate leaves out for NULL, as an absent date is not normal here.
Instant readRequiredDate(const sqlite::Statement& row, int column, RowCheck* check) {
  if (const auto date = readDate(row, column, check)) return *date;
  markUnusual(check);
  return referenceDate;
}

// Another type is taken in its text form and marked; an integer 7 becomes "7". NULL is marked as
// well, unlike in readOptionalText.
std::string readText(const sqlite::Statement& row, int column, RowCheck* check) {
  if (row.columnType(column) != SQLITE_TEXT) markUnusual(check);
  return row.columnText(column);
}

std::optional<std::string> readOptionalText(const sqlite::Statement& row, int column,
                                            RowCheck* check) {
  const int type = row.columnType(column);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_TEXT) markUnusual(check);
  return row.columnText(column);
}

// Appends the bytes as they lie in memory, so fingerprints of numbers depend on the machine's byte
// order.
void Fingerprint::raw(const void* bytes, std::size_t size) {
  out_.append(static_cast<const char*>(bytes), size);
}

// The length goes first so that neighbouring texts can't run together: "ab" then "c" would
// otherwise give the same bytes as "a" then "bc".
Fingerprint& Fingerprint::add(std::string_view text) {
  const std::uint64_t size = text.size();
  raw(&size, sizeof size);
  out_.append(text);
  return *this;
}

// The presence byte keeps an absent text apart from an empty one: absent adds a single 0 byte,
// empty adds a 1 and a length of zero.
Fingerprint& Fingerprint::add(const std::optional<std::string>& text) {
  add(text.has_value());
  if (text) add(std::string_view(*text));
  return *this;
}

// Works on the bits, so 0.0 and -0.0 give different fingerprints although they compare equal.
Fingerprint& Fingerprint::add(double value) {
  raw(&value, sizeof value);
  return *this;
}

Fingerprint& Fingerprint::add(std::int64_t value) {
  raw(&value, sizeof value);
  return *this;
}

Fingerprint& Fingerprint::add(const std::optional<std::int64_t>& value) {
  add(value.has_value());
  if (value) add(*value);
  return *this;
}

Fingerprint& Fingerprint::add(const std::optional<double>& value) {
  add(value.has_value());
  if (value) add(*value);
  return *this;
}

Fingerprint& Fingerprint::add(Instant date) {
  return add(static_cast<std::int64_t>(date.time_since_epoch().count()));
}

Fingerprint& Fingerprint::add(const std::optional<Instant>& date) {
  add(date.has_value());
  if (date) add(*date);
  return *this;
}

Fingerprint& Fingerprint::add(const std::vector<double>& values) {
  return add(std::span<const double>(values));
}

// The count goes first, for the same reason as the length of a text: the end of one array can't be
// taken for the start of the next value.
Fingerprint& Fingerprint::add(std::span<const double> values) {
  const std::uint64_t size = values.size();
  raw(&size, sizeof size);
  raw(values.data(), values.size() * sizeof(double));
  return *this;
}

Fingerprint& Fingerprint::add(const std::optional<std::vector<double>>& values) {
  add(values.has_value());
  if (values) add(*values);
  return *this;
}

// One byte. The optional overloads rely on it for their presence marks.
Fingerprint& Fingerprint::add(bool value) {
  out_ += value ? '\1' : '\0';
  return *this;
}

// Appends to whatever out already holds. The explicit string_view is needed because a std::string
// converts equally well to the optional overload, which would make the call ambiguous.
void CompletedJobs::fingerprint(const Record& record, std::string& out) {
  Fingerprint(out)
      .add(std::string_view(record.taskID))
      .add(std::string_view(record.name))
      .add(std::string_view(record.status))
      .add(record.processingMode)
      .add(record.createdAt)
      .add(record.finishTime)
      .add(record.processingTime)
      .add(record.estimateTime)
      .add(record.pdFileNum)
      .add(record.inkUsedUl)
      .add(record.cleanInkUsedUl)
      .add(record.moistUsedUl)
      .add(record.inkIsEstimate);
}

void CartridgeChanges::fingerprint(const Record& record, std::string& out) {
  Fingerprint(out)
      .add(std::string_view(record.id))
      .add(record.date)
      .add(static_cast<std::int64_t>(record.kind))
      .add(std::string_view(record.displayName))
      .add(std::string_view(record.colorKey))
      .add(std::string_view(record.oldSerial))
      .add(std::string_view(record.newSerial))
      .add(record.oldRemainMl)
      .add(record.newRemainMl);
}

void Alarms::fingerprint(const Record& record, std::string& out) {
  Fingerprint(out)
      .add(std::string_view(record.id))
      .add(record.date)
      .add(std::string_view(record.code))
      .add(std::string_view(record.level))
      .add(std::string_view(record.message))
      .add(std::string_view(record.title));
}

// The order here must match both the insert's parameters and the columns in read.
void CompletedJobs::bind(sqlite::Statement& insert, const Record& record) {
  insert.bindText(1, std::string_view(record.taskID));
  insert.bindText(2, std::string_view(record.name));
  insert.bindText(3, std::string_view(record.status));
  insert.bindText(4, record.processingMode);
  bindDate(insert, 5, record.createdAt);
  bindDate(insert, 6, record.finishTime);
  insert.bindInt64(7, record.processingTime);
  insert.bindInt64(8, record.estimateTime);
  insert.bindInt64(9, record.pdFileNum);
  insert.bindText(10, std::string_view(inkArrayText(record.inkUsedUl)));
  insert.bindText(11, std::string_view(inkArrayText(record.cleanInkUsedUl)));
  // An absent array is stored as NULL and so stays distinct from an array of zeros.
  if (record.moistUsedUl) {
    insert.bindText(12, std::string_view(inkArrayText(*record.moistUsedUl)));
  } else {
    insert.bindNull(12);
  }
  insert.bindInt64(13, record.inkIsEstimate ? 1 : 0);
}

CompletedJobRecord CompletedJobs::read(const sqlite::Statement& row, RowCheck* check) {
  Record record;
  record.taskID = readText(row, 0, check);
  record.name = readText(row, 1, check);
  record.status = readText(row, 2, check);
  record.processingMode = readOptionalText(row, 3, check);
  record.createdAt = readDate(row, 4, check);
  record.finishTime = readDate(row, 5, check);
  record.processingTime = readInteger(row, 6, check);
  record.estimateTime = readInteger(row, 7, check);
  record.pdFileNum = readInteger(row, 8, check);
  record.inkUsedUl = readRequiredInkArray(row, 9, check);
  record.cleanInkUsedUl = readRequiredInkArray(row, 10, check);
  record.moistUsedUl = readInkArray(row, 11, check);
  // An estimate flag means nothing without ink to go with it.
  std::int64_t flag = 0;
  // A flag stored as text, blob or NULL counts as 0 and is marked below.
  switch (row.columnType(12)) {
    case SQLITE_INTEGER:
      flag = row.columnInt64(12);
      break;
    case SQLITE_FLOAT:
      flag = row.columnDouble(12) != 0 ? 1 : 0;
      break;
    default:
      break;
  }
  // Looks at inkUsedUl only, so ink used for cleaning doesn't keep the flag. It needs that column
  // to have been read already.
  const bool hasInk = std::any_of(record.inkUsedUl.begin(), record.inkUsedUl.end(),
                                  [](double value) { return value > 0; });
  record.inkIsEstimate = flag != 0 && hasInk;
  // Marks each flag that bind would write differently. A 5 with ink reads as true but would be
  // stored as 1; a 1 without ink reads as false and would be stored as 0.
  if (row.columnType(12) != SQLITE_INTEGER || flag != (record.inkIsEstimate ? 1 : 0)) {
    markUnusual(check);
  }
  return record;
}

// The kind is stored as text, while the fingerprint takes its enum number.
void CartridgeChanges::bind(sqlite::Statement& insert, const Record& record) {
  insert.bindText(1, std::string_view(record.id));
  insert.bindDouble(2, storedDate(record.date));
  insert.bindText(3, cartridgeChangeKindText(record.kind));
  insert.bindText(4, std::string_view(record.displayName));
  insert.bindText(5, std::string_view(record.colorKey));
  insert.bindText(6, std::string_view(record.oldSerial));
  insert.bindText(7, std::string_view(record.newSerial));
  bindMillilitres(insert, 8, record.oldRemainMl);
  bindMillilitres(insert, 9, record.newRemainMl);
}

CartridgeChangeRecord CartridgeChanges::read(const sqlite::Statement& row, RowCheck* check) {
  Record record;
  record.id = readText(row, 0, check);
  record.date = readRequiredDate(row, 1, check);
  const std::string kind = readText(row, 2, check);
  if (const auto known = cartridgeChangeKindFromText(kind)) {
    record.kind = *known;
  } else {
    // An unknown kind becomes ink, and its text is not kept in the record, so the mark is the only
    // trace of it.
    record.kind = CartridgeChangeKind::ink;
    markUnusual(check);
  }
  record.displayName = readText(row, 3, check);
  record.colorKey = readText(row, 4, check);
  record.oldSerial = readText(row, 5, check);
  record.newSerial = readText(row, 6, check);
  record.oldRemainMl = readMillilitres(row, 7, check);
  record.newRemainMl = readMillilitres(row, 8, check);
  return record;
}

void Alarms::bind(sqlite::Statement& insert, const Record& record) {
  insert.bindText(1, std::string_view(record.id));
  insert.bindDouble(2, storedDate(record.date));
  insert.bindText(3, std::string_view(record.code));
  insert.bindText(4, std::string_view(record.level));
  insert.bindText(5, std::string_view(record.message));
  insert.bindText(6, std::string_view(record.title));
}

// All text columns are required here, so a NULL in one of them marks the row.
AlarmRecord Alarms::read(const sqlite::Statement& row, RowCheck* check) {
  Record record;
  record.id = readText(row, 0, check);
  record.date = readRequiredDate(row, 1, check);
  record.code = readText(row, 2, check);
  record.level = readText(row, 3, check);
  record.message = readText(row, 4, check);
  record.title = readText(row, 5, check);
  return record;
}

void ActivityEvents::bind(sqlite::Statement& insert, const Record& record) {
  insert.bindText(1, std::string_view(record.id.uuidString()));
  insert.bindDouble(2, storedDate(record.date));
  insert.bindText(3, std::string_view(record.title));
  insert.bindText(4, std::string_view(record.detail));
  insert.bindText(5, rawValue(record.kind));
  insert.bindText(6, record.taskID);
}

JobEvent ActivityEvents::read(const sqlite::Statement& row, RowCheck* check) {
  Record record;
  const std::string id = readText(row, 0, check);
  if (const auto parsed = UUID::fromString(id)) {
    record.id = *parsed;
    // An id that parses but is spelled differently from what uuidString writes is marked, because
    // saving the record would change the text.
    if (check != nullptr && record.id.uuidString() != id) check->canonical = false;
  } else {
    // An id that is not one gets a new one for this reading; the next save stores that.
    record.id = UUID::random();
    markUnusual(check);
  }
  record.date = readRequiredDate(row, 1, check);
  record.title = readText(row, 2, check);
  record.detail = readText(row, 3, check);
  const std::string kind = readText(row, 4, check);
  // Everything except "alert" becomes a job event. An unknown kind such as "other" is then caught
  // by the comparison with rawValue and marked.
  record.kind = kind == "alert" ? EventKind::alert : EventKind::job;
  if (kind != rawValue(record.kind)) markUnusual(check);
  // NULL is normal here, for an event without a task, and leaves the row canonical.
  record.taskID = readOptionalText(row, 5, check);
  return record;
}

}  // namespace tintwell::store::tables
