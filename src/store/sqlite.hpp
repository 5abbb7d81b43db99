#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A thin owner of SQLite's C handles. Statement texts are always fixed; values reach SQLite
// only through the bind calls, which copy what they are given.
namespace tintwell::store::sqlite {

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* connection, sqlite3_stmt* statement)
      : connection_(connection), statement_(statement) {}
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return statement_ != nullptr; }

  // Parameters count from 1. A bind that SQLite refuses (a text too long, say) is kept and
  // returned by the next step instead of running the statement with a missing value.
  void bindText(int index, std::string_view text);
  void bindDouble(int index, double value);
  void bindInt64(int index, std::int64_t value);
  void bindNull(int index);
  void bindText(int index, const std::optional<std::string>& text);
  void bindDouble(int index, std::optional<double> value);
  void bindInt64(int index, std::optional<std::int64_t> value);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  void reset();
  void clearBindings();

  // The value kinds of SQLite: SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB,
  // SQLITE_NULL.
  int columnType(int column) const;
  bool columnIsNull(int column) const;
  // The bytes of a text (or blob) value, embedded zero bytes included; "" for NULL. Valid
  // until the next step, reset or column call on the same column.
  std::string_view columnTextView(int column) const;
  std::string columnText(int column) const { return std::string(columnTextView(column)); }
  double columnDouble(int column) const;
  std::int64_t columnInt64(int column) const;

  sqlite3_stmt* handle() const { return statement_; }

 private:
  void noteBind(int rc);

  sqlite3* connection_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  int bindError_ = 0;
};

class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* handle) : handle_(handle) {}
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The result code of sqlite3_open_v2; on failure the connection may still hold a handle
  // (SQLite gives one to read the error from), which is closed with the object.
  static int open(const std::string& path, int flags, Connection& out);

  explicit operator bool() const { return handle_ != nullptr; }
  sqlite3* handle() const { return handle_; }

  // Runs statements without parameters. Nothing on success, else SQLite's message (or
  // "SQLite error" and the result code when it gives none).
  std::optional<std::string> execute(const char* sql);
  // An empty statement when the text does not compile.
  Statement prepare(std::string_view sql);
  std::string errorMessage() const;
  // The message for a result code that a statement returned.
  std::string errorMessage(int rc) const;

 private:
  sqlite3* handle_ = nullptr;
};

}  // namespace tintwell::store::sqlite
