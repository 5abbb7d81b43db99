#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "base/instant.hpp"
#include "base/json_coding.hpp"
#include "base/json_value.hpp"

namespace tintwell {

// Where a maintenance reading comes from: the printer itself, or an xTool Studio log line.
enum class MaintenanceSource { live, studio };

std::string_view rawValue(MaintenanceSource source);
std::optional<MaintenanceSource> maintenanceSourceFromRawValue(std::string_view text);

// The print heads' six cleaning counters and the dates of the four service events, as one
// reading reports them and the merged state keeps them. An absent value was not reported; it
// never means zero.
struct MaintenanceValues {
  std::optional<std::int64_t> head1StandardCleanCount;
  std::optional<std::int64_t> head1FlashCleanCount;
  std::optional<std::int64_t> head1DeepCleanCount;
  std::optional<std::int64_t> head2StandardCleanCount;
  std::optional<std::int64_t> head2FlashCleanCount;
  std::optional<std::int64_t> head2DeepCleanCount;
  std::optional<Instant> inkPadCleanedAt;
  std::optional<Instant> inkPadReplacedAt;
  std::optional<Instant> wiperBladeCleanedAt;
  std::optional<Instant> wiperBladeReplacedAt;

  // At least one counter or date.
  bool hasAnyValue() const;
  // The sum of the counters present; it stops at the 64-bit limit instead of wrapping.
  std::int64_t totalCleanCount() const;
  // Each counter keeps the larger value and each date the later one, so that an older or
  // partial reading never lowers what is known; an absent value never clears one.
  void keepLargestAndLatest(const MaintenanceValues& other);

  // Every field from the reader of its kind, given the field's name: the printer's
  // configuration object and the Studio's log lines name the values as the records do.
  template <typename ReadCounter, typename ReadDate>
  static MaintenanceValues read(ReadCounter&& counter, ReadDate&& date);

  // The records that hold these values keep them at the top level of their own JSON object,
  // one optional key per field, named as the field; stored settings and backups have that form.
  void readJSON(const JSONObjectReader& reader, DateCoding coding);
  void writeJSON(JSONObjectWriter& writer, DateCoding coding) const;

  bool operator==(const MaintenanceValues&) const = default;
};

// The fields with their keys, counters first, in key order.
inline constexpr std::array<
    std::pair<std::string_view, std::optional<std::int64_t> MaintenanceValues::*>, 6>
    maintenanceCounterFields = {{
        {"head1StandardCleanCount", &MaintenanceValues::head1StandardCleanCount},
        {"head1FlashCleanCount", &MaintenanceValues::head1FlashCleanCount},
        {"head1DeepCleanCount", &MaintenanceValues::head1DeepCleanCount},
        {"head2StandardCleanCount", &MaintenanceValues::head2StandardCleanCount},
        {"head2FlashCleanCount", &MaintenanceValues::head2FlashCleanCount},
        {"head2DeepCleanCount", &MaintenanceValues::head2DeepCleanCount},
    }};
inline constexpr std::array<
    std::pair<std::string_view, std::optional<Instant> MaintenanceValues::*>, 4>
    maintenanceDateFields = {{
        {"inkPadCleanedAt", &MaintenanceValues::inkPadCleanedAt},
        {"inkPadReplacedAt", &MaintenanceValues::inkPadReplacedAt},
        {"wiperBladeCleanedAt", &MaintenanceValues::wiperBladeCleanedAt},
        {"wiperBladeReplacedAt", &MaintenanceValues::wiperBladeReplacedAt},
    }};

template <typename ReadCounter, typename ReadDate>
MaintenanceValues MaintenanceValues::read(ReadCounter&& counter, ReadDate&& date) {
  MaintenanceValues values;
  for (const auto& [key, field] : maintenanceCounterFields) values.*field = counter(key);
  for (const auto& [key, field] : maintenanceDateFields) values.*field = date(key);
  return values;
}

// One reading of the maintenance values, with where and when it was taken.
struct MaintenanceObservation {
  MaintenanceValues values;
  MaintenanceSource source = MaintenanceSource::live;
  Instant observedAt{};

  enum class CodingKeys {
    head1StandardCleanCount,
    head1FlashCleanCount,
    head1DeepCleanCount,
    head2StandardCleanCount,
    head2FlashCleanCount,
    head2DeepCleanCount,
    inkPadCleanedAt,
    inkPadReplacedAt,
    wiperBladeCleanedAt,
    wiperBladeReplacedAt,
    source,
    observedAt
  };
  static std::string_view stringValue(CodingKeys key);
  static std::optional<CodingKeys> codingKey(std::string_view text);

  // At least one counter or date (source and time do not count).
  bool hasAnyValue() const { return values.hasAnyValue(); }
  std::int64_t totalCleanCount() const { return values.totalCleanCount(); }

  // "source" and "observedAt" are required; other keys are optional and unknown ones ignored.
  static MaintenanceObservation fromJSON(const JSONValue& json, DateCoding coding);
  JSONValue toJSON(DateCoding coding) const;

  bool operator==(const MaintenanceObservation&) const = default;
};

// The merged state: the largest counters and the latest dates ever seen, the service dates
// recorded on this computer, and where and when the last reading came from.
struct MaintenanceSnapshot {
  MaintenanceValues values;  // the largest counters and latest device dates seen
  std::optional<Instant> localInkPadCleanedAt;
  std::optional<Instant> localInkPadReplacedAt;
  std::optional<Instant> localWiperBladeCleanedAt;
  std::optional<Instant> localWiperBladeReplacedAt;
  std::optional<MaintenanceSource> lastSource;
  std::optional<Instant> lastSyncedAt;

  enum class CodingKeys {
    head1StandardCleanCount,
    head1FlashCleanCount,
    head1DeepCleanCount,
    head2StandardCleanCount,
    head2FlashCleanCount,
    head2DeepCleanCount,
    inkPadCleanedAt,
    inkPadReplacedAt,
    wiperBladeCleanedAt,
    wiperBladeReplacedAt,
    localInkPadCleanedAt,
    localInkPadReplacedAt,
    localWiperBladeCleanedAt,
    localWiperBladeReplacedAt,
    lastSource,
    lastSyncedAt
  };
  static std::string_view stringValue(CodingKeys key);
  static std::optional<CodingKeys> codingKey(std::string_view text);

  // No counter and none of the eight dates (the last source and sync time do not count).
  bool isEmpty() const;
  // Keeps the larger counters and later device dates; local dates stay; the last source and
  // sync time become the observation's.
  void merge(const MaintenanceObservation& observation);

  // Every key is optional; a "lastSource" other than "live" or "studio" fails.
  static MaintenanceSnapshot fromJSON(const JSONValue& json, DateCoding coding);
  JSONValue toJSON(DateCoding coding) const;

  bool operator==(const MaintenanceSnapshot&) const = default;
};

std::optional<Instant> laterDate(std::optional<Instant> a, std::optional<Instant> b);

// Readers for the printer's configuration object. An integer: an integral number in the
// 64-bit range, a string of an optionally signed decimal integer, or a number in range cut
// toward zero. A date: a number or numeric string above 0, seconds since 1970 or
// milliseconds from 10^12 on.
std::optional<std::int64_t> jsonInt(const JSONValue& value, std::string_view key);
std::optional<Instant> jsonDate(const JSONValue& value, std::string_view key);

}  // namespace tintwell
