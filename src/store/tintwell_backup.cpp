/*
 * Turns a backup into JSON text and back, and refuses what does not fit instead of repairing it.
 * On the way in, `decode` has the text parsed into a tree by StrictBuilder, under a memory meter,
 * and then reads the tree's members through TopLevel into the backup's fields. On the way out,
 * `encodedData` gathers the fields into one object and PrettyWriter prints it within a byte limit.
 * Problems end the work with a TintwellBackupError, which for a bad value names its place in the
 * document. The two directions share the date form and the stock count limit, so a change to
 * either must suit both.
 */
#include "store/tintwell_backup.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <variant>

#include "base/json_budget_meter.hpp"
#include "base/json_coding.hpp"
#include "base/local_date.hpp"
#include "base/number_text.hpp"
#include "store/private_files.hpp"
#include "studio_import/log_text.hpp"

namespace tintwell::store {

// The version goes in twice: as text for the description and as a number for callers that need the
// value itself.
TintwellBackupError TintwellBackupError::unsupportedFormatVersion(std::int64_t version) {
  return TintwellBackupError(
      Kind::unsupportedFormatVersion, formatInteger(version),
      "This backup format (v" + formatInteger(version) + ") is not supported.", version);
}
TintwellBackupError TintwellBackupError::decodeFailed(const std::string& description) {
  return TintwellBackupError(Kind::decodeFailed, description,
                             "Could not read the backup (" + description + ").");
}
TintwellBackupError TintwellBackupError::encodeFailed(const std::string& description) {
  return TintwellBackupError(Kind::encodeFailed, description,
                             "Could not create the backup (" + description + ").");
}
TintwellBackupError TintwellBackupError::readFailed(const std::string& description) {
  return TintwellBackupError(Kind::readFailed, description,
                             "Could not open the backup file (" + description + ").");
}
TintwellBackupError TintwellBackupError::writeFailed(const std::string& description) {
  return TintwellBackupError(Kind::writeFailed, description,
                             "Could not write the backup file (" + description + ").");
}

namespace {

// Used for reading and writing alike; with two different forms a backup would come back with
// shifted dates.
constexpr DateCoding fileDates = DateCoding::secondsSince1970;

// Whole mebibytes are shortened, anything else is given exactly: 1048576 becomes "1 MiB", while
// 1572864 (one and a half) stays "1572864 bytes".
std::string sizeText(std::size_t bytes) {
  if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Where a value sits in the document, as "events[2].title".
class DocumentPath {
 public:
  // Each push needs its own pop once that value is done, or later places would carry a stale step.
  // Popping an empty path is undefined behaviour.
  void pushKey(std::string key) { steps_.push_back(std::move(key)); }
  void pushIndex(std::size_t index) { steps_.push_back(index); }
  void pop() { steps_.pop_back(); }
  // A place hundreds of levels down would fill the error text; its two ends say where it is.
  std::string text() const {
    std::string out;
    const bool shortened = steps_.size() > 2 * shownAtEachEnd;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      // With 20 steps, 0 to 5 are printed, then the ellipsis, and `i` jumps to 14 so that 14 to 19
      // follow. Up to 12 steps are printed in full, since the two ends then cover them all.
      if (shortened && i == shownAtEachEnd) {
        out += "\u2026";
        i = steps_.size() - shownAtEachEnd;
      }
      if (const auto* key = std::get_if<std::string>(&steps_[i])) {
        // The dot separates a key from what stands before it; an index needs none, and a leading
        // key gets none.
        if (!out.empty()) out += '.';
        out += *key;
      } else {
        out += '[' + std::to_string(std::get<std::size_t>(steps_[i])) + ']';
      }
    }
    return out.empty() ? "the top level" : "\"" + out + "\"";
  }

 private:
  static constexpr std::size_t shownAtEachEnd = 6;
  std::vector<std::variant<std::string, std::size_t>> steps_;
};

// Builds the document from the parser's events and refuses, with the place named, what a
// file written by this system never holds: a key twice in one object, a number that is not
// finite, nesting beyond the usual depth. Texts that are not UTF-8 are refused by the parser
// itself; the place is named here. The meter refuses a document too large for its size.
class StrictBuilder {
 public:
  // The meter is held by reference and must outlive the builder.
  explicit StrictBuilder(JSONBudgetMeter& meter) : meter_(meter) {}

