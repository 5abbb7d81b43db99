/*
 * Wraps SQLite's connection and statement handles so that each is released by its one owner. A
 * connection prepares a statement, which is then bound, stepped and read; to run it again, reset
 * it before binding. Bind failures are held in the statement and come out of the next step, so
 * callers check result codes in one place.
 */
#include "store/sqlite.hpp"

#include <sqlite3.h>

#include <utility>

namespace tintwell::store::sqlite {

Statement::~Statement() {
  if (statement_ != nullptr) sqlite3_finalize(statement_);
}

// The source is left empty, so the handle is finalized once. A pending bind error moves along and
// is still reported by the new owner's step.
Statement::Statement(Statement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      statement_(std::exchange(other.statement_, nullptr)),
      bindError_(std::exchange(other.bindError_, 0)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test, assigning a statement to itself would finalize it and leave it empty.
  if (this != &other) {
    if (statement_ != nullptr) sqlite3_finalize(statement_);
    connection_ = std::exchange(other.connection_, nullptr);
    statement_ = std::exchange(other.statement_, nullptr);
    bindError_ = std::exchange(other.bindError_, 0);
  }
  return *this;
}

void Statement::noteBind(int rc) {
  // The first failure is kept; later binds, whether they succeed or fail, do not replace it.
  if (rc != SQLITE_OK && bindError_ == 0) bindError_ = rc;
}

void Statement::bindText(int index, std::string_view text) {
  // A null pointer would bind NULL; an empty text must stay a text.
  static const char empty = 0;
  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller's text may be a
  // temporary. The explicit size means no terminating zero is needed.
  noteBind(sqlite3_bind_text64(statement_, index, text.empty() ? &empty : text.data(),
                               static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8));
}

void Statement::bindDouble(int index, double value) {
  noteBind(sqlite3_bind_double(statement_, index, value));
}

void Statement::bindInt64(int index, std::int64_t value) {
  noteBind(sqlite3_bind_int64(statement_, index, value));
}

void Statement::bindNull(int index) {
  noteBind(sqlite3_bind_null(statement_, index));
}

void Statement::bindText(int index, const std::optional<std::string>& text) {
  if (text) {
    // The explicit string_view picks the other overload; a plain std::string would convert equally
    // well to both and be ambiguous.
    bindText(index, std::string_view(*text));
  } else {
    bindNull(index);
  }
}

void Statement::bindDouble(int index, std::optional<double> value) {
  if (value) {
    bindDouble(index, *value);
  } else {
    bindNull(index);
  }
}

void Statement::bindInt64(int index, std::optional<std::int64_t> value) {
  if (value) {
    bindInt64(index, *value);
  } else {
    bindNull(index);
  }
}

int Statement::step() {
  if (bindError_ != 0) return bindError_;
  return sqlite3_step(statement_);
}

// SQLite refuses binds on a statement that has been stepped but not reset. Resetting keeps the old
// parameter values; clearBindings turns them to NULL. The ignored result only repeats the last
// step's failure.
void Statement::reset() {
  sqlite3_reset(statement_);
  bindError_ = 0;
}

void Statement::clearBindings() {
  sqlite3_clear_bindings(statement_);
  bindError_ = 0;
}

int Statement::columnType(int column) const {
  return sqlite3_column_type(statement_, column);
}

bool Statement::columnIsNull(int column) const {
  return columnType(column) == SQLITE_NULL;
}

std::string_view Statement::columnTextView(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) return {};
  // The length after the text conversion, so that zero bytes inside survive.
  const int size = sqlite3_column_bytes(statement_, column);
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

// SQLite converts other kinds, and NULL reads as 0, so test columnIsNull first where the
// difference matters.
double Statement::columnDouble(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::int64_t Statement::columnInt64(int column) const {
  return sqlite3_column_int64(statement_, column);
}

Connection::~Connection() {
  // The v2 close waits for statements still open, so a Statement may outlive its Connection.
  if (handle_ != nullptr) sqlite3_close_v2(handle_);
}

Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) sqlite3_close_v2(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

int Connection::open(const std::string& path, int flags, Connection& out) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  // Wrapped before the code is looked at, so a handle from a failed open is closed too. A
  // connection already in `out` is closed here.
  out = Connection(handle);
  return rc;
}

std::optional<std::string> Connection::execute(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(handle_, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return std::nullopt;
  std::string text;
  if (message != nullptr && message[0] != '\0') {
    text = message;
  } else {
    text = "SQLite error " + std::to_string(rc);
  }
  sqlite3_free(message);
  return text;
}

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const int rc =
      sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  // A text of only blanks or comments compiles to no statement with SQLITE_OK, hence the second
  // test. Only the first statement of `sql` is compiled.
  if (rc != SQLITE_OK || statement == nullptr) {
    if (statement != nullptr) sqlite3_finalize(statement);
    return {};
  }
  return Statement(handle_, statement);
}

std::string Connection::errorMessage() const {
  if (handle_ == nullptr) return "SQLite error";
  return sqlite3_errmsg(handle_);
}

std::string Connection::errorMessage(int rc) const {
  // A refused bind may not have reached the connection; then the code's own text serves.
  if (handle_ != nullptr && (sqlite3_errcode(handle_) & 0xFF) == (rc & 0xFF)) {
    return sqlite3_errmsg(handle_);
  }
  return sqlite3_errstr(rc);
}

}  // namespace tintwell::store::sqlite
