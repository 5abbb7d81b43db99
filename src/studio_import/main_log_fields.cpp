/*
 * Turns single log lines, or object literals cut from them, into typed records: cartridge
 * observations, waste tank samples, ink remainders, finished jobs and alarms. Each parser first
 * narrows the text with a substring test, an object scan or a regular expression, then reads the
 * fields and drops what lacks a required one. The line parsers that need a time come in pairs: the
 * short form parses the line's own time stamp and passes it to the form that takes one, so a
 * caller that already has the stamp can skip that work. The compiled patterns are the only shared
 * state.
 */
#include "studio_import/main_log_fields.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "base/json_value.hpp"
#include "base/number_text.hpp"
#include "base/regex.hpp"
#include "base/unicode_text.hpp"
#include "history/ink_slots.hpp"
#include "printer/snapshot_display.hpp"
#include "studio_import/log_fields.hpp"
#include "studio_import/log_object_scanner.hpp"
#include "studio_import/log_timestamp.hpp"

namespace tintwell {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

struct LinePatterns {
  // [^}]* keeps the match inside the braces that open after "waste:", so an "exist" of a later
  // object is not picked up. The captured word may be in any case.
  Regex waste{R"(waste\s*:\s*\{[^}]*\bexist:\s*(true|false))", RegexOptions::caseInsensitive};
  Regex remain{R"(remain_ml:\s*(-?\d+(?:\.\d+)?))"};
  // The greedy group runs to the last "', true" of the line, so single quotes inside the payload
  // do not cut it short.
  Regex alarmSingle{R"(Alarm info:\s*',\s*'(.*)',\s*true)"};
  Regex alarmDouble{R"re(Alarm info:\s*",\s*"(.*)",\s*true)re"};
  Regex codeBare{R"(alarmCode:\s*(\d+))"};
  Regex codeQuoted{R"(alarmCode:\s*'(\d+)')"};
  Regex titleSingle{R"(title:\s*'([^']+)')"};
  Regex titleDouble{R"re(title:\s*"([^"]+)")re"};
  Regex levelSingle{R"(level:\s*'([^']+)')"};
  Regex levelDouble{R"re(level:\s*"([^"]+)")re"};
};

// Compiled on the first call and kept for the life of the program; the initialization of a local
// static is thread-safe.
const LinePatterns& patterns() {
  static const LinePatterns compiled;
  return compiled;
}

std::optional<std::string_view> firstGroup(const Regex& regex, std::string_view text) {
  const auto match = regex.firstMatch(text);
  if (!match) return std::nullopt;
  return match->group(1);
}

// The order is a preference: `second` is tried only when `first` finds nothing anywhere in the
// text, even if its match would come earlier.
std::optional<std::string_view> eitherGroup(const Regex& first, const Regex& second,
                                            std::string_view text) {
  if (const auto found = firstGroup(first, text)) return found;
  return firstGroup(second, text);
}

std::string decimal(std::int64_t value) {
  return formatInteger(value);
}

// Milliseconds since 1970 from 1 on; anything else is no date.
std::optional<Instant> millisecondsField(std::string_view key, std::string_view object) {
  const auto value = LogFields::integer(key, object);
  if (!value || *value < 1) return std::nullopt;
  return instantFromUnixMilliseconds(static_cast<double>(*value));
}

// A missing field reaches parseInkArray as empty text, so that function alone decides what absence
// means.
std::optional<std::vector<double>> inkArray(std::string_view key, std::string_view object) {
  return parseInkArray(LogFields::doubleArray(key, object).value_or(std::string_view()));
}

// Builds the result in one pass from left to right, and inserted text is not searched again.
// `from` must not be empty: the search would then find the same position forever.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t found = text.find(from); found != std::string::npos;
       found = text.find(from, at)) {
    out.append(text, at, found - at);
    out += to;
    at = found + from.size();
  }
  out.append(text, at, std::string::npos);
  text = std::move(out);
}

}  // namespace

std::vector<CartridgeSerialDiff::Observation> parseCartridgeObservations(std::string_view line) {
  return parseCartridgeObservations(line, parseLogTimestamp(line));
}

std::vector<CartridgeSerialDiff::Observation> parseCartridgeObservations(
    std::string_view line, std::optional<Instant> stamp) {
  // An observation without a time is still kept, dated distantPast, unlike a waste tank sample.
  const Instant date = stamp.value_or(distantPast);
  const bool moisturizingLine = contains(line, "moisturizing");
  std::vector<CartridgeSerialDiff::Observation> observations;
  // Only innermost brace pairs are visited, so a serial is read together with the fields of its
  // own object; an object that contains another one is not visited itself.
  for (const std::string_view object : allObjects(line)) {
    const auto serial = LogFields::text("serial", object);
    if (!serial || serial->empty()) continue;
    const auto color = LogFields::text("color", object);
    // A non-empty color makes it an ink cartridge. An empty one falls through to the index test
    // below.
    if (color && !color->empty()) {
      // The key is uppercased so that the same color written in another case gives the same key.
      observations.push_back({date, uppercased(*color), std::string(*serial),
                              LogFields::number("remain_ml", object), CartridgeChangeKind::ink,
                              inkDisplayName(*color)});
      continue;
    }
    const auto index = LogFields::integer("index", object);
    if (!index) continue;
    // A serial with an index is not enough: the object must mention full_ml, or the line
    // moisturizing. Index 2 then gives the key "moist-2" and a name ending in " 2".
    if (!contains(object, "full_ml") && !moisturizingLine) continue;
    std::string tankName(displayName(CartridgeInventoryKey::moist));
    tankName += ' ';
    tankName += decimal(*index);
    observations.push_back({date, "moist-" + decimal(*index), std::string(*serial),
                            LogFields::number("remain_ml", object), CartridgeChangeKind::moist,
                            std::move(tankName)});
  }
  return observations;
}

std::vector<WasteTankChangeDetector::PresenceSample> parseWasteTankEvents(std::string_view line) {
  return parseWasteTankEvents(line, parseLogTimestamp(line));
}

std::vector<WasteTankChangeDetector::PresenceSample> parseWasteTankEvents(
    std::string_view line, std::optional<Instant> stamp) {
  std::vector<WasteTankChangeDetector::PresenceSample> samples;
  // A presence sample means nothing without its time, so the whole line is dropped.
  if (!stamp) return samples;
  // A line may hold several waste objects; their samples share one stamp and keep the line's
  // order.
  for (const RegexMatch& match : patterns().waste.allMatches(line)) {
    if (const auto value = match.group(1))
      samples.push_back({*stamp, lowercased(*value) == "true"});
  }
  return samples;
}

std::optional<double> parseRemainMl(std::string_view line) {
  if (!contains(line, "inkRoad")) return std::nullopt;
  double sum = 0;
  bool found = false;
  for (const RegexMatch& match : patterns().remain.allMatches(line)) {
    const auto value = parseCDouble(match.group(1).value_or(std::string_view()));
    // Zero, negative and non-finite amounts are left out of the sum: 12.5, -1 and 30 give 42.5. If
    // no amount is positive the result is nothing rather than 0.
    if (value && *value > 0 && std::isfinite(*value)) {
      sum += *value;
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return sum;
}

std::optional<CompletedJobRecord> parseJobRecord(std::string_view object) {
  const auto id = LogFields::text("id", object);
  if (!id || id->empty()) return std::nullopt;
  const auto status = LogFields::text("status", object);
  // Jobs whose status is not terminal give no record, so an unfinished job never appears as
  // completed.
  if (!status || !isTerminalJobStatus(*status)) return std::nullopt;
  CompletedJobRecord record;
  record.taskID = std::string(*id);
  record.name = std::string(LogFields::text("name", object).value_or(std::string_view()));
  record.status = canonicalJobStatus(*status);
  if (const auto mode = LogFields::text("processingMode", object)) {
    record.processingMode = std::string(*mode);
  }
  record.createdAt = millisecondsField("createdAt", object);
  record.finishTime = millisecondsField("finishTime", object);
  // Also taken when finishTime is present but 0 or negative, as millisecondsField rejects those.
  if (!record.finishTime) record.finishTime = millisecondsField("updatedAt", object);
  record.processingTime = LogFields::integer("processingTime", object);
  if (!record.processingTime) {
    if (const auto timeUse = LogFields::integer("timeUse", object)) {
      // Integer division drops the remainder: a timeUse of 90500 becomes 90. Used only when
      // processingTime itself cannot be read.
      record.processingTime = *timeUse / 1000;
    }
  }
  record.estimateTime = LogFields::integer("estimateTime", object);
  record.pdFileNum = LogFields::integer("pdFileNum", object);
  if (!record.pdFileNum) record.pdFileNum = LogFields::integer("totalPrintPass", object);
  // Each ink array is optional; one that does not parse leaves its field of the record as it was
  // constructed.
  if (auto ink = inkArray("inkUsedUl", object)) record.inkUsedUl = normalizedInkAmounts(*ink);
  if (auto clean = inkArray("cleanInkUsedUl", object)) {
    record.cleanInkUsedUl = normalizedInkAmounts(*clean);
  }
  if (auto moist = inkArray("moistUsedUl", object)) {
    record.moistUsedUl = normalizedInkSlots(std::move(*moist));
  }
  // Set whether or not an ink array was found.
  record.inkIsEstimate = false;
  return record;
}

std::optional<std::string_view> alarmInfoPayload(std::string_view line) {
  // The quoted form is tried first; the bare array below is cut out only when neither quote style
  // matches.
  if (const auto quoted = eitherGroup(patterns().alarmSingle, patterns().alarmDouble, line)) {
    return quoted;
  }
  const std::size_t marker = line.find("Alarm info:");
  if (marker == std::string_view::npos) return std::nullopt;
  // The search starts at the marker because a log line's time stamp opens with a bracket too.
  const std::size_t open = line.find('[', marker);
  if (open == std::string_view::npos) return std::nullopt;
  // Brackets inside double-quoted strings do not count, so a message containing "]" does not end
  // the array.
  const auto close = scanBalancedArray(line, open);
  if (!close) return std::nullopt;
  return line.substr(open, *close - open + 1);
}

std::vector<AlarmRecord> parseAlarmInfoLine(std::string_view line) {
  return parseAlarmInfoLine(line, parseLogTimestamp(line));
}

std::vector<AlarmRecord> parseAlarmInfoLine(std::string_view line, std::optional<Instant> stamp) {
  std::vector<AlarmRecord> records;
  if (!contains(line, "Alarm info:")) return records;
  const auto payload = alarmInfoPayload(line);
  if (!payload) return records;
  std::string json(*payload);
  // The payload may carry its JSON escaped once more: [{\"level\":\"2\"}] has to become
  // [{"level":"2"}] before it parses. Outside strings a backslash followed by n is not valid JSON,
  // while a real line break is plain white space.
  replaceAll(json, "\\n", "\n");
  replaceAll(json, "\\t", "\t");
  replaceAll(json, "\\\"", "\"");
  JSONValue parsed;
  try {
    parsed = JSONValue::parse(json);
  } catch (const JSONParseError&) {
    // A payload that is not JSON yields no records instead of letting the exception reach the
    // caller.
    return records;
  }
  const JSONValue::Array* elements = parsed.arrayValue();
  if (!elements) return records;
  // Checked for all elements before any record is made, so one element that is not an object
  // rejects the whole line.
  for (const JSONValue& element : *elements) {
    if (!element.objectValue()) return records;
  }
  const Instant date = stamp.value_or(distantPast);
  for (const JSONValue& element : *elements) {
    const JSONValue* info = element.member("info");
    // An info of another type counts as missing; code and message then stay empty and the element
    // is skipped below.
    if (info && !info->objectValue()) info = nullptr;
    std::string code;
    if (const JSONValue* value = info ? info->member("code") : nullptr) {
      if (const auto number = value->numberValue()) {
        // Beyond the 64-bit range a code has no decimal text: left empty.
        if (const auto whole = truncatedInt64(*number)) code = decimal(*whole);
      } else if (const std::string* text = value->stringValue()) {
        code = *text;
      }
    }
    std::string message;
    if (const JSONValue* value = info ? info->member("message") : nullptr) {
      if (const std::string* text = value->stringValue()) message = *text;
    }
    std::string level;
    // The level is read from the element itself, not from info, and may be text or a whole number:
    // 2 becomes "2".
    if (const JSONValue* value = element.member("level")) {
      if (const std::string* text = value->stringValue()) {
        level = *text;
      } else if (const auto whole = value->intValue()) {
        level = decimal(*whole);
      }
    }
    // Either a code or a message with more than white space is needed; a level alone makes no
    // record.
    if (code.empty() && trimmedView(message).empty()) continue;
    // Looked up in its own statement because code is moved from in the next one. A code without a
    // known message leaves the title empty.
    std::string title = alarmMessage(code).value_or(std::string());
    records.push_back(AlarmRecord::make(date, std::move(code), std::move(level), std::move(message),
                                        std::move(title)));
  }
  return records;
}

std::optional<AlarmRecord> parseDispatchAlarmLine(std::string_view line) {
  return parseDispatchAlarmLine(line, parseLogTimestamp(line));
}

std::optional<AlarmRecord> parseDispatchAlarmLine(std::string_view line,
                                                  std::optional<Instant> stamp) {
  // All three texts must be present; these plain searches spare other lines the regular
  // expressions below.
  if (!contains(line, "AlarmInfo") || !contains(line, "title:") ||
      !contains(line, "step:dispatch")) {
    return std::nullopt;
  }
  const LinePatterns& p = patterns();
  const auto code = eitherGroup(p.codeBare, p.codeQuoted, line);
  // Code and title are required, while a missing level becomes empty text.
  if (!code) return std::nullopt;
  const auto title = eitherGroup(p.titleSingle, p.titleDouble, line);
  if (!title || title->empty()) return std::nullopt;
  const auto level = eitherGroup(p.levelSingle, p.levelDouble, line);
  // The title comes from the line itself, not from a look-up by code as in parseAlarmInfoLine, and
  // the message stays empty.
  return AlarmRecord::make(stamp.value_or(distantPast), std::string(*code),
                           std::string(level.value_or(std::string_view())), std::string(),
                           std::string(*title));
}

}  // namespace tintwell