  bool null() { return place(JSONValue::null()); }
  bool boolean(bool value) { return place(JSONValue::boolean(value)); }
  // Numbers are held as doubles, so integers beyond 2^53 may be rounded: 9007199254740993 becomes
  // 9007199254740992.
  bool number_integer(std::int64_t value) {
    return place(JSONValue::number(static_cast<double>(value)));
  }
  bool number_unsigned(std::uint64_t value) {
    return place(JSONValue::number(static_cast<double>(value)));
  }
  bool number_float(double value, const std::string&) {
    if (!std::isfinite(value)) return fail(valuePath() + " is not a finite number");
    return place(JSONValue::number(value));
  }
  bool string(std::string& text) {
    // Counted before the move below, while the text is still there to measure.
    if (!meter_.countString(text)) return fail(meter_.error());
    return place(JSONValue::string(std::move(text)));
  }
  bool binary(std::vector<std::uint8_t>&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool key(std::string& text) {
    Frame& frame = frames_.back();
    if (std::get<JSONValue::Object>(frame.container).contains(text)) {
      // The key is stored before the failure is reported because `valuePath` takes the last step
      // of the place from `pendingKey_`.
      pendingKey_ = std::move(text);
      return fail(valuePath() + " appears twice");
    }
    pendingKey_ = std::move(text);
    // Stays set from here until the value is stored or a container opens for it, which lets
    // `parse_error` tell a bad value from a bad key.
    expectingValue_ = true;
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) {
    // The library's errors are told apart by their wording, so a library version that words them
    // differently would send these cases to the general message at the end.
    std::string message = error.what();
    if (message.find("ill-formed UTF-8") != std::string::npos ||
        message.find("invalid string") != std::string::npos) {
      // In an array, at the root or after a key, the bad text is a value and has a place of its
      // own. Otherwise it is an object's next key, which cannot be quoted, so the object around it
      // is named.
      return fail((expectingValue_ || !inObject() ? valuePath() : "a key in " + containerPath()) +
                  " is not a valid UTF-8 text");
    }
    // A literal too large for a double, such as 1e999, is reported by the parser as an error and
    // does not arrive through `number_float`.
    if (message.find("number overflow") != std::string::npos) {
      return fail(valuePath() + " is not a finite number");
    }
    // The parser's text quotes what it read last, which may be anything from the file.
    if (const auto tag = message.find("] "); tag != std::string::npos) message.erase(0, tag + 2);
    if (const auto quoted = message.find("; last read"); quoted != std::string::npos)
      message.erase(quoted);
    return fail("not valid JSON at byte " + std::to_string(position) + " near " + containerPath() +
                ": " + message);
  }

  // Moves the tree out, so call it once, and after a successful parse: until the outermost value
  // is complete there is no root to take.
  JSONValue takeRoot() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  // A container still being filled. It is attached to its parent when it closes, so the open ones
  // form a stack with the innermost at the back.
  struct Frame {
    std::variant<JSONValue::Object, JSONValue::Array> container;
    std::string key;  // the key this container sits under in its parent object
  };

  bool inObject() const {
    return !frames_.empty() && std::holds_alternative<JSONValue::Object>(frames_.back().container);
  }

  // The path to the innermost open container. The root adds no step, as it has neither key nor
  // index.
  DocumentPath basePath() const {
    DocumentPath path;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      if (i == 0) continue;
      const Frame& parent = frames_[i - 1];
      if (std::holds_alternative<JSONValue::Object>(parent.container)) {
        path.pushKey(frames_[i].key);
      } else {
        // A child is appended when it closes, so while it is open the parent's size is its index:
        // with two events stored and a third open, the step is [2].
        path.pushIndex(std::get<JSONValue::Array>(parent.container).size());
      }
    }
    return path;
  }
  std::string containerPath() const { return basePath().text(); }
  // The place of the value being read now.
  std::string valuePath() const {
    DocumentPath path = basePath();
    if (frames_.empty()) return path.text();
    if (inObject()) {
      path.pushKey(pendingKey_);
    } else {
      // The value is not yet appended, so the current size is the index it will get.
      path.pushIndex(std::get<JSONValue::Array>(frames_.back().container).size());
    }
    return path.text();
  }

