#include "base/json_value.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "base/json_budget_meter.hpp"

namespace tintwell {

// Arrays grow by moving their elements; a throwing move would make every growth a deep copy.
static_assert(std::is_nothrow_move_constructible_v<JSONValue>);
static_assert(std::is_nothrow_move_assignable_v<JSONValue>);
static_assert(sizeof(JSONValue) == 16);

namespace {

void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char hexDigits[] = "0123456789abcdef";
  out += '"';
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, runStart, i - runStart);
    runStart = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text, runStart, text.size() - runStart);
  out += '"';
}

constexpr double twoTo63 = 0x1p63;

bool isIntegralInRange(double x) {
  return std::trunc(x) == x && x >= -twoTo63 && x < twoTo63;
}

void appendNumber(std::string& out, double x) {
  // JSON has no spelling for these; only a hand-built value can hold one.
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  std::array<char, 32> buffer;
  std::to_chars_result result;
  if (isIntegralInRange(x)) {
    // The cast turns -0.0 into 0.
    result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<std::int64_t>(x));
  } else {
    // Without a format argument this is the shortest text that reads back as the same double.
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x);
  }
  out.append(buffer.data(), result.ptr);
}

// Strips the library's "[json.exception.name.id] " tag from its messages.
std::string_view withoutExceptionTag(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    const auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return text;
}

}  // namespace

// Receives the parser's events and builds the tree in place: each value is moved into the
// container that is open at the time, so no subtree is copied or moved twice. The meter counts
// the tree as it grows, and the parse stops as soon as it passes the budget.
class JSONTreeBuilder {
 public:
  using Object = JSONValue::Object;
  using Array = JSONValue::Array;
  template <class T>
  using Box = JSONValue::Box<T>;

  explicit JSONTreeBuilder(JSONBudgetMeter& meter) : meter_(meter) {}

  bool null() { return place(JSONValue::Storage(std::in_place_index<5>)) != nullptr; }
  bool boolean(bool value) {
    return place(JSONValue::Storage(std::in_place_index<4>, value)) != nullptr;
  }
  bool number_integer(std::int64_t value) { return number(static_cast<double>(value)); }
  bool number_unsigned(std::uint64_t value) { return number(static_cast<double>(value)); }
  // Integers too large for 64 bits arrive here too, already read as the nearest double.
  bool number_float(double value, const std::string&) { return number(value); }
  // Texts are copied out of the parser's buffer, which is then used again for the next one: a
  // copy holds no room beyond its bytes.
  bool string(std::string& text) {
    std::string copy(text);
    if (!meter_.countString(copy)) return false;
    return place(JSONValue::Storage(std::in_place_index<2>, Box<std::string>(std::move(copy)))) !=
           nullptr;
  }
  bool binary(std::vector<std::uint8_t>&) {
    error_ = "binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t) {
    if (!meter_.countObject()) return false;
    return open(JSONValue::Storage(std::in_place_index<0>));
  }
  bool key(std::string& text) {
    key_ = std::string(text);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) {
    if (!meter_.countArray()) return false;
    return open(JSONValue::Storage(std::in_place_index<1>));
  }
  bool end_array() {
    if (!meter_.settle(*std::get<Box<Array>>(open_.back()->storage_).get())) return false;
    return close();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = withoutExceptionTag(error.what());
    return false;
  }

  JSONValue takeRoot() { return std::move(root_); }
  const std::string& error() const { return meter_.exceeded() ? meter_.error() : error_; }

 private:
  bool number(double value) {
    return place(JSONValue::Storage(std::in_place_index<3>, value)) != nullptr;
  }

  // Puts a finished value, or a container about to be filled, where the document is now.
  // Null when the value is over the budget.
  JSONValue* place(JSONValue::Storage&& storage) {
    if (!meter_.countValue()) return nullptr;
    if (open_.empty()) {
      root_.storage_ = std::move(storage);
      return &root_;
    }
    JSONValue& parent = *open_.back();
    if (auto* box = std::get_if<Box<Array>>(&parent.storage_)) {
      Array& elements = *box->get();
      if (!meter_.makeRoom(elements)) return nullptr;
      elements.push_back(JSONValue(std::move(storage)));
      return &elements.back();
    }
    if (!meter_.countMember(key_)) return nullptr;
    // A repeated key keeps the last value.
    auto& members = *std::get<Box<Object>>(parent.storage_).get();
    auto [where, inserted] =
        members.insert_or_assign(std::move(key_), JSONValue(std::move(storage)));
    return &where->second;
  }

