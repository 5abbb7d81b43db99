#include "history/maintenance_snapshot.hpp"

#include <array>
#include <string>

#include "base/number_text.hpp"

namespace tintwell {
namespace {

template <typename Record>
struct Fields {
  using Counter = std::optional<std::int64_t> Record::*;
  using Date = std::optional<Instant> Record::*;
};

template <typename Record>
constexpr std::array<std::pair<std::string_view, typename Fields<Record>::Counter>, 6> counters = {{
    {"head1StandardCleanCount", &Record::head1StandardCleanCount},
    {"head1FlashCleanCount", &Record::head1FlashCleanCount},
    {"head1DeepCleanCount", &Record::head1DeepCleanCount},
    {"head2StandardCleanCount", &Record::head2StandardCleanCount},
    {"head2FlashCleanCount", &Record::head2FlashCleanCount},
    {"head2DeepCleanCount", &Record::head2DeepCleanCount},
}};

template <typename Record>
constexpr std::array<std::pair<std::string_view, typename Fields<Record>::Date>, 4> deviceDates = {{
    {"inkPadCleanedAt", &Record::inkPadCleanedAt},
    {"inkPadReplacedAt", &Record::inkPadReplacedAt},
    {"wiperBladeCleanedAt", &Record::wiperBladeCleanedAt},
    {"wiperBladeReplacedAt", &Record::wiperBladeReplacedAt},
}};

constexpr std::array<std::pair<std::string_view, std::optional<Instant> MaintenanceSnapshot::*>, 4>
    localDates = {{
        {"localInkPadCleanedAt", &MaintenanceSnapshot::localInkPadCleanedAt},
        {"localInkPadReplacedAt", &MaintenanceSnapshot::localInkPadReplacedAt},
        {"localWiperBladeCleanedAt", &MaintenanceSnapshot::localWiperBladeCleanedAt},
        {"localWiperBladeReplacedAt", &MaintenanceSnapshot::localWiperBladeReplacedAt},
    }};

constexpr std::array<std::string_view, 12> observationKeys = {
    "head1StandardCleanCount", "head1FlashCleanCount", "head1DeepCleanCount",
    "head2StandardCleanCount", "head2FlashCleanCount", "head2DeepCleanCount",
    "inkPadCleanedAt",         "inkPadReplacedAt",     "wiperBladeCleanedAt",
    "wiperBladeReplacedAt",    "source",               "observedAt"};

constexpr std::array<std::string_view, 16> snapshotKeys = {
    "head1StandardCleanCount", "head1FlashCleanCount",     "head1DeepCleanCount",
    "head2StandardCleanCount", "head2FlashCleanCount",     "head2DeepCleanCount",
    "inkPadCleanedAt",         "inkPadReplacedAt",         "wiperBladeCleanedAt",
    "wiperBladeReplacedAt",    "localInkPadCleanedAt",     "localInkPadReplacedAt",
    "localWiperBladeCleanedAt", "localWiperBladeReplacedAt", "lastSource", "lastSyncedAt"};

template <typename Key, std::size_t N>
std::optional<Key> keyFor(const std::array<std::string_view, N>& keys, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == text) return static_cast<Key>(i);
  }
  return std::nullopt;
}

MaintenanceSource readSource(const JSONObjectReader& reader, std::string_view key,
                             const JSONValue& value) {
  const auto source = maintenanceSourceFromRawValue(reader.string(key, value));
  if (!source) reader.fail(key, "is neither \"live\" nor \"studio\"");
  return *source;
}

template <typename Record>
void readCountersAndDates(const JSONObjectReader& reader, Record& record, DateCoding coding) {
  for (const auto& [key, field] : counters<Record>) record.*field = reader.optionalInt(key);
  for (const auto& [key, field] : deviceDates<Record>) record.*field = reader.optionalDate(key, coding);
}

template <typename Record>
void writeCountersAndDates(JSONObjectWriter& writer, const Record& record, DateCoding coding) {
  for (const auto& [key, field] : counters<Record>) writer.setOptionalInt(std::string(key), record.*field);
  for (const auto& [key, field] : deviceDates<Record>) {
    writer.setOptionalDate(std::string(key), record.*field, coding);
  }
}

}  // namespace

std::string_view rawValue(MaintenanceSource source) {
  return source == MaintenanceSource::live ? "live" : "studio";
}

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
  return keyFor<CodingKeys>(observationKeys, text);
}

bool MaintenanceObservation::hasAnyValue() const {
  for (const auto& [key, field] : counters<MaintenanceObservation>) {
    if (this->*field) return true;
  }
  for (const auto& [key, field] : deviceDates<MaintenanceObservation>) {
    if (this->*field) return true;
  }
  return false;
}

