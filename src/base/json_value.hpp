#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

// The decoded tree would pass its budget; the text may well be valid JSON.
class JSONBudgetExceeded : public JSONParseError {
  using JSONParseError::JSONParseError;
};

// What one decode may build, counted while parsing so that a text of many tiny values is
// refused before its tree is built: the number of values, and an estimate of the tree's
// memory (nodes, containers, object members and string bytes, allocator overhead included).
// The budget opens as the text is read (see JSONBudgetMeter): a part of the text may spend
// only its share, so a flood of tiny values is refused soon after it starts.
struct JSONDecodeBudget {
  std::uint64_t maxValues;
  std::uint64_t maxTreeBytes;

  // Room for `multiple` times the text's size in tree memory (plus a floor, so short texts
  // always fit) and for one value per `bytesPerValue` bytes of text (plus the same floor's
  // worth). The defaults fit every real document with room to spare: the densest, history
  // records written compact with every ink slot zero and the shortest ids, take 4.4 bytes a
  // value and 8.4 times their size in tree; typical compact records 7 to 9 bytes and 6 times,
  // a pretty-printed backup 18 bytes and 3.4 times. A text of tiny values such as `[0,0,0,...]`
  // has 2 bytes a value and is refused within its first few mebibytes.
  static JSONDecodeBudget forText(std::size_t textSize, std::uint64_t multiple = defaultMultiple,
                                  std::uint64_t bytesPerValue = defaultBytesPerValue);

  static constexpr std::uint64_t defaultMultiple = 10;
  static constexpr std::uint64_t defaultBytesPerValue = 3;
  static constexpr std::uint64_t floorBytes = std::uint64_t{1} << 20;
};

// A parsed JSON document as a plain value: copied and compared by value, with no link to the
// text it came from. Every number is a double; objects keep no key order. A value is 16 bytes:
// containers and strings live on the heap, so a number in an array costs no more than that.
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
  const Object* objectValue() const;
  const Array* arrayValue() const;
  const std::string* stringValue() const;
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
  // on bad JSON, invalid UTF-8 or nesting deeper than `maxNestingDepth`, and its subclass
  // JSONBudgetExceeded once the tree would pass `budget` (by default `forText` of the text).
  static JSONValue parse(std::string_view text);
  static JSONValue parse(std::string_view text, const JSONDecodeBudget& budget);

  friend bool operator==(const JSONValue&, const JSONValue&);

 private:
  struct Null {
    friend bool operator==(Null, Null) { return true; }
  };
  // A heap value copied and compared by value. Only a moved-from box is empty.
  template <class T>
  class Box {
   public:
    Box() : value_(std::make_unique<T>()) {}
    explicit Box(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
      if (this != &other) *this = Box(other);
      return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;
    T* get() const { return value_.get(); }
    friend bool operator==(const Box& a, const Box& b) {
      if (!a.value_ || !b.value_) return a.value_ == b.value_;
      return *a.value_ == *b.value_;
    }

   private:
    std::unique_ptr<T> value_;
  };
  // Alternatives in the order of `Kind`.
  using Storage = std::variant<Box<Object>, Box<Array>, Box<std::string>, double, bool, Null>;

  explicit JSONValue(Storage storage) : storage_(std::move(storage)) {}
  void writeTo(std::string& out) const;

  friend class JSONTreeBuilder;
  Storage storage_;
};

// The text as a quoted JSON string literal: quote, backslash, line feed, carriage return and
// tab get their short escapes, other control characters \u00xx, everything else is unchanged.
std::string escapeJSONString(std::string_view text);

}  // namespace tintwell
