#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tintwell::store {

// A failure of the history database. The text of each case may reach the user (the restore
// status line shows it), so it holds SQLite's message or names the operation, never data.
class DatabaseError : public std::runtime_error {
 public:
  enum class Kind { openFailed, prepareFailed, execFailed, stepFailed, encodeFailed };

  // The file path that could not be opened.
  static DatabaseError openFailed(const std::string& path);
  // The name of the operation whose statement did not compile.
  static DatabaseError prepareFailed(const std::string& operation);
  static DatabaseError execFailed(const std::string& message);
  static DatabaseError stepFailed(const std::string& message);
  // The settings key whose value has no stored form that reads back the same.
  static DatabaseError encodeFailed(const std::string& key);

  Kind kind() const { return kind_; }
  // The path, operation name or message the case carries.
  const std::string& detail() const { return detail_; }

 private:
  DatabaseError(Kind kind, std::string detail, const std::string& description)
      : std::runtime_error(description), kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace tintwell::store
