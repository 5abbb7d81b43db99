#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/instant.hpp"
#include "base/json_coding.hpp"
#include "base/json_value.hpp"

namespace tintwell {

// Where a maintenance reading comes from: the printer itself, or an xTool Studio log line.
enum class MaintenanceSource { live, studio };

std::string_view rawValue(MaintenanceSource source);
std::optional<MaintenanceSource> maintenanceSourceFromRawValue(std::string_view text);

// One reading of the print heads' cleaning counters and the service dates. An absent value
// was not reported; it never means zero.
struct MaintenanceObservation {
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
  MaintenanceSource source = MaintenanceSource::live;
  Instant observedAt{};

  enum class CodingKeys {
    head1StandardCleanCount, head1FlashCleanCount, head1DeepCleanCount, head2StandardCleanCount,
    head2FlashCleanCount, head2DeepCleanCount, inkPadCleanedAt, inkPadReplacedAt,
    wiperBladeCleanedAt, wiperBladeReplacedAt, source, observedAt
  };
  static std::string_view stringValue(CodingKeys key);
  static std::optional<CodingKeys> codingKey(std::string_view text);

  // At least one counter or date (source and time do not count).
  bool hasAnyValue() const;
  // The sum of the counters present; it stops at the 64-bit limit instead of wrapping.
  std::int64_t totalCleanCount() const;

  // "source" and "observedAt" are required; other keys are optional and unknown ones ignored.
  static MaintenanceObservation fromJSON(const JSONValue& json, DateCoding coding);
  JSONValue toJSON(DateCoding coding) const;

  bool operator==(const MaintenanceObservation&) const = default;
};

// The merged state: the largest counters and the latest dates ever seen, the service dates
// recorded on this computer, and where and when the last reading came from.
struct MaintenanceSnapshot {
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
  std::optional<Instant> localInkPadCleanedAt;
  std::optional<Instant> localInkPadReplacedAt;
  std::optional<Instant> localWiperBladeCleanedAt;
  std::optional<Instant> localWiperBladeReplacedAt;
  std::optional<MaintenanceSource> lastSource;
  std::optional<Instant> lastSyncedAt;

  enum class CodingKeys {
    head1StandardCleanCount, head1FlashCleanCount, head1DeepCleanCount, head2StandardCleanCount,
    head2FlashCleanCount, head2DeepCleanCount, inkPadCleanedAt, inkPadReplacedAt,
    wiperBladeCleanedAt, wiperBladeReplacedAt, localInkPadCleanedAt, localInkPadReplacedAt,
    localWiperBladeCleanedAt, localWiperBladeReplacedAt, lastSource, lastSyncedAt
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
