#include "views/settings/settings_form.hpp"

#include <cmath>

#include "base/local_date.hpp"
#include "base/number_text.hpp"
#include "base/unicode_text.hpp"

namespace tintwell::views::settings {

namespace {

constexpr int pricedInkCount = 10;

bool isBlank(std::string_view text) {
  return trimmedView(text).empty();
}

}  // namespace

std::optional<double> parsePrice(std::string_view text) {
  std::string cleaned;
  for (const char c : trimmedView(text)) {
    if (c != '$' && c != ',') cleaned.push_back(c);
  }
  if (cleaned.empty()) return std::nullopt;
  const auto value = parseCDouble(cleaned);
  // Infinity and NaN are no prices, like negative numbers.
  if (!value || !isValidInkPrice(*value)) return std::nullopt;
  return *value + 0.0;  // "-0" is a price of 0, never "-0"
}

std::string priceText(double price) {
  return formatFixed(price, std::round(price) == price ? 0 : 2);
}

std::string capacityText(double millilitres) {
  if (std::isfinite(millilitres) && std::round(millilitres) == millilitres) {
    if (const auto whole = exactInt64(millilitres)) return formatInteger(*whole) + " ml";
  }
  return formatFixed(millilitres, 0) + " ml";
}

std::string perMilliliterText(std::optional<double> perMilliliter) {
  if (!perMilliliter) return " ";
  return "$" + formatFixed(*perMilliliter, 3) + "/ml";
}

InkPriceTable parsedCartridgeCosts(const CostTexts& texts) {
  InkPriceTable table;
  for (const auto key : allInkCostKeys) {
    const auto found = texts.find(rawValue(key));
    if (found == texts.end()) continue;
    if (const auto price = parsePrice(found->second)) {
      table.insert_or_assign(std::string(rawValue(key)), *price);
    }
  }
  return table;
}

CostTexts costTextsFor(const InkPriceTable& prices) {
  CostTexts texts;
  for (const auto key : allInkCostKeys) {
    const auto found = prices.find(rawValue(key));
    texts.insert_or_assign(std::string(rawValue(key)),
                           found == prices.end() ? std::string() : priceText(found->second));
  }
  return texts;
}

std::string inkCostsSummary(const InkPriceTable& parsed) {
  if (!parsed.empty()) {
    return std::to_string(parsed.size()) + " of " + std::to_string(pricedInkCount) + " priced";
  }
  return "No prices set \u00b7 " + std::to_string(pricedInkCount) + " cartridges";
}

std::string printerSummary(std::string_view address, std::string_view host) {
  if (!isBlank(address)) return "Address set";
  return host.empty() ? "No address set" : "Address set";
}

std::string displaySummary(TemperatureUnit unit) {
  return unit == TemperatureUnit::fahrenheit ? "Fahrenheit (\u00b0F)" : "Celsius (\u00b0C)";
}

std::string setupDateSummary(std::optional<Instant> setupDate) {
  return setupDate ? timestampFormatter().string(*setupDate) : "Not set";
}

std::string refillSummary(bool allowRefillReset) {
  return allowRefillReset ? "Refill reset enabled" : "Refill reset off";
}

std::string inkAlertsSummary(bool suppressed) {
  return suppressed ? "Suppressed" : "On";
}

std::string historySummary(std::size_t jobs, std::size_t cartridgeChanges, std::size_t alarms) {
  return std::to_string(jobs) + " jobs \u00b7 " + std::to_string(cartridgeChanges) +
         " cartridges \u00b7 " + std::to_string(alarms) + " alerts";
}

std::string backupSummary(const std::optional<std::string>& backupStatus) {
  return backupStatus ? *backupStatus : "Export or replace all lasting data";
}

bool saveEnabled(std::string_view address, std::string_view host) {
  return !(isBlank(address) && host.empty());
}

bool disconnectEnabled(std::string_view address, std::string_view host, bool hasPairingToken) {
  return !(isBlank(address) && isBlank(host) && !hasPairingToken);
}

Instant startOfDay(Instant instant) {
  return startOfLocalDay(localDate(instant)).value_or(instant);
}

void SettingsForm::load(std::string_view host, const InkPriceTable& costs,
                        std::optional<Instant> stored) {
  address = std::string(host);
  setupDate = stored ? std::optional<Instant>(startOfDay(*stored)) : std::nullopt;
  costTexts = costTextsFor(costs);
}

std::string SettingsForm::costText(std::string_view rawKey) const {
  const auto found = costTexts.find(rawKey);
  return found == costTexts.end() ? std::string() : found->second;
}

void SettingsForm::save(const SettingsActions& actions) const {
  if (actions.saveAddressAndConnect) actions.saveAddressAndConnect(address);
  if (actions.setCartridgeCosts) actions.setCartridgeCosts(parsedCosts());
  if (actions.setInitialSetupDate) actions.setInitialSetupDate(setupDate);
}

void SettingsForm::disconnect(const SettingsActions& actions) {
  if (actions.forgetPrinter) actions.forgetPrinter();
  address.clear();
}

void SettingsForm::clearAll(const SettingsActions& actions) {
  if (actions.clearHistory) actions.clearHistory();
  setupDate.reset();
  costTexts = costTextsFor(defaultInkPrices());
}

void SettingsForm::confirmRestore(
    const std::function<void(const std::filesystem::path&)>& restore) {
  if (pendingRestore && restore) restore(*pendingRestore);
  pendingRestore.reset();
}

}  // namespace tintwell::views::settings