  // For values without children. Containers skip this and go from `close` straight to `store`, or
  // they would be counted twice.
  bool place(JSONValue value) {
    if (!meter_.countValue()) return fail(meter_.error());
    return store(std::move(value));
  }

  // A container was counted when it opened.
  bool store(JSONValue value) {
    // With no container open, the value is the whole document.
    if (frames_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& frame = frames_.back();
    if (auto* array = std::get_if<JSONValue::Array>(&frame.container)) {
      // Asked before the append, so that the meter can refuse before the array grows.
      if (!meter_.makeRoom(*array)) return fail(meter_.error());
      array->push_back(std::move(value));
    } else {
      // The member is counted while `pendingKey_` still holds its key. The emplace cannot meet an
      // equal key, because `key` has refused repeats.
      if (!meter_.countMember(pendingKey_)) return fail(meter_.error());
      std::get<JSONValue::Object>(frame.container)
          .emplace(std::move(pendingKey_), std::move(value));
      // A moved-from string holds an unspecified value, so it is emptied explicitly.
      pendingKey_.clear();
      expectingValue_ = false;
    }
    return true;
  }

  bool open(bool object) {
    // Checked before the push, so at most `maxNestingDepth` containers are open at a time.
    if (frames_.size() >= JSONValue::maxNestingDepth) {
      return fail(valuePath() + " is nested too deeply");
    }
    if (!meter_.countValue() || !(object ? meter_.countObject() : meter_.countArray())) {
      return fail(meter_.error());
    }
    // Copied into the frame because the keys of the container's own members will overwrite
    // `pendingKey_`; `close` puts it back.
    std::string key = inObject() ? pendingKey_ : std::string();
    if (object) {
      frames_.push_back(Frame{JSONValue::Object{}, std::move(key)});
    } else {
      frames_.push_back(Frame{JSONValue::Array{}, std::move(key)});
    }
    expectingValue_ = false;
    return true;
  }

  bool close() {
    // The array is settled with the meter while it is still in its frame, before it is moved into
    // a value.
    if (auto* array = std::get_if<JSONValue::Array>(&frames_.back().container)) {
      if (!meter_.settle(*array)) return fail(meter_.error());
    }
    // The frame must leave the stack before `store` runs, since `store` adds to whatever is at the
    // back: that has to be the parent, not the container itself.
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    JSONValue value =
        std::holds_alternative<JSONValue::Object>(frame.container)
            ? JSONValue::object(std::move(std::get<JSONValue::Object>(frame.container)))
            : JSONValue::array(std::move(std::get<JSONValue::Array>(frame.container)));
    // In {"a":{"b":1}}, storing 1 under "b" clears the pending key. Without this line the inner
    // object would then be stored under an empty key instead of "a".
    if (!frames_.empty() && inObject()) pendingKey_ = frame.key;
    return store(std::move(value));
  }

  // Keeps the first message, which is closest to the cause. The false passed back through the
  // callbacks tells the parser to stop.
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  JSONBudgetMeter& meter_;
  JSONValue root_;
  std::vector<Frame> frames_;
  std::string pendingKey_;
  bool expectingValue_ = false;
  std::string error_;
};

// Being noreturn, it lets callers use a pointer or optional right after the check, and lets a
// catch block end without returning a value.
[[noreturn]] void refuse(const std::string& description) {
  throw TintwellBackupError::decodeFailed(description);
}

std::string inQuotes(std::string_view key) {
  return "\"" + std::string(key) + "\"";
}

// The members of the file's top-level object, read by kind with the key named on failure.
class TopLevel {
 public:
  // Refers to the members without copying them, so the document must outlive this object; `decode`
  // keeps both as locals, the document first.
  explicit TopLevel(const JSONValue::Object& members) : members_(members) {}

  // An explicit null counts as absent: an optional member then stays unset, and a required one is
  // refused as missing.
  const JSONValue* find(std::string_view key) const {
    const auto found = members_.find(key);
    if (found == members_.end() || found->second.isNull()) return nullptr;
    return &found->second;
  }
  const JSONValue& required(std::string_view key) const {
    const JSONValue* value = find(key);
    if (value == nullptr) refuse(inQuotes(key) + " is missing");
    return *value;
  }