  // The open container is always the last one placed in its parent, and nothing else is added
  // to the parent until it closes, so the pointers on the stack stay valid.
  bool open(JSONValue::Storage&& storage) {
    if (open_.size() >= JSONValue::maxNestingDepth) {
      error_ = "nesting deeper than " + std::to_string(JSONValue::maxNestingDepth) + " levels";
      return false;
    }
    JSONValue* opened = place(std::move(storage));
    if (opened == nullptr) return false;
    open_.push_back(opened);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  JSONBudgetMeter& meter_;
  JSONValue root_;
  std::vector<JSONValue*> open_;
  std::string key_;
  std::string error_;
};

JSONDecodeBudget JSONDecodeBudget::forText(std::size_t textSize, std::uint64_t multiple,
                                           std::uint64_t bytesPerValue) {
  const std::uint64_t size = textSize;
  return {size / std::max<std::uint64_t>(bytesPerValue, 1) + floorBytes / sizeof(JSONValue),
          multiple * size + floorBytes};
}

JSONValue::JSONValue() : storage_(std::in_place_index<5>) {}

JSONValue JSONValue::object(Object members) {
  return JSONValue(Storage(std::in_place_index<0>, Box<Object>(std::move(members))));
}
JSONValue JSONValue::array(Array elements) {
  return JSONValue(Storage(std::in_place_index<1>, Box<Array>(std::move(elements))));
}
JSONValue JSONValue::string(std::string text) {
  return JSONValue(Storage(std::in_place_index<2>, Box<std::string>(std::move(text))));
}
JSONValue JSONValue::number(double value) {
  return JSONValue(Storage(std::in_place_index<3>, value));
}
JSONValue JSONValue::boolean(bool value) {
  return JSONValue(Storage(std::in_place_index<4>, value));
}
JSONValue JSONValue::null() {
  return JSONValue();
}

const JSONValue::Object* JSONValue::objectValue() const {
  const auto* box = std::get_if<Box<Object>>(&storage_);
  return box ? box->get() : nullptr;
}

const JSONValue::Array* JSONValue::arrayValue() const {
  const auto* box = std::get_if<Box<Array>>(&storage_);
  return box ? box->get() : nullptr;
}

const std::string* JSONValue::stringValue() const {
  const auto* box = std::get_if<Box<std::string>>(&storage_);
  return box ? box->get() : nullptr;
}

std::optional<double> JSONValue::numberValue() const {
  if (const auto* value = std::get_if<double>(&storage_)) return *value;
  return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const {
  if (const auto* value = std::get_if<bool>(&storage_)) return *value;
  return std::nullopt;
}

const JSONValue* JSONValue::member(std::string_view key) const {
  const auto* members = objectValue();
  if (members == nullptr) return nullptr;
  const auto where = members->find(key);
  return where == members->end() ? nullptr : &where->second;
}

std::optional<std::int64_t> JSONValue::intValue() const {
  const auto* value = std::get_if<double>(&storage_);
  if (value == nullptr || !isIntegralInRange(*value)) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

void JSONValue::writeTo(std::string& out) const {
  // A moved-from container or string writes as an empty one.
  static const Object noMembers;
  static const Array noElements;
  switch (kind()) {
    case Kind::object: {
      out += '{';
      bool first = true;
      const Object* members = objectValue();
      // The map's order is byte order, which for UTF-8 is code-point order.
      for (const auto& [key, value] : members ? *members : noMembers) {
        if (!first) out += ',';
        first = false;
        appendEscaped(out, key);
        out += ':';
        value.writeTo(out);
      }
      out += '}';
      break;
    }
    case Kind::array: {
      out += '[';
      bool first = true;
      const Array* elements = arrayValue();
      for (const auto& element : elements ? *elements : noElements) {
        if (!first) out += ',';
        first = false;
        element.writeTo(out);
      }
      out += ']';
      break;
    }
    case Kind::string:
      appendEscaped(out, stringValue() ? std::string_view(*stringValue()) : std::string_view());
      break;
    case Kind::number:
      appendNumber(out, std::get<double>(storage_));
      break;
    case Kind::boolean:
      out += std::get<bool>(storage_) ? "true" : "false";
      break;
    case Kind::null:
      out += "null";
      break;
  }
}

std::string JSONValue::jsonText() const {
  std::string out;
  writeTo(out);
  return out;
}

std::string JSONValue::objectData(const std::vector<std::pair<std::string, JSONValue>>& pairs) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : pairs) {
    if (!first) out += ',';
    first = false;
    appendEscaped(out, key);
    out += ':';
    value.writeTo(out);
  }
  out += '}';
  return out;
}

JSONValue JSONValue::parse(std::string_view text) {
  return parse(text, JSONDecodeBudget::forText(text.size()));
}

JSONValue JSONValue::parse(std::string_view text, const JSONDecodeBudget& budget) {
  JSONBudgetMeter meter(text, budget);
  JSONTreeBuilder builder(meter);
  if (!meter.parse(builder)) {
    if (meter.exceeded()) throw JSONBudgetExceeded("JSON too large: " + meter.error());
    throw JSONParseError("Invalid JSON: " +
                         (builder.error().empty() ? std::string("parse failed") : builder.error()));
  }
  return builder.takeRoot();
}

bool operator==(const JSONValue& a, const JSONValue& b) {
  return a.storage_ == b.storage_;
}

std::string escapeJSONString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  appendEscaped(out, text);
  return out;
}

}  // namespace tintwell
