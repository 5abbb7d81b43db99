#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tintwell::store {

// Bytes kept as a user default (a JSON document, say), as opposed to a text.
struct DefaultsData {
  std::string bytes;

  bool operator==(const DefaultsData&) const = default;
};

using DefaultsValue = std::variant<std::string, bool, double, DefaultsData>;

// The application's small per-user key-value store beside the database: a second copy of a
// few settings and the path of the database in use.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;

  virtual std::optional<DefaultsValue> value(std::string_view key) const = 0;
  virtual void setValue(std::string_view key, const DefaultsValue& value) = 0;
  virtual void removeValue(std::string_view key) = 0;
};

}  // namespace tintwell::store
