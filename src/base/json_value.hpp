#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tintwell {

class JSONParseError : public std::runtime_error {
  using runtime_error::runtime_error;
};

// A parsed JSON document as a plain value: copied and compared by value, with no link to the
// text it came from. Every number is a double; objects keep no key order.
class JSONValue {
 public:
  using Object = std::map<std::string, JSONValue, std::less<>>;
  using Array = std::vector<JSONValue>;
  enum class Kind { object, array, string, number, boolean, null };

  // Documents nested deeper than this are refused by `parse`, which also keeps the recursive
  // writer, comparison and destructor far from the end of the stack.
  static constexpr std::size_t maxNestingDepth = 512;

  JSONValue();  // null
  static JSONValue object(Object members = {});
  static JSONValue array(Array elements = {});
  static JSONValue string(std::string text);
  static JSONValue number(double value);
  static JSONValue boolean(bool value);
  static JSONValue null();

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool isNull() const { return kind() == Kind::null; }
  const Object* objectValue() const { return std::get_if<Object>(&storage_); }
  const Array* arrayValue() const { return std::get_if<Array>(&storage_); }
  const std::string* stringValue() const { return std::get_if<std::string>(&storage_); }
  std::optional<double> numberValue() const;
  std::optional<bool> boolValue() const;

  // Key lookup: the stored value when this is a non-empty object holding the key (a stored
  // null is returned as null), nullptr in every other case.
  const JSONValue* member(std::string_view key) const;
  // The number as an integer when it is integral and within -2^63 <= x < 2^63.
  std::optional<std::int64_t> intValue() const;
  // Compact text: no white space, object keys sorted at every depth.
  std::string jsonText() const;
  // One object whose members appear exactly in the given order (duplicates kept).
  static std::string objectData(const std::vector<std::pair<std::string, JSONValue>>& pairs);

  // Parses JSON text (top-level scalars accepted). Throws JSONParseError with a clear message
  // on bad JSON, invalid UTF-8 or nesting deeper than `maxNestingDepth`.
  static JSONValue parse(std::string_view text);

  friend bool operator==(const JSONValue&, const JSONValue&);

 private:
  struct Null {
    friend bool operator==(Null, Null) { return true; }
  };
  // Alternatives in the order of `Kind`.
  using Storage = std::variant<Object, Array, std::string, double, bool, Null>;

  explicit JSONValue(Storage storage) : storage_(std::move(storage)) {}
  void writeTo(std::string& out) const;

  friend class JSONTreeBuilder;
  Storage storage_;
};

// The text as a quoted JSON string literal: quote, backslash, line feed, carriage return and
// tab get their short escapes, other control characters \u00xx, everything else is unchanged.
std::string escapeJSONString(std::string_view text);

}  // namespace tintwell
