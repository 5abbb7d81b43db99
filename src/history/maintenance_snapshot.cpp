/*
 * Turns maintenance readings and their merged state into JSON and back, and folds new readings
 * into that state. The counter and date tables from the header drive the loops, so presence tests,
 * merging, reading and writing visit the same fields in the same order. Observations and snapshots
 * leave their shared values to MaintenanceValues and add their own keys after them. A snapshot's
 * merge goes through keepLargestAndLatest, which picks dates with laterDate. jsonInt and jsonDate
 * are more lenient readers for single members, giving nothing where a member is absent or
 * unusable.
 */
#include "history/maintenance_snapshot.hpp"

#include <array>
#include <string>

#include "base/enum_texts.hpp"
#include "base/number_text.hpp"

namespace tintwell {
namespace {

// A row here brings a date into isEmpty, fromJSON and toJSON at once; snapshotKeys and the
// enumeration have to list it separately.
constexpr std::array<std::pair<std::string_view, std::optional<Instant> MaintenanceSnapshot::*>, 4>
    localDates = {{
        {"localInkPadCleanedAt", &MaintenanceSnapshot::localInkPadCleanedAt},
        {"localInkPadReplacedAt", &MaintenanceSnapshot::localInkPadReplacedAt},
        {"localWiperBladeCleanedAt", &MaintenanceSnapshot::localWiperBladeCleanedAt},
        {"localWiperBladeReplacedAt", &MaintenanceSnapshot::localWiperBladeReplacedAt},
    }};

// A record's keys: the maintenance values' keys first, then its own, in CodingKeys order.
template <std::size_t N>
constexpr std::array<std::string_view, 10 + N> withValueKeys(
    const std::array<std::string_view, N>& own) {
  // The 10 is six counters plus four dates, so a record's own keys start at index 10: in an
  // observation "source" is 10 and "observedAt" is 11.
  std::array<std::string_view, 10 + N> keys{};
  std::size_t i = 0;
  for (const auto& [key, field] : maintenanceCounterFields) keys[i++] = key;
  for (const auto& [key, field] : maintenanceDateFields) keys[i++] = key;
  for (const auto key : own) keys[i++] = key;
  return keys;
}

constexpr auto observationKeys = withValueKeys<2>({"source", "observedAt"});

constexpr auto snapshotKeys =
    withValueKeys<6>({"localInkPadCleanedAt", "localInkPadReplacedAt", "localWiperBladeCleanedAt",
                      "localWiperBladeReplacedAt", "lastSource", "lastSyncedAt"});

// The enumerations list the same keys in the same order.
using ObservationKey = MaintenanceObservation::CodingKeys;
using SnapshotKey = MaintenanceSnapshot::CodingKeys;
// stringValue indexes these arrays by enumerator, so a shifted entry would give one field the key
// of another. The checks pin the last shared key, the first own key and the total; the order
// between those points is kept by hand.
static_assert(observationKeys[static_cast<std::size_t>(ObservationKey::wiperBladeReplacedAt)] ==
                  "wiperBladeReplacedAt" &&
              observationKeys[static_cast<std::size_t>(ObservationKey::source)] == "source" &&
              observationKeys.size() == static_cast<std::size_t>(ObservationKey::observedAt) + 1);
static_assert(snapshotKeys[static_cast<std::size_t>(SnapshotKey::wiperBladeReplacedAt)] ==
                  "wiperBladeReplacedAt" &&
              snapshotKeys[static_cast<std::size_t>(SnapshotKey::localInkPadCleanedAt)] ==
                  "localInkPadCleanedAt" &&
              snapshotKeys.size() == static_cast<std::size_t>(SnapshotKey::lastSyncedAt) + 1);

MaintenanceSource readSource(const JSONObjectReader& reader, std::string_view key,
                             const JSONValue& value) {
  const auto source = maintenanceSourceFromRawValue(reader.string(key, value));
  // fail has to leave by exception, because the next line dereferences a source that is empty in
  // this case.
  if (!source) reader.fail(key, "is neither \"live\" nor \"studio\"");
  return *source;
}

}  // namespace

std::string_view rawValue(MaintenanceSource source) {
  return source == MaintenanceSource::live ? "live" : "studio";
}

// Accepts exactly the spellings that rawValue writes, case included. The two must change together,
// or stored records would no longer load.
std::optional<MaintenanceSource> maintenanceSourceFromRawValue(std::string_view text) {
  if (text == "live") return MaintenanceSource::live;
  if (text == "studio") return MaintenanceSource::studio;
  return std::nullopt;
}

std::string_view MaintenanceObservation::stringValue(CodingKeys key) {
  return observationKeys[static_cast<std::size_t>(key)];
}

std::optional<MaintenanceObservation::CodingKeys> MaintenanceObservation::codingKey(
    std::string_view text) {
  return enumFromText<CodingKeys>(observationKeys, text);
}

// Tests presence, not size: a counter reported as 0 counts as a value.
bool MaintenanceValues::hasAnyValue() const {
  for (const auto& [key, field] : maintenanceCounterFields) {
    if (this->*field) return true;
  }
  for (const auto& [key, field] : maintenanceDateFields) {
    if (this->*field) return true;
  }
  return false;
}

// Gives 0 both when no counter is present and when those present are all 0; hasAnyValue tells the
// two cases apart.
std::int64_t MaintenanceValues::totalCleanCount() const {
  std::int64_t total = 0;
  for (const auto& [key, field] : maintenanceCounterFields) {
    if (this->*field) total = saturatingAdd(total, *(this->*field));
  }
  return total;
}

void MaintenanceValues::keepLargestAndLatest(const MaintenanceValues& other) {
  for (const auto& [key, field] : maintenanceCounterFields) {
    auto& mine = this->*field;
    const auto& theirs = other.*field;
    // An absent counter takes the other side as it is, so two absent ones stay absent. With 12
    // held here, a reading of 9 or none leaves 12, and 15 replaces it.
    if (!mine || (theirs && *theirs > *mine)) mine = theirs;
  }
  for (const auto& [key, field] : maintenanceDateFields) {
    this->*field = laterDate(this->*field, other.*field);
  }
}

// Assigns all ten fields instead of merging them, so both callers start from a fresh object.
void MaintenanceValues::readJSON(const JSONObjectReader& reader, DateCoding coding) {
  for (const auto& [key, field] : maintenanceCounterFields) this->*field = reader.optionalInt(key);
  for (const auto& [key, field] : maintenanceDateFields) {
    this->*field = reader.optionalDate(key, coding);
  }
}

void MaintenanceValues::writeJSON(JSONObjectWriter& writer, DateCoding coding) const {
  for (const auto& [key, field] : maintenanceCounterFields) {
    writer.setOptionalInt(std::string(key), this->*field);
  }
  for (const auto& [key, field] : maintenanceDateFields) {
    writer.setOptionalDate(std::string(key), this->*field, coding);
  }
}

MaintenanceObservation MaintenanceObservation::fromJSON(const JSONValue& json, DateCoding coding) {
  const JSONObjectReader reader(json, "maintenance observation");
  MaintenanceObservation observation;
  observation.values.readJSON(reader, coding);
  observation.source = readSource(reader, "source", reader.required("source"));
  observation.observedAt = reader.requiredDate("observedAt", coding);
  return observation;
}

JSONValue MaintenanceObservation::toJSON(DateCoding coding) const {
  JSONObjectWriter writer;
  values.writeJSON(writer, coding);
  writer.setString("source", std::string(rawValue(source)));
  writer.setDate("observedAt", observedAt, coding);
  // The writer is given up here, so every key has to be set before this line.
  return std::move(writer).value();
}

std::string_view MaintenanceSnapshot::stringValue(CodingKeys key) {
  return snapshotKeys[static_cast<std::size_t>(key)];
}

std::optional<MaintenanceSnapshot::CodingKeys> MaintenanceSnapshot::codingKey(
    std::string_view text) {
  return enumFromText<CodingKeys>(snapshotKeys, text);
}

bool MaintenanceSnapshot::isEmpty() const {
  if (values.hasAnyValue()) return false;
  for (const auto& [key, field] : localDates) {
    if (this->*field) return false;
  }
  return true;
}

void MaintenanceSnapshot::merge(const MaintenanceObservation& observation) {
  values.keepLargestAndLatest(observation.values);
  // These two are overwritten without comparing times, so they describe the observation merged
  // last, even when an earlier merge brought a later one. The order of merge calls matters for
  // them, but not for the counters and dates.
  lastSource = observation.source;
  lastSyncedAt = observation.observedAt;
}

MaintenanceSnapshot MaintenanceSnapshot::fromJSON(const JSONValue& json, DateCoding coding) {
  const JSONObjectReader reader(json, "maintenance snapshot");
  MaintenanceSnapshot snapshot;
  snapshot.values.readJSON(reader, coding);
  for (const auto& [key, field] : localDates) snapshot.*field = reader.optionalDate(key, coding);
  // The key may be absent, but a source that is there passes the same check as an observation's.
  if (const JSONValue* source = reader.find("lastSource")) {
    snapshot.lastSource = readSource(reader, "lastSource", *source);
  }
  snapshot.lastSyncedAt = reader.optionalDate("lastSyncedAt", coding);
  return snapshot;
}

JSONValue MaintenanceSnapshot::toJSON(DateCoding coding) const {
  JSONObjectWriter writer;
  values.writeJSON(writer, coding);
  for (const auto& [key, field] : localDates) {
    writer.setOptionalDate(std::string(key), this->*field, coding);
  }
  if (lastSource) writer.setString("lastSource", std::string(rawValue(*lastSource)));
  writer.setOptionalDate("lastSyncedAt", lastSyncedAt, coding);
  return std::move(writer).value();
}

// A present date wins over an absent one; when both are absent, the result is the absent b.
std::optional<Instant> laterDate(std::optional<Instant> a, std::optional<Instant> b) {
  if (a && b) return std::max(*a, *b);
  return a ? a : b;
}

std::optional<std::int64_t> jsonInt(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  if (member == nullptr) return std::nullopt;
  if (const auto number = member->numberValue()) {
    // A whole number is taken exactly; otherwise the fraction is cut toward zero, so 12.7 gives 12
    // and -3.9 gives -3.
    if (const auto exact = exactInt64(*number)) return exact;
    return truncatedInt64(*number);
  }
  if (const std::string* text = member->stringValue(); text && !text->empty()) {
    // Text has to be a whole integer: "12.7" gives nothing here, although the number 12.7 gives
    // 12.
    return parseInt64(*text, true);
  }
  return std::nullopt;
}

std::optional<Instant> jsonDate(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  if (member == nullptr) return std::nullopt;
  // Numbers and numeric strings share one conversion: 1700000000 is read as seconds and
  // 1700000000000 as milliseconds, and both name the same instant.
  if (const auto number = member->numberValue()) return instantFromSecondsOrMilliseconds(*number);
  if (const std::string* text = member->stringValue()) {
    if (const auto number = parseCDouble(*text)) return instantFromSecondsOrMilliseconds(*number);
  }
  return std::nullopt;
}

}  // namespace tintwell