  // This and the readers below take a place and a value in the same order, so they can be handed
  // to `optional` and `table` as they are. The place serves the error message and is not looked
  // up.
  static std::string text(std::string_view place, const JSONValue& value) {
    const std::string* text = value.stringValue();
    if (text == nullptr) refuse(inQuotes(place) + " is not a text");
    return *text;
  }
  static bool flag(std::string_view place, const JSONValue& value) {
    const auto flag = value.boolValue();
    if (!flag) refuse(inQuotes(place) + " is not a Boolean");
    return *flag;
  }
  static std::int64_t integer(std::string_view place, const JSONValue& value) {
    const auto number = value.intValue();
    if (!number) refuse(inQuotes(place) + " is not a whole number in range");
    return *number;
  }
  static double number(std::string_view place, const JSONValue& value) {
    const auto number = value.numberValue();
    if (!number) refuse(inQuotes(place) + " is not a number");
    return *number;
  }
  static Instant date(std::string_view place, const JSONValue& value) {
    // A value that is no number is refused inside `number`; the check below is left with numbers
    // that do not convert to an Instant.
    const auto instant = instantFromSeconds(number(place, value), fileDates);
    if (!instant) refuse(inQuotes(place) + " is not a date in the supported range");
    return *instant;
  }
  static const JSONValue::Array& array(std::string_view place, const JSONValue& value) {
    const JSONValue::Array* array = value.arrayValue();
    if (array == nullptr) refuse(inQuotes(place) + " is not an array");
    return *array;
  }
  static const JSONValue::Object& object(std::string_view place, const JSONValue& value) {
    const JSONValue::Object* object = value.objectValue();
    if (object == nullptr) refuse(inQuotes(place) + " is not an object");
    return *object;
  }

  // Leniency covers absence, not content: a missing or null member gives nullopt, but one that is
  // present with the wrong kind is still refused by its reader. The result type follows from the
  // reader's.
  template <class Read>
  auto optional(std::string_view key, Read&& read) const
      -> std::optional<decltype(read(key, std::declval<const JSONValue&>()))> {
    const JSONValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    return read(key, *value);
  }

