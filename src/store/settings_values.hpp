#pragma once

// The stored texts of the settings whose values are not plain texts. Decoders give nothing
// for a text that cannot be read as the value, whatever is wrong with it.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "base/json_value.hpp"
#include "store/settings_store.hpp"

namespace tintwell::store::settingsValue {

// Compact JSON, or nothing when the value holds a number that is not finite or a text that is
// not UTF-8: those would not read back as they were.
std::optional<std::string> storableJSONText(const JSONValue& value);

std::string boolText(bool value);
bool boolFromText(std::string_view text);

// Seconds since 2001 in the shortest form that reads back the same, a whole number with
// ".0" ("757382400.0").
std::string dateText(Instant date);
// A finite number of seconds since 2001 within the range of dates.
std::optional<Instant> dateFromSeconds(double seconds);
std::optional<Instant> dateFromText(std::string_view text);

JSONValue dismissedAlertsJSON(const std::set<std::string>& keys);
std::optional<std::set<std::string>> dismissedAlertsFrom(std::string_view text);

JSONValue knownSerialsJSON(const KnownCartridgeSerials& serials);
std::optional<KnownCartridgeSerials> knownSerialsFrom(std::string_view text);

JSONValue refillResetsJSON(const CartridgeRefillResets& resets);
std::optional<CartridgeRefillResets> refillResetsFrom(std::string_view text);

JSONValue pricesJSON(const InkPriceTable& prices);
std::optional<InkPriceTable> pricesFrom(std::string_view text);

JSONValue stockJSON(const InkStockTable& stock);
std::optional<InkStockTable> stockFrom(std::string_view text);

std::optional<MaintenanceSnapshot> maintenanceFrom(std::string_view text);

JSONValue sampleJSON(const MaintenanceCounterSample& sample);
JSONValue samplesJSON(const std::vector<MaintenanceCounterSample>& samples);
std::optional<std::vector<MaintenanceCounterSample>> samplesFrom(std::string_view text);

JSONValue modificationTimesJSON(const LogModificationTimes& times);
std::optional<LogModificationTimes> modificationTimesFrom(std::string_view text);

std::optional<std::vector<JobEvent>> eventsFrom(std::string_view text);

}  // namespace tintwell::store::settingsValue
