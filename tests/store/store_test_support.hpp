#pragma once

// Small doubles and helpers for the storage tests: a private temporary folder per test, user
// defaults and a secret store in memory (the latter able to refuse), and a second SQLite
// connection to look at what a file really holds.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/number_text.hpp"
#include "store/memory_secret_store.hpp"
#include "store/secret_store.hpp"
#include "store/user_defaults.hpp"
#include "support/temporary_folder.hpp"

namespace tintwell::store::test_support {

using ::tintwell::test_support::TemporaryFolder;

class MemoryUserDefaults : public UserDefaults {
 public:
  std::optional<DefaultsValue> value(std::string_view key) const override {
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  void setValue(std::string_view key, const DefaultsValue& value) override {
    values.insert_or_assign(std::string(key), value);
  }
  void removeValue(std::string_view key) override {
    const auto found = values.find(key);
    if (found != values.end()) values.erase(found);
  }

  std::map<std::string, DefaultsValue, std::less<>> values;
};

// A secret store whose calls can be made to fail, and that counts them.
class ScriptedSecretStore : public SecretStore {
 public:
  bool failReads = false;
  bool failWrites = false;
  bool failRemoves = false;
  // Reads give back another token than the one stored.
  bool readsBackSomethingElse = false;
  int writes = 0;

  ReadResult read() override {
    if (failReads) return {false, std::nullopt, "the keyring is locked"};
    ReadResult result = store_.read();
    if (readsBackSomethingElse && result.credentials) result.credentials->pairingToken += "?";
    return result;
  }
  WriteResult write(const PairingCredentials& credentials) override {
    ++writes;
    if (failWrites) return {false, "the keyring refused"};
    return store_.write(credentials);
  }
  WriteResult remove() override {
    if (failRemoves) return {false, "the keyring refused"};
    return store_.remove();
  }
  // What the store holds, whatever the switches say.
  std::optional<PairingCredentials> held() { return store_.read().credentials; }

 private:
  MemorySecretStore store_;
};

// A connection of its own to a database file, for looking at and meddling with what the code
// under test stored.
class RawDatabase {
 public:
  explicit RawDatabase(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &handle_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + file.string());
    }
    sqlite3_busy_timeout(handle_, 5000);
  }
  ~RawDatabase() { sqlite3_close_v2(handle_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  void execute(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message != nullptr ? message : "error";
      sqlite3_free(message);
      throw std::runtime_error(text + " in " + sql);
    }
  }

  // Every row of a query, each value written with its storage class so that a NULL, a text
  // "1" and an integer 1 all differ: "null", "text:1", "int:1", "real:1.5", "blob:616263".
  std::vector<std::vector<std::string>> rows(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(handle_)) + " in " + sql);
    }
    std::vector<std::vector<std::string>> result;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        row.push_back(describe(statement, column));
      }
      result.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return result;
  }

  // Every row of every table, settings by key: equal results mean nothing was written.
  std::vector<std::vector<std::string>> allRows() {
    std::vector<std::vector<std::string>> all;
    for (const char* query :
         {"SELECT 'settings', * FROM settings ORDER BY key", "SELECT 'jobs', * FROM completed_jobs",
          "SELECT 'changes', * FROM cartridge_changes", "SELECT 'alarms', * FROM alarms",
          "SELECT 'events', * FROM activity_events"}) {
      for (auto& row : rows(query)) all.push_back(std::move(row));
    }
    return all;
  }

  sqlite3* handle() const { return handle_; }

 private:
  static std::string describe(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
      case SQLITE_NULL:
        return "null";
      case SQLITE_INTEGER:
        return "int:" + std::to_string(sqlite3_column_int64(statement, column));
      case SQLITE_FLOAT:
        return "real:" + formatShortest(sqlite3_column_double(statement, column));
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return "text:" +
               std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
      }
      default: {
        static constexpr char digits[] = "0123456789abcdef";
        const auto* bytes =
            static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
        std::string hex = "blob:";
        for (int i = 0; i < sqlite3_column_bytes(statement, column); ++i) {
          hex += digits[bytes[i] >> 4];
          hex += digits[bytes[i] & 0x0F];
        }
        return hex;
      }
    }
  }

  sqlite3* handle_ = nullptr;
};

inline std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline unsigned permissionBits(const std::filesystem::path& path) {
  return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777U;
}

}  // namespace tintwell::store::test_support