 private:
  const JSONValue::Object& members_;
};

std::string elementPlace(std::string_view key, std::size_t index) {
  return std::string(key) + "[" + std::to_string(index) + "]";
}

// Ink amounts, as the printer's own reports are taken: never below zero.
void refuseNegative(const std::string& place, std::optional<double> millilitres) {
  // An absent amount passes, and so does zero.
  if (millilitres && *millilitres < 0) refuse(inQuotes(place) + " is a negative amount of ink");
}
void refuseNegative(const std::string& place, std::span<const double> slots) {
  // A bad slot is named by its index: the second slot of "x" is reported as "x[1]".
  for (std::size_t i = 0; i < slots.size(); ++i) refuseNegative(elementPlace(place, i), slots[i]);
}
// The overload is chosen by record type when `records` calls it, with a place such as
// "completedJobs[3]" that the field name is added to.
void checkAmounts(const std::string& place, const CompletedJobRecord& job) {
  refuseNegative(place + ".inkUsedUl", job.inkUsedUl);
  refuseNegative(place + ".cleanInkUsedUl", job.cleanInkUsedUl);
  if (job.moistUsedUl) refuseNegative(place + ".moistUsedUl", *job.moistUsedUl);
}
void checkAmounts(const std::string& place, const CartridgeChangeRecord& change) {
  refuseNegative(place + ".oldRemainMl", change.oldRemainMl);
  refuseNegative(place + ".newRemainMl", change.newRemainMl);
}
void checkAmounts(const std::string& place, const CartridgeRefillReset& reset) {
  refuseNegative(place + ".startingMl", reset.startingMl);
}
void checkAmounts(const std::string& place, const MaintenanceCounterSample& sample) {
  refuseNegative(place + ".inkRemainMl", sample.inkRemainMl);
}
// Events and alarms have no amounts checked, but `records` calls `checkAmounts` for whatever type
// it reads, so without these empty forms it would not compile for them.
void checkAmounts(const std::string&, const JobEvent&) {}
void checkAmounts(const std::string&, const AlarmRecord&) {}

// A list of records, each read by the record's own JSON form.
template <class Record>
std::vector<Record> records(std::string_view key, const JSONValue& value) {
  const JSONValue::Array& elements = TopLevel::array(key, value);
  std::vector<Record> list;
  list.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // A record's own decoding error does not know where in the list the record stands, so it is
    // rethrown with that place in front. One bad record refuses the whole file; none is skipped.
    try {
      list.push_back(Record::fromJSON(elements[i], fileDates));
    } catch (const JSONDecodingError& error) {
      refuse(inQuotes(elementPlace(key, i)) + ": " + error.what());
    }
    checkAmounts(elementPlace(key, i), list.back());
  }
  return list;
}

// A price as the settings window takes one.
double price(std::string_view place, const JSONValue& value) {
  // A value of the wrong kind is refused first, so the price check below sees real numbers.
  const double number = TopLevel::number(place, value);
  if (!isValidInkPrice(number)) refuse(inQuotes(place) + " is not a price of 0 or more");
  return number + 0.0;  // "-0" is a price of 0
}

// A count the file can give back exactly when it is exported again.
std::int64_t stockCount(std::string_view place, const JSONValue& value) {
  const std::int64_t count = TopLevel::integer(place, value);
  // `encodedData` applies the same test, so a count accepted here can also be written again.
  if (!TintwellBackup::holdsStockCount(count)) refuse(inQuotes(place) + " is too large");
  return count;
}

// Reads an object whose member names are data, such as ink keys, into a map. The reader gets the
// full place, for example "cartridgeCosts.cyan", so its error names the entry.
template <class Map, class Read>
Map table(std::string_view key, const JSONValue& value, Read&& read) {
  Map map;
  for (const auto& [name, member] : TopLevel::object(key, value)) {
    map.emplace(name, read(std::string(key) + "." + name, member));
  }
  return map;
}

// The pretty-printed text, keys in ascending byte order (code-point order for UTF-8), two
// blanks per level. What the file could not hold as it is fails with its place named.
class PrettyWriter {
 public:
  // The limit applies to the finished text, including the newline that `take` adds.
  explicit PrettyWriter(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  // Writes one value and calls itself for nested ones. The caller has already put down the
  // indentation and any key, and `depth` is the level of the value itself. For {"a":[1]} at depth
  // 0, "a" is indented by two blanks, 1 by four, and the closing square bracket by two.
  void write(const JSONValue& value, std::size_t depth) {
    // Tested at the start of each value, so an oversized backup stops early and is not built to
    // its end. The text may pass the limit by what is added between two tests; `take` makes the
    // final check.
    if (out_.size() > maxBytes_) {
      throw TintwellBackupError::encodeFailed("the backup would be larger than " +
                                              sizeText(maxBytes_));
    }
    switch (value.kind()) {
      case JSONValue::Kind::object: {
        const auto& members = *value.objectValue();
        if (members.empty()) {
          out_ += "{}";
          return;
        }
        out_ += "{\n";
        bool first = true;
        for (const auto& [key, member] : members) {
          if (!first) out_ += ",\n";
          first = false;
          // The step goes on before anything can fail, so the error names this member. A throw
          // skips the matching pop, which does no harm, as the writer is then discarded.
          path_.pushKey(key);
          if (!isValidUtf8(key)) fail("is not a valid UTF-8 text");
          indent(depth + 1);
          out_ += escapeJSONString(key);
          out_ += " : ";
          write(member, depth + 1);
          path_.pop();
        }
        out_ += '\n';
        indent(depth);
        out_ += '}';
        return;
      }
      case JSONValue::Kind::array: {
        const auto& elements = *value.arrayValue();
        if (elements.empty()) {
          out_ += "[]";
          return;
        }
        out_ += "[\n";
        for (std::size_t i = 0; i < elements.size(); ++i) {
          if (i > 0) out_ += ",\n";
          // As with keys, the index is on the path before the element is written, so a failure
          // deep inside carries the full place.
          path_.pushIndex(i);
          indent(depth + 1);
          write(elements[i], depth + 1);
          path_.pop();
        }
        out_ += '\n';
        indent(depth);
        out_ += ']';
        return;
      }
      case JSONValue::Kind::string:
        if (!isValidUtf8(*value.stringValue())) fail("is not a valid UTF-8 text");
        out_ += escapeJSONString(*value.stringValue());
        return;
      case JSONValue::Kind::number:
        // JSON has no notation for infinity or NaN, so such a number could not be read back.
        if (!std::isfinite(*value.numberValue())) fail("is not a finite number");
        // The compact writer's number form: integers without a fraction, else the shortest
        // text that reads back the same.
        out_ += value.jsonText();
        return;
      case JSONValue::Kind::boolean:
      case JSONValue::Kind::null:
        out_ += value.jsonText();
        return;
    }
  }

  // Callable on an expiring writer only, since it gives the text away. The last newline counts:
  // with a limit of 100 bytes, a text of exactly 100 becomes 101 and is refused.
  std::string take() && {
    out_ += '\n';
    if (out_.size() > maxBytes_) {
      throw TintwellBackupError::encodeFailed("the backup would be larger than " +
                                              sizeText(maxBytes_));
    }
    return std::move(out_);
  }

 private:
  void indent(std::size_t depth) { out_.append(depth * 2, ' '); }
  [[noreturn]] void fail(std::string_view problem) {
    throw TintwellBackupError::encodeFailed(path_.text() + " " + std::string(problem));
  }

  std::size_t maxBytes_;
  std::string out_;
  DocumentPath path_;
};

// The counterpart of `records`: the list's order is kept, and an empty list becomes an empty
// array, not a missing member.
template <class Record>
JSONValue recordsJSON(const std::vector<Record>& list) {
  JSONValue::Array elements;
  elements.reserve(list.size());
  for (const Record& record : list) elements.push_back(record.toJSON(fileDates));
  return JSONValue::array(std::move(elements));
}

// The one place where the file's text becomes a tree; what it refuses is named by its place,
// and a text that would take more memory than its size warrants is refused as it is read.
JSONValue documentTree(std::string_view bytes) {
  // The budget grows with the length of the text, so a small file cannot claim the memory of a
  // large one.
  JSONBudgetMeter meter(bytes, JSONDecodeBudget::forText(bytes.size()));
  StrictBuilder builder(meter);
  if (!meter.parse(builder)) {
    // The builder's message is the precise one; the general text stands in when parsing stopped
    // without the builder recording a reason.
    refuse(builder.error().empty() ? std::string("not valid JSON") : builder.error());
  }
  return builder.takeRoot();
}

}  // namespace

// Gives back a complete backup or throws at the first problem, so a caller never receives one that
// is partly filled.
TintwellBackup TintwellBackup::decode(std::string_view bytes, std::size_t maxBytes) {
  // Tested before parsing, so an oversized text costs no parsing work; exactly `maxBytes` is
  // accepted.
  if (bytes.size() > maxBytes) refuse("the file is larger than " + sizeText(maxBytes));
  const JSONValue document = documentTree(bytes);
  const JSONValue::Object* members = document.objectValue();
  if (members == nullptr) refuse("the top level is not an object");
  const TopLevel in(*members);

  // The version first: a later format may differ in any other key.
  TintwellBackup backup;
  backup.formatVersion = TopLevel::integer("formatVersion", in.required("formatVersion"));
  // Anything but the current version is refused, an older number as much as a later one.
  if (backup.formatVersion != currentFormatVersion) {
    throw TintwellBackupError::unsupportedFormatVersion(backup.formatVersion);
  }

  // The keys read through `required` here are those `encodedData` writes every time. A key added
  // later belongs under `optional`; as a required one it would make backups written before it
  // unreadable although their version number matches.
  backup.exportedAt = TopLevel::date("exportedAt", in.required("exportedAt"));
  backup.host = TopLevel::text("host", in.required("host"));
  // A token found in the file is taken over, but `encodedData` writes none, so a backup made by it
  // reads back with this unset.
  backup.pairingToken = in.optional("pairingToken", TopLevel::text);
  backup.cartridgeGalleryExpanded =
      TopLevel::flag("cartridgeGalleryExpanded", in.required("cartridgeGalleryExpanded"));
  backup.includeInkUsageEstimates = in.optional("includeInkUsageEstimates", TopLevel::flag);
  backup.allowCartridgeRefillReset = in.optional("allowCartridgeRefillReset", TopLevel::flag);
  backup.cartridgeRefillResets =
      in.optional("cartridgeRefillResets", [](std::string_view key, const JSONValue& value) {
        auto resets = records<CartridgeRefillReset>(key, value);
        // The table they go into holds one per tank; which of two the user meant is unknowable.
        std::set<std::string, std::less<>> tanks;
        for (std::size_t i = 0; i < resets.size(); ++i) {
          // The later entry is the one reported: for the tanks A, B, A the place is
          // "cartridgeRefillResets[2].tankKey".
          if (!tanks.insert(resets[i].tankKey).second) {
            refuse(inQuotes(elementPlace(key, i) + ".tankKey") + " repeats the tank \"" +
                   resets[i].tankKey + "\"");
          }
        }
        return resets;
      });
  backup.initialSetupDate = in.optional("initialSetupDate", TopLevel::date);
  backup.cartridgeCosts =
      table<InkPriceTable>("cartridgeCosts", in.required("cartridgeCosts"), price);
  backup.cartridgeInventoryOnHand = table<InkStockTable>(
      "cartridgeInventoryOnHand", in.required("cartridgeInventoryOnHand"), stockCount);
  backup.inkSupplyAlertLevel =
      TopLevel::integer("inkSupplyAlertLevel", in.required("inkSupplyAlertLevel"));
  backup.hideNozzleChecksInJobs = in.optional("hideNozzleChecksInJobs", TopLevel::flag);
  backup.temperatureUnit = in.optional("temperatureUnit", TopLevel::text);
  backup.suppressInkLowAlerts = in.optional("suppressInkLowAlerts", TopLevel::flag);
  backup.inkSupplyTrackingStarted = in.optional("inkSupplyTrackingStarted", TopLevel::flag);
  backup.dismissedInkSupplyAlerts =
      in.optional("dismissedInkSupplyAlerts", [](std::string_view key, const JSONValue& value) {
        const JSONValue::Array& elements = TopLevel::array(key, value);
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < elements.size(); ++i) {
          keys.push_back(TopLevel::text(elementPlace(key, i), elements[i]));
        }
        return keys;
      });
  // Plain numbers, not dates: they are read as they stand, matching `encodedData`, which writes
  // them without the date form.
  backup.studioLogFileMTimes = table<LogModificationTimes>(
      "studioLogFileMTimes", in.required("studioLogFileMTimes"), TopLevel::number);
  // Like a list record, the snapshot reports trouble with its own exception type, which is turned
  // into a backup error here so that callers have one type to handle.
  backup.maintenance = in.optional("maintenance", [](std::string_view key, const JSONValue& value) {
    try {
      return MaintenanceSnapshot::fromJSON(value, fileDates);
    } catch (const JSONDecodingError& error) {
      refuse(inQuotes(key) + ": " + error.what());
    }
  });
  backup.maintenanceCounterSamples =
      in.optional("maintenanceCounterSamples", records<MaintenanceCounterSample>);
  backup.events = records<JobEvent>("events", in.required("events"));
  backup.completedJobs = records<CompletedJobRecord>("completedJobs", in.required("completedJobs"));
  backup.cartridgeChanges =
      records<CartridgeChangeRecord>("cartridgeChanges", in.required("cartridgeChanges"));
  backup.alarmHistory = records<AlarmRecord>("alarmHistory", in.required("alarmHistory"));
  return backup;
}

std::string TintwellBackup::readFile(const std::filesystem::path& file, std::size_t maxBytes) {
  // The user picked it, perhaps through a link; what the link leads to must still be a file.
  FileBytes read = readRegularFile(file, maxBytes, SymbolicLinks::follow);
  // Tested first, so that an oversized file is refused with the same error and wording as in
  // `decode`; other failures to read become `readFailed`.
  if (read.tooLarge) refuse("the file is larger than " + sizeText(maxBytes));
  if (!read.bytes) throw TintwellBackupError::readFailed(read.error);
  return std::move(*read.bytes);
}

// Optional fields that are unset are left out, which `decode` reads the same way as null. A new
// field has to be added both here and there, under the same key.
std::string TintwellBackup::encodedData(std::size_t maxBytes) const {
  JSONObjectWriter out;
  out.setInt("formatVersion", formatVersion);
  out.setDate("exportedAt", exportedAt, fileDates);
  out.setString("host", host);
  // The pairing token stays on this machine, whatever this value holds.
  out.setBool("cartridgeGalleryExpanded", cartridgeGalleryExpanded);
  if (includeInkUsageEstimates) out.setBool("includeInkUsageEstimates", *includeInkUsageEstimates);
  if (allowCartridgeRefillReset)
    out.setBool("allowCartridgeRefillReset", *allowCartridgeRefillReset);
  if (cartridgeRefillResets) out.set("cartridgeRefillResets", recordsJSON(*cartridgeRefillResets));
  out.setOptionalDate("initialSetupDate", initialSetupDate, fileDates);
  {
    JSONValue::Object costs;
    for (const auto& [key, price] : cartridgeCosts) costs.emplace(key, JSONValue::number(price));
    out.set("cartridgeCosts", JSONValue::object(std::move(costs)));
  }
  {
    JSONValue::Object stock;
    for (const auto& [key, count] : cartridgeInventoryOnHand) {
      // Tested before the conversion to double below, which could otherwise round a large count
      // without notice.
      if (!holdsStockCount(count)) {
        throw TintwellBackupError::encodeFailed("\"cartridgeInventoryOnHand." + key +
                                                "\" is too large");
      }
      stock.emplace(key, JSONValue::number(static_cast<double>(count)));
    }
    out.set("cartridgeInventoryOnHand", JSONValue::object(std::move(stock)));
  }
  out.setInt("inkSupplyAlertLevel", inkSupplyAlertLevel);
  if (hideNozzleChecksInJobs) out.setBool("hideNozzleChecksInJobs", *hideNozzleChecksInJobs);
  out.setOptionalString("temperatureUnit", temperatureUnit);
  if (suppressInkLowAlerts) out.setBool("suppressInkLowAlerts", *suppressInkLowAlerts);
  if (inkSupplyTrackingStarted) out.setBool("inkSupplyTrackingStarted", *inkSupplyTrackingStarted);
  if (dismissedInkSupplyAlerts) {
    JSONValue::Array keys;
    for (const std::string& key : *dismissedInkSupplyAlerts) keys.push_back(JSONValue::string(key));
    out.set("dismissedInkSupplyAlerts", JSONValue::array(std::move(keys)));
  }
  {
    JSONValue::Object times;
    for (const auto& [path, seconds] : studioLogFileMTimes)
      times.emplace(path, JSONValue::number(seconds));
    out.set("studioLogFileMTimes", JSONValue::object(std::move(times)));
  }
  if (maintenance) out.set("maintenance", maintenance->toJSON(fileDates));
  if (maintenanceCounterSamples)
    out.set("maintenanceCounterSamples", recordsJSON(*maintenanceCounterSamples));
  out.set("events", recordsJSON(events));
  out.set("completedJobs", recordsJSON(completedJobs));
  out.set("cartridgeChanges", recordsJSON(cartridgeChanges));
  out.set("alarmHistory", recordsJSON(alarmHistory));

  // The whole tree exists before any text is written, so the byte limit bounds the text and not
  // the memory for the tree.
  PrettyWriter writer(maxBytes);
  writer.write(std::move(out).value(), 0);
  return std::move(writer).take();
}

// Uses the calendar day in local time, so the same instant can give different names in different
// time zones.
std::string TintwellBackup::defaultFileName(Instant date) {
  const LocalDate day = localDate(date);
  std::string year = formatInteger(day.year);
  // Pads to four digits, so 987 becomes "0987" and names from years 0 to 9999 sort by date. A
  // negative year is left alone, as zeros in front would land before its sign.
  if (day.year >= 0 && year.size() < 4) year.insert(0, 4 - year.size(), '0');
  const auto twoDigits = [](int value) {
    return std::string(value < 10 ? "0" : "") + formatInteger(value);
  };
  return "Tintwell Backup " + year + "-" + twoDigits(static_cast<int>(day.month)) + "-" +
         twoDigits(static_cast<int>(day.day)) + "." + std::string(fileExtension);
}

}  // namespace tintwell::store
