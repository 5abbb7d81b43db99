#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/instant.hpp"
#include "base/json_value.hpp"

namespace tintwell {

// A stored or backed-up record that cannot be read: a required key is missing, or a key
// holds a value of the wrong kind. The text names the record and the key.
class JSONDecodingError : public std::runtime_error {
  using runtime_error::runtime_error;
};

JSONValue dateJSON(Instant instant, DateCoding coding);

// Reads the members of one record's JSON object. A missing key and a stored null are both
// "absent"; a present value of the wrong kind is an error, as is a missing required key.
class JSONObjectReader {
 public:
  // `what` names the record in error texts ("completed job").
  JSONObjectReader(const JSONValue& value, std::string_view what);

  // The member, or nullptr when it is missing or null.
  const JSONValue* find(std::string_view key) const;
  const JSONValue& required(std::string_view key) const;

  std::string requiredString(std::string_view key) const;
  std::optional<std::string> optionalString(std::string_view key) const;
  std::optional<std::int64_t> optionalInt(std::string_view key) const;
  std::optional<double> optionalDouble(std::string_view key) const;
  std::optional<bool> optionalBool(std::string_view key) const;
  Instant requiredDate(std::string_view key, DateCoding coding) const;
  std::optional<Instant> optionalDate(std::string_view key, DateCoding coding) const;
  std::optional<std::vector<double>> optionalDoubleArray(std::string_view key) const;

  // For members the record reads itself.
  [[noreturn]] void fail(std::string_view key, std::string_view problem) const;

  // The value types, for arrays and nested values.
  std::string string(std::string_view key, const JSONValue& value) const;
  std::int64_t integer(std::string_view key, const JSONValue& value) const;
  double number(std::string_view key, const JSONValue& value) const;
  Instant date(std::string_view key, const JSONValue& value, DateCoding coding) const;

 private:
  const JSONValue::Object* object_;
  std::string what_;
};

// Builds one record's JSON object; the optional setters write nothing for an absent value.
class JSONObjectWriter {
 public:
  void set(std::string key, JSONValue value);
  void setString(std::string key, std::string text);
  void setInt(std::string key, std::int64_t value);
  void setBool(std::string key, bool value);
  void setDate(std::string key, Instant instant, DateCoding coding);
  void setDoubleArray(std::string key, std::span<const double> values);

  void setOptionalString(std::string key, const std::optional<std::string>& text);
  void setOptionalInt(std::string key, std::optional<std::int64_t> value);
  void setOptionalDate(std::string key, std::optional<Instant> instant, DateCoding coding);
  void setOptionalDoubleArray(std::string key, const std::optional<std::vector<double>>& values);

  JSONValue value() &&;

 private:
  JSONValue::Object members_;
};

}  // namespace tintwell
