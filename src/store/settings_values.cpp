/*
 * Turns setting values into JSON or short texts and back. The encoders only build a JSONValue;
 * storableJSONText is the step that checks one and prints it. The decoders parse inside `decoded`,
 * so a helper or record reader refuses bad data by throwing, and the caller sees an empty
 * optional. No state is kept between calls, but each encoder and its decoder must agree on shape
 * and date coding.
 */
#include "store/settings_values.hpp"

#include <cmath>

#include "base/json_coding.hpp"
#include "base/number_text.hpp"
#include "base/unicode_text.hpp"
#include "studio_import/log_text.hpp"

namespace tintwell::store::settingsValue {
namespace {

// Writers and readers share this one coding; changing it would make texts already stored read back
// as other instants.
constexpr DateCoding coding = DateCoding::secondsSince2001;

// Walks the value recursively, so one bad leaf refuses the whole tree: an array holding 1 and an
// inner array with a NaN gives false.
bool storable(const JSONValue& value) {
  switch (value.kind()) {
    case JSONValue::Kind::number:
      return std::isfinite(*value.numberValue());
    case JSONValue::Kind::string:
      return isValidUtf8(*value.stringValue());
    case JSONValue::Kind::array:
      for (const JSONValue& element : *value.arrayValue()) {
        if (!storable(element)) return false;
      }
      return true;
    case JSONValue::Kind::object:
      for (const auto& [key, member] : *value.objectValue()) {
        // Keys are printed into the text as well, so they must pass the same UTF-8 test as string
        // values.
        if (!isValidUtf8(key) || !storable(member)) return false;
      }
      return true;
    case JSONValue::Kind::boolean:
    case JSONValue::Kind::null:
      return true;
  }
  return false;
}

// Runs `read` on the parsed text; nothing when the text is no JSON or `read` refuses it.
template <class Read>
auto decoded(std::string_view text, Read&& read) -> std::optional<decltype(read(JSONValue()))> {
  // Only these two JSON errors become an empty result; others, such as running out of memory,
  // still reach the caller.
  try {
    // The parsed tree is a temporary that lives until `read` returns, so `read` must give back
    // values of its own, not references into the tree.
    return read(JSONValue::parse(text));
  } catch (const JSONParseError&) {
  } catch (const JSONDecodingError&) {
  }
  return std::nullopt;
}

// The reference points into `json` and is valid only as long as `json` is. `what` serves just the
// error message.
const JSONValue::Object& objectOf(const JSONValue& json, std::string_view what) {
  const JSONValue::Object* object = json.objectValue();
  if (object == nullptr) throw JSONDecodingError(std::string(what) + ": not a JSON object");
  return *object;
}

const JSONValue::Array& arrayOf(const JSONValue& json, std::string_view what) {
  const JSONValue::Array* array = json.arrayValue();
  if (array == nullptr) throw JSONDecodingError(std::string(what) + ": not a JSON array");
  return *array;
}

template <class Map, class Encode>
JSONValue objectJSON(const Map& map, Encode&& encode) {
  JSONValue::Object members;
  for (const auto& [key, value] : map) members.emplace(key, encode(value));
  return JSONValue::object(std::move(members));
}

// An object whose members are all read by `read(reader, key, value)`.
template <class Map, class Read>
std::optional<Map> mapFrom(std::string_view text, std::string_view what, Read&& read) {
  return decoded(text, [&](const JSONValue& json) {
    const JSONObjectReader reader(json, what);
    Map map;
    // A throw for one member leaves the loop and discards the entries gathered so far, so a partly
    // read map is never returned. An object without members gives an empty map, which is not the
    // same as nothing.
    for (const auto& [key, value] : objectOf(json, what)) {
      map.emplace(key, read(reader, key, value));
    }
    return map;
  });
}

}  // namespace

std::optional<std::string> storableJSONText(const JSONValue& value) {
  if (!storable(value)) return std::nullopt;
  return value.jsonText();
}

std::string boolText(bool value) {
  return value ? "1" : "0";
}

// There is no failure result: whatever is neither "1" nor "true" in some letter case, the empty
// text included, counts as false.
bool boolFromText(std::string_view text) {
  return text == "1" || lowercased(text) == "true";
}

std::string dateText(Instant date) {
  std::string text = formatShortest(secondsFromInstant(date, coding));
  // Only digits and minus signs means a whole number, so 757382400 becomes "757382400.0". A text
  // with a point or an exponent, such as "1.5" or "1e+20", already shows it is a real number and
  // stays as it is.
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

std::optional<Instant> dateFromSeconds(double seconds) {
  return instantFromSeconds(seconds, coding);
}

// Gives nothing in two cases: the text does not parse as a number, or dateFromSeconds refuses the
// number.
std::optional<Instant> dateFromText(std::string_view text) {
  const auto seconds = parseCDouble(text);
  if (!seconds) return std::nullopt;
  return dateFromSeconds(*seconds);
}

// A std::set is walked in sorted order, so equal sets give equal arrays.
JSONValue dismissedAlertsJSON(const std::set<std::string>& keys) {
  JSONValue::Array elements;
  for (const std::string& key : keys) elements.push_back(JSONValue::string(key));
  return JSONValue::array(std::move(elements));
}

std::optional<std::set<std::string>> dismissedAlertsFrom(std::string_view text) {
  return decoded(text, [](const JSONValue& json) {
    std::set<std::string> keys;
    for (const JSONValue& element : arrayOf(json, "dismissed alerts")) {
      const std::string* key = element.stringValue();
      // One element that is not a text refuses the whole list, while a repeated text merely
      // collapses into one key of the set.
      if (key == nullptr) throw JSONDecodingError("dismissed alerts: not a text");
      keys.insert(*key);
    }
    return keys;
  });
}

JSONValue knownSerialsJSON(const KnownCartridgeSerials& serials) {
  return objectJSON(serials, [](const KnownCartridgeSerial& serial) { return serial.toJSON(); });
}

std::optional<KnownCartridgeSerials> knownSerialsFrom(std::string_view text) {
  return mapFrom<KnownCartridgeSerials>(
      text, "known cartridge serials",
      [](const JSONObjectReader&, const std::string&, const JSONValue& value) {
        // The record decodes itself from the value alone, so the reader and the key go unused
        // here.
        return KnownCartridgeSerial::fromJSON(value);
      });
}

JSONValue refillResetsJSON(const CartridgeRefillResets& resets) {
  // The coding is passed on here and again in refillResetsFrom; the two calls must stay alike.
  return objectJSON(resets, [](const CartridgeRefillReset& reset) { return reset.toJSON(coding); });
}

std::optional<CartridgeRefillResets> refillResetsFrom(std::string_view text) {
  return mapFrom<CartridgeRefillResets>(
      text, "cartridge refill resets",
      [](const JSONObjectReader&, const std::string&, const JSONValue& value) {
        return CartridgeRefillReset::fromJSON(value, coding);
      });
}

JSONValue pricesJSON(const InkPriceTable& prices) {
  return objectJSON(prices, [](double price) { return JSONValue::number(price); });
}

std::optional<InkPriceTable> pricesFrom(std::string_view text) {
  return mapFrom<InkPriceTable>(text, "cartridge costs",
                                [](const JSONObjectReader& reader, const std::string& key,
                                   const JSONValue& value) { return reader.number(key, value); });
}

JSONValue stockJSON(const InkStockTable& stock) {
  // JSON numbers are held as doubles, which carry whole counts exactly up to 2^53.
  return objectJSON(
      stock, [](std::int64_t count) { return JSONValue::number(static_cast<double>(count)); });
}

std::optional<InkStockTable> stockFrom(std::string_view text) {
  return mapFrom<InkStockTable>(text, "cartridge inventory",
                                [](const JSONObjectReader& reader, const std::string& key,
                                   const JSONValue& value) { return reader.integer(key, value); });
}

std::optional<MaintenanceSnapshot> maintenanceFrom(std::string_view text) {
  return decoded(text,
                 [](const JSONValue& json) { return MaintenanceSnapshot::fromJSON(json, coding); });
}

JSONValue sampleJSON(const MaintenanceCounterSample& sample) {
  return sample.toJSON(coding);
}

// The array keeps the order of the vector, and samplesFrom appends in array order, so a round trip
// preserves the sequence.
JSONValue samplesJSON(const std::vector<MaintenanceCounterSample>& samples) {
  JSONValue::Array elements;
  elements.reserve(samples.size());
  for (const auto& sample : samples) elements.push_back(sampleJSON(sample));
  return JSONValue::array(std::move(elements));
}

std::optional<std::vector<MaintenanceCounterSample>> samplesFrom(std::string_view text) {
  return decoded(text, [](const JSONValue& json) {
    std::vector<MaintenanceCounterSample> samples;
    for (const JSONValue& element : arrayOf(json, "maintenance counter samples")) {
      samples.push_back(MaintenanceCounterSample::fromJSON(element, coding));
    }
    return samples;
  });
}

JSONValue modificationTimesJSON(const LogModificationTimes& times) {
  // A log whose path is not UTF-8 (or whose time is not finite) cannot be stored; it is left
  // out, so it is read again at the next sync, instead of failing every sync and every clear.
  JSONValue::Object members;
  for (const auto& [path, seconds] : times) {
    // The same two tests that `storable` makes, applied per entry: with one good log and one whose
    // time is NaN, the object holds just the good one and storableJSONText accepts it.
    if (isValidUtf8(path) && std::isfinite(seconds)) {
      members.emplace(path, JSONValue::number(seconds));
    }
  }
  return JSONValue::object(std::move(members));
}

std::optional<LogModificationTimes> modificationTimesFrom(std::string_view text) {
  return mapFrom<LogModificationTimes>(
      text, "Studio log times",
      [](const JSONObjectReader& reader, const std::string& key, const JSONValue& value) {
        return reader.number(key, value);
      });
}

// Events keep their array order. An empty array gives an empty list, while one event that fails to
// decode makes the whole result nothing.
std::optional<std::vector<JobEvent>> eventsFrom(std::string_view text) {
  return decoded(text, [](const JSONValue& json) {
    std::vector<JobEvent> events;
    for (const JSONValue& element : arrayOf(json, "job events")) {
      events.push_back(JobEvent::fromJSON(element, coding));
    }
    return events;
  });
}

}  // namespace tintwell::store::settingsValue