std::int64_t MaintenanceObservation::totalCleanCount() const {
  std::int64_t total = 0;
  for (const auto& [key, field] : counters<MaintenanceObservation>) {
    if (this->*field) total = saturatingAdd(total, *(this->*field));
  }
  return total;
}

MaintenanceObservation MaintenanceObservation::fromJSON(const JSONValue& json, DateCoding coding) {
  const JSONObjectReader reader(json, "maintenance observation");
  MaintenanceObservation observation;
  readCountersAndDates(reader, observation, coding);
  observation.source = readSource(reader, "source", reader.required("source"));
  observation.observedAt = reader.requiredDate("observedAt", coding);
  return observation;
}

JSONValue MaintenanceObservation::toJSON(DateCoding coding) const {
  JSONObjectWriter writer;
  writeCountersAndDates(writer, *this, coding);
  writer.setString("source", std::string(rawValue(source)));
  writer.setDate("observedAt", observedAt, coding);
  return std::move(writer).value();
}

std::string_view MaintenanceSnapshot::stringValue(CodingKeys key) {
  return snapshotKeys[static_cast<std::size_t>(key)];
}

std::optional<MaintenanceSnapshot::CodingKeys> MaintenanceSnapshot::codingKey(std::string_view text) {
  return keyFor<CodingKeys>(snapshotKeys, text);
}

bool MaintenanceSnapshot::isEmpty() const {
  for (const auto& [key, field] : counters<MaintenanceSnapshot>) {
    if (this->*field) return false;
  }
  for (const auto& [key, field] : deviceDates<MaintenanceSnapshot>) {
    if (this->*field) return false;
  }
  for (const auto& [key, field] : localDates) {
    if (this->*field) return false;
  }
  return true;
}

void MaintenanceSnapshot::merge(const MaintenanceObservation& observation) {
  for (std::size_t i = 0; i < 6; ++i) {
    auto& mine = this->*counters<MaintenanceSnapshot>[i].second;
    const auto& theirs = observation.*counters<MaintenanceObservation>[i].second;
    if (!mine || (theirs && *theirs > *mine)) mine = theirs;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    auto& mine = this->*deviceDates<MaintenanceSnapshot>[i].second;
    mine = laterDate(mine, observation.*deviceDates<MaintenanceObservation>[i].second);
  }
  lastSource = observation.source;
  lastSyncedAt = observation.observedAt;
}

MaintenanceSnapshot MaintenanceSnapshot::fromJSON(const JSONValue& json, DateCoding coding) {
  const JSONObjectReader reader(json, "maintenance snapshot");
  MaintenanceSnapshot snapshot;
  readCountersAndDates(reader, snapshot, coding);
  for (const auto& [key, field] : localDates) snapshot.*field = reader.optionalDate(key, coding);
  if (const JSONValue* source = reader.find("lastSource")) {
    snapshot.lastSource = readSource(reader, "lastSource", *source);
  }
  snapshot.lastSyncedAt = reader.optionalDate("lastSyncedAt", coding);
  return snapshot;
}

JSONValue MaintenanceSnapshot::toJSON(DateCoding coding) const {
  JSONObjectWriter writer;
  writeCountersAndDates(writer, *this, coding);
  for (const auto& [key, field] : localDates) {
    writer.setOptionalDate(std::string(key), this->*field, coding);
  }
  if (lastSource) writer.setString("lastSource", std::string(rawValue(*lastSource)));
  writer.setOptionalDate("lastSyncedAt", lastSyncedAt, coding);
  return std::move(writer).value();
}

std::optional<Instant> laterDate(std::optional<Instant> a, std::optional<Instant> b) {
  if (a && b) return std::max(*a, *b);
  return a ? a : b;
}

std::optional<std::int64_t> jsonInt(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  if (member == nullptr) return std::nullopt;
  if (const auto number = member->numberValue()) {
    if (const auto exact = exactInt64(*number)) return exact;
    return truncatedInt64(*number);
  }
  if (const std::string* text = member->stringValue(); text && !text->empty()) {
    return parseInt64(*text, true);
  }
  return std::nullopt;
}

std::optional<Instant> jsonDate(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  if (member == nullptr) return std::nullopt;
  if (const auto number = member->numberValue()) return instantFromSecondsOrMilliseconds(*number);
  if (const std::string* text = member->stringValue()) {
    if (const auto number = parseCDouble(*text)) return instantFromSecondsOrMilliseconds(*number);
  }
  return std::nullopt;
}

}  // namespace tintwell
