#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/instant.hpp"
#include "history/ink_keys.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "model/tintwell_view_model.hpp"
#include "printer/snapshot_display.hpp"
#include "views/settings/settings_groups_actions.hpp"

namespace tintwell::views::settings {

// --- Texts and conversions of the settings window, without any widget ---------------------

// A typed cartridge price: trimmed, every "$" and "," removed, then a whole decimal number in
// C notation. Empty, unreadable, negative and non-finite texts give no price; 0 is a price.
std::optional<double> parsePrice(std::string_view text);
// A stored price as the field shows it: "20", "19.99", "19.50".
std::string priceText(double price);
// A cartridge volume: "125 ml".
std::string capacityText(double millilitres);
// The price per millilitre column: "$0.160/ml", or one blank (keeps the row's height).
std::string perMilliliterText(std::optional<double> perMilliliter);

using CostTexts = std::map<std::string, std::string, std::less<>>;
// The typed prices that are valid, by raw ink key ("UV-C").
InkPriceTable parsedCartridgeCosts(const CostTexts& texts);
// One text per ink key: the price's text, or "" where the table has none.
CostTexts costTextsFor(const InkPriceTable& prices);
// "3 of 10 priced" / "No prices set · 10 cartridges".
std::string inkCostsSummary(const InkPriceTable& parsed);

std::string printerSummary(std::string_view address, std::string_view host);
std::string displaySummary(TemperatureUnit unit);
std::string setupDateSummary(std::optional<Instant> setupDate);
std::string refillSummary(bool allowRefillReset);
std::string inkAlertsSummary(bool suppressed);
std::string historySummary(std::size_t jobs, std::size_t cartridgeChanges, std::size_t alarms);
std::string backupSummary(const std::optional<std::string>& backupStatus);

// Save needs a typed address or one already stored.
bool saveEnabled(std::string_view address, std::string_view host);
// Disconnect has something to forget: a typed or stored address, or a pairing token.
bool disconnectEnabled(std::string_view address, std::string_view host, bool hasPairingToken);

// The first instant of the local day of `instant`.
Instant startOfDay(Instant instant);

// The model operations the settings window calls; the view fills them from the model, tests
// from recorders.
struct SettingsActions {
  std::function<void(std::string_view)> saveAddressAndConnect;
  std::function<void()> forgetPrinter;
  std::function<void(InkPriceTable)> setCartridgeCosts;
  std::function<void(std::optional<Instant>)> setInitialSetupDate;
  std::function<void(TemperatureUnit)> setTemperatureUnit;
  std::function<void()> clearHistory;
  // Starts the restore of the picked backup file; `done` hears how it ended.
  std::function<void(const std::filesystem::path&, model::BackupRestoreDone)> restoreBackup;
  // The refill, alert, history and backup groups' operations and file panels.
  SettingsGroupActions groups;
};

// The values being edited in the settings window: what only Save (or the backup export) hands
// to the model, and the one file waiting for the restore confirmation. A field the user has
// not edited since the last load follows the stored value, so that a change made elsewhere
// while the window is open (pairing again in the setup sheet, say) is neither hidden nor
// undone by Save.
class SettingsForm {
 public:
  std::optional<std::filesystem::path> pendingRestore;
  std::optional<std::string> backupStatus;

  // Takes the stored values, dropping every unsaved edit.
  void load(std::string_view host, const InkPriceTable& costs, std::optional<Instant> stored);
  // Takes the stored values into the fields the user has not edited; true when a field the
  // window shows changed.
  bool follow(std::string_view host, const InkPriceTable& costs, std::optional<Instant> stored);

  const std::string& address() const { return address_; }
  const CostTexts& costTexts() const { return costTexts_; }
  std::optional<Instant> setupDate() const { return setupDate_; }
  InkPriceTable parsedCosts() const { return parsedCartridgeCosts(costTexts_); }
  std::string costText(std::string_view rawKey) const;

  // What the user typed or picked.
  void editAddress(std::string text);
  void editCost(std::string_view rawKey, std::string text);
  void editSetupDate(std::optional<Instant> date);

  // Hands over only what the user edited, in this order: the address exactly as typed (an
  // emptied field removes the stored address), the stored prices with each edited one as typed
  // (a price emptied or unreadable is removed), the date (none clears it).
  void save(const SettingsActions& actions) const;
  // Forgets the printer; the field empties at once and follows the model again.
  void disconnect(const SettingsActions& actions);
  // Clears the history; the model resets its prices to the defaults, and the fields follow.
  void clearAll(const SettingsActions& actions);
  // Hands the waiting file, if any, to `restore`, and forgets it in every case.
  void confirmRestore(const std::function<void(const std::filesystem::path&)>& restore);

 private:
  std::string address_;
  CostTexts costTexts_;
  std::optional<Instant> setupDate_;
  // The stored prices the edited ones are laid over.
  InkPriceTable storedCosts_;
  bool addressEdited_ = false;
  std::set<std::string, std::less<>> editedCosts_;
  bool setupDateEdited_ = false;
};

}  // namespace tintwell::views::settings
