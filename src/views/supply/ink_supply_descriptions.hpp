#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "accounting/ink_supply_alert.hpp"
#include "history/ink_keys.hpp"
#include "views/kit/color_role.hpp"

namespace tintwell::views::supply {

// One titled group of stock kinds on the Ink Supply tab, in display order.
struct StockGroup {
  QString title;
  std::vector<CartridgeInventoryKey> keys;
};
// "UV Ink", "Specialty UV", "Maintenance Tanks": every kind exactly once.
const std::vector<StockGroup>& stockGroups();

// The line under a kind's name: "UV-C · 125 ml", "UV-FW · 290 ml", or "moist" / "waste".
QString packCaption(CartridgeInventoryKey key);

// One counted kind as the tab draws it.
struct InventoryRowDescription {
  CartridgeInventoryKey key = CartridgeInventoryKey::uvC;
  QString name;     // "Cyan"
  QString caption;  // packCaption
  QString countText;
  Tint countColor;
  QString decreaseLabel;  // "Decrease Cyan"
  QString increaseLabel;
  QString countLabel;  // "3 in ink supply"
  bool operator==(const InventoryRowDescription&) const = default;
};
InventoryRowDescription describeInventoryRow(CartridgeInventoryKey key, std::int64_t count);

// The low-supply level and its two buttons.
struct AlertLevelDescription {
  QString levelText;
  bool decreaseEnabled = false;
  Tint decreaseColor;
  std::int64_t decreaseTo = 0;
  std::int64_t increaseTo = 0;
  bool operator==(const AlertLevelDescription&) const = default;
};
AlertLevelDescription describeAlertLevel(std::int64_t level);

// --- The "Time to order ink" sheet ---------------------------------------------------------

// "1 item is below your Ink Supply alert level of 3." / "2 items are below ...".
QString alertSummarySentence(std::size_t itemCount, std::int64_t alertLevel);

struct AlertCountLine {
  QString text;
  Tint color;
  bool operator==(const AlertCountLine&) const = default;
};
// "None on hand" below 1, else "n on hand"; red at 1 or less, plain at the level or above,
// orange between.
AlertCountLine alertCountLine(std::int64_t count, std::int64_t alertLevel);

// The tooltip of a row's "Don't alert me again".
QString dontAlertAgainTooltip(const InkSupplyAlert& alert);

}  // namespace tintwell::views::supply
