/*
 * Converts settings values to and from the texts shown for them, and keeps the edits that are
 * waiting for Save. SettingsForm holds a value and an edited mark for the address, the prices (by
 * ink key) and the setup date. load clears the marks and then fills the fields through follow,
 * which later brings in stored changes but leaves marked fields alone. The edit methods set the
 * marks, and save sends the marked fields through the callbacks in SettingsActions. Prices pass
 * through parsePrice on the way out and priceText on the way in.
 */
#include "views/settings/settings_form.hpp"

#include <cmath>

#include "base/local_date.hpp"
#include "base/number_text.hpp"
#include "base/unicode_text.hpp"

namespace tintwell::views::settings {

namespace {

// A constant of its own, not computed from allInkCostKeys: a change in the number of priced inks
// has to be made here too.
constexpr int pricedInkCount = 10;

bool isBlank(std::string_view text) {
  return trimmedView(text).empty();
}

}  // namespace

// "$1,234.50" becomes "1234.50" and gives 1234.5. Commas go wherever they stand, so "12,5" reads
// as 125, not 12.5.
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
  // The rounding test picks the number of decimals: 20.0 equals its rounded value and gets none,
  // 19.5 does not and gets two, "19.50".
  return formatFixed(price, std::round(price) == price ? 0 : 2);
}

std::string capacityText(double millilitres) {
  if (std::isfinite(millilitres) && std::round(millilitres) == millilitres) {
    // A whole volume that exactInt64 cannot give falls through to the plain format below, as do
    // fractions and non-finite values.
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
    // A text that gives no price leaves its key out of the table, so the table's size is the
    // number of priced inks that the summary shows. A typed 0 is a price and is counted.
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
    // A key without a price still gets an entry, an empty one. follow relies on this to empty a
    // field whose stored price has gone.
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
  // An emptied field can be saved while a host is stored, because that is how the stored address
  // is removed.
  return !(isBlank(address) && host.empty());
}

bool disconnectEnabled(std::string_view address, std::string_view host, bool hasPairingToken) {
  return !(isBlank(address) && isBlank(host) && !hasPairingToken);
}

Instant startOfDay(Instant instant) {
  // When the local day yields no start, the instant itself is returned, so callers always have a
  // date to show.
  return startOfLocalDay(localDate(instant)).value_or(instant);
}

void SettingsForm::load(std::string_view host, const InkPriceTable& costs,
                        std::optional<Instant> stored) {
  // The marks must go before follow runs, since follow skips marked fields and would keep the old
  // edits.
  addressEdited_ = false;
  editedCosts_.clear();
  setupDateEdited_ = false;
  follow(host, costs, stored);
}

bool SettingsForm::follow(std::string_view host, const InkPriceTable& costs,
                          std::optional<Instant> stored) {
  bool changed = false;
  if (!addressEdited_ && address_ != host) {
    address_ = std::string(host);
    changed = true;
  }
  // The whole table is taken, even for keys being edited, so that save lays the edits over the
  // latest stored prices and not over those from the time of load.
  storedCosts_ = costs;
  for (auto& [raw, text] : costTextsFor(costs)) {
    if (editedCosts_.contains(raw)) continue;
    auto [at, added] = costTexts_.try_emplace(raw, text);
    if (added || at->second != text) {
      at->second = std::move(text);
      changed = true;
    }
  }
  // The stored time is cut to its day before the comparison. A stored 14:30 would otherwise differ
  // from the field's start of day on every call and report a change each time.
  const std::optional<Instant> day =
      stored ? std::optional<Instant>(startOfDay(*stored)) : std::nullopt;
  if (!setupDateEdited_ && setupDate_ != day) {
    setupDate_ = day;
    changed = true;
  }
  return changed;
}

std::string SettingsForm::costText(std::string_view rawKey) const {
  const auto found = costTexts_.find(rawKey);
  return found == costTexts_.end() ? std::string() : found->second;
}

// Marks the field even when the text equals the stored address. Code that only displays a stored
// value should go through follow, or Save will send it as an edit.
void SettingsForm::editAddress(std::string text) {
  address_ = std::move(text);
  addressEdited_ = true;
}

void SettingsForm::editCost(std::string_view rawKey, std::string text) {
  costTexts_.insert_or_assign(std::string(rawKey), std::move(text));
  editedCosts_.emplace(rawKey);
}

void SettingsForm::editSetupDate(std::optional<Instant> date) {
  // No date is an edit as well: save then passes an empty optional on.
  setupDate_ = date;
  setupDateEdited_ = true;
}

void SettingsForm::save(const SettingsActions& actions) const {
  if (addressEdited_ && actions.saveAddressAndConnect) actions.saveAddressAndConnect(address_);
  if (!editedCosts_.empty() && actions.setCartridgeCosts) {
    // Starting from the stored numbers keeps unedited prices exact, where the shown texts are
    // rounded. With 20 and 30 stored and the second field emptied, the table handed over holds
    // just the 20.
    InkPriceTable costs = storedCosts_;
    for (const auto& raw : editedCosts_) {
      if (const auto price = parsePrice(costText(raw))) {
        costs.insert_or_assign(raw, *price);
      } else {
        costs.erase(raw);
      }
    }
    actions.setCartridgeCosts(std::move(costs));
  }
  if (setupDateEdited_ && actions.setInitialSetupDate) actions.setInitialSetupDate(setupDate_);
}

void SettingsForm::disconnect(const SettingsActions& actions) {
  if (actions.forgetPrinter) actions.forgetPrinter();
  // With the mark cleared too, the next follow takes whatever host the model then has. Unsaved
  // prices and the date are left as they are.
  address_.clear();
  addressEdited_ = false;
}

void SettingsForm::clearAll(const SettingsActions& actions) {
  if (actions.clearHistory) actions.clearHistory();
  setupDate_.reset();
  setupDateEdited_ = false;
  // The defaults are filled in here without waiting for the next follow. The address and its mark
  // stay untouched.
  storedCosts_ = defaultInkPrices();
  costTexts_ = costTextsFor(storedCosts_);
  editedCosts_.clear();
}

void SettingsForm::confirmRestore(
    const std::function<void(const std::filesystem::path&)>& restore) {
  // The callback gets a reference to the waiting path, which the reset below ends; a restore that
  // goes on later needs its own copy.
  if (pendingRestore && restore) restore(*pendingRestore);
  pendingRestore.reset();
}

}  // namespace tintwell::views::settings
