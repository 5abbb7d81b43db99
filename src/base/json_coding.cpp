#include "base/json_coding.hpp"

#include <limits>

namespace tintwell {

JSONValue dateJSON(Instant instant, DateCoding coding) {
  return JSONValue::number(secondsFromInstant(instant, coding));
}

// Only a pointer to the object's members is kept, so `value` must outlive the reader; a temporary
// would leave it dangling. The record name is copied.
JSONObjectReader::JSONObjectReader(const JSONValue& value, std::string_view what)
    : object_(value.objectValue()), what_(what) {
  if (object_ == nullptr) throw JSONDecodingError(what_ + ": not a JSON object");
}

// Builds texts such as: completed job: "id" is missing. It never returns, which is why callers
// dereference right after their check without an else branch.
void JSONObjectReader::fail(std::string_view key, std::string_view problem) const {
  std::string text = what_;
  text += ": \"";
  text += key;
  text += "\" ";
  text += problem;
  throw JSONDecodingError(text);
}

const JSONValue* JSONObjectReader::find(std::string_view key) const {
  const auto where = object_->find(key);
  // A stored null is folded into "missing" here, so the getters built on this treat the two alike.
  if (where == object_->end() || where->second.isNull()) return nullptr;
  return &where->second;
}

const JSONValue& JSONObjectReader::required(std::string_view key) const {
  const JSONValue* value = find(key);
  if (value == nullptr) fail(key, "is missing");
  return *value;
}

std::string JSONObjectReader::string(std::string_view key, const JSONValue& value) const {
  const std::string* text = value.stringValue();
  if (text == nullptr) fail(key, "is not a string");
  return *text;
}

// Tries the exact integer first, then the one double that stands for the top of the range. A value
// that is not a number has an empty numberValue, which compares unequal to 2^63 and so ends in the
// error.
std::int64_t JSONObjectReader::integer(std::string_view key, const JSONValue& value) const {
  if (const auto integer = value.intValue()) return *integer;
  // A number is a double here, and the largest 64-bit integer is written as 2^63; read it
  // back as what it was.
  if (value.numberValue() == 0x1p63) return std::numeric_limits<std::int64_t>::max();
  fail(key, "is not an integer");
}

double JSONObjectReader::number(std::string_view key, const JSONValue& value) const {
  const auto number = value.numberValue();
  if (!number) fail(key, "is not a number");
  return *number;
}

Instant JSONObjectReader::date(std::string_view key, const JSONValue& value,
                               DateCoding coding) const {
  // Two different errors can come from here: number throws for a value of the wrong kind, and the
  // check below refuses a number that is not finite or lies too far from 1970.
  const auto instant = instantFromSeconds(number(key, value), coding);
  if (!instant) fail(key, "is not a date in the supported range");
  return *instant;
}

std::string JSONObjectReader::requiredString(std::string_view key) const {
  return string(key, required(key));
}

// Nothing is returned only for an absent member; one of the wrong kind throws, as in the other
// optional getters.
std::optional<std::string> JSONObjectReader::optionalString(std::string_view key) const {
  const JSONValue* value = find(key);
  if (value == nullptr) return std::nullopt;
  return string(key, *value);
}

std::optional<std::int64_t> JSONObjectReader::optionalInt(std::string_view key) const {
  const JSONValue* value = find(key);
  if (value == nullptr) return std::nullopt;
  return integer(key, *value);
}

std::optional<double> JSONObjectReader::optionalDouble(std::string_view key) const {
  const JSONValue* value = find(key);
  if (value == nullptr) return std::nullopt;
  return number(key, *value);
}

std::optional<bool> JSONObjectReader::optionalBool(std::string_view key) const {
  const JSONValue* value = find(key);
  if (value == nullptr) return std::nullopt;
  const auto flag = value->boolValue();
  if (!flag) fail(key, "is not a Boolean");
  // The optional itself is returned, so a stored false stays distinct from an absent member;
  // callers must not test it as if it were the flag.
  return flag;
}

Instant JSONObjectReader::requiredDate(std::string_view key, DateCoding coding) const {
  return date(key, required(key), coding);
}

std::optional<Instant> JSONObjectReader::optionalDate(std::string_view key,
                                                      DateCoding coding) const {
  const JSONValue* value = find(key);
  if (value == nullptr) return std::nullopt;
  return date(key, *value, coding);
}

std::optional<std::vector<double>> JSONObjectReader::optionalDoubleArray(
    std::string_view key) const {
  const JSONValue* value = find(key);
  if (value == nullptr) return std::nullopt;
  const JSONValue::Array* elements = value->arrayValue();
  if (elements == nullptr) fail(key, "is not an array");
  std::vector<double> numbers;
  numbers.reserve(elements->size());
  // One bad element fails the whole array instead of being skipped, so positions in the result
  // match those stored. An empty array gives an empty vector, not an absent value.
  for (const JSONValue& element : *elements) {
    const auto number = element.numberValue();
    if (!number) fail(key, "holds a value that is not a number");
    numbers.push_back(*number);
  }
  return numbers;
}

void JSONObjectWriter::set(std::string key, JSONValue value) {
  // Setting a key twice keeps the later value.
  members_.insert_or_assign(std::move(key), std::move(value));
}

void JSONObjectWriter::setString(std::string key, std::string text) {
  set(std::move(key), JSONValue::string(std::move(text)));
}

// The value is stored as a double, exact up to 2^53 in size and rounded beyond that. The largest
// 64-bit integer, 2^63 - 1, becomes 2^63, the case that integer in the reader turns back.
void JSONObjectWriter::setInt(std::string key, std::int64_t value) {
  set(std::move(key), JSONValue::number(static_cast<double>(value)));
}

void JSONObjectWriter::setBool(std::string key, bool value) {
  set(std::move(key), JSONValue::boolean(value));
}

// The coding is not stored beside the number. Reading it back with the other one moves the date by
// 978,307,200 s, about 31 years.
void JSONObjectWriter::setDate(std::string key, Instant instant, DateCoding coding) {
  set(std::move(key), dateJSON(instant, coding));
}

void JSONObjectWriter::setDoubleArray(std::string key, std::span<const double> values) {
  JSONValue::Array elements;
  elements.reserve(values.size());
  for (const double value : values) elements.push_back(JSONValue::number(value));
  set(std::move(key), JSONValue::array(std::move(elements)));
}

// An absent value leaves the key out instead of writing null. It also does not remove a value set
// earlier under the same key.
void JSONObjectWriter::setOptionalString(std::string key, const std::optional<std::string>& text) {
  if (text) setString(std::move(key), *text);
}

void JSONObjectWriter::setOptionalInt(std::string key, std::optional<std::int64_t> value) {
  if (value) setInt(std::move(key), *value);
}

void JSONObjectWriter::setOptionalDate(std::string key, std::optional<Instant> instant,
                                       DateCoding coding) {
  if (instant) setDate(std::move(key), *instant, coding);
}

void JSONObjectWriter::setOptionalDoubleArray(std::string key,
                                              const std::optional<std::vector<double>>& values) {
  if (values) setDoubleArray(std::move(key), *values);
}

// Callable only on an expiring writer, as in std::move(writer).value(), because the members are
// moved out rather than copied.
JSONValue JSONObjectWriter::value() && {
  return JSONValue::object(std::move(members_));
}

}  // namespace tintwell
