/*
 * Turns stock keys, counts and alert levels into the texts, colour roles and button targets that
 * widgets display. The functions build plain values and touch no widget or model. Negative counts
 * are accepted: an inventory row prints them as they are, while the alert line words them as none
 * on hand.
 */
#include "views/supply/ink_supply_descriptions.hpp"

#include "base/number_text.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::views::supply {

namespace {

QString integerText(std::int64_t value) {
  return fromUtf8(formatInteger(value));
}

}  // namespace

const std::vector<StockGroup>& stockGroups() {
  using Key = CartridgeInventoryKey;
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<StockGroup> groups = {
      {QStringLiteral("UV Ink"), {Key::uvC, Key::uvM, Key::uvY, Key::uvK, Key::uvV, Key::uvW}},
      {QStringLiteral("Specialty UV"), {Key::uvFY, Key::uvFR, Key::uvFW, Key::uvRW}},
      {QStringLiteral("Maintenance Tanks"), {Key::moist, Key::waste}},
  };
  return groups;
}

QString packCaption(CartridgeInventoryKey key) {
  const QString raw = fromUtf8(rawValue(key));
  const auto ink = inkCostKey(key);
  // A kind without an ink cost key has no volume to show, so its raw value is the whole caption.
  if (!ink) return raw;
  const bool large = *ink == InkCostKey::uvFW || *ink == InkCostKey::uvRW;
  return raw + QStringLiteral(" \u00b7 ") +
         (large ? QStringLiteral("290 ml") : QStringLiteral("125 ml"));
}

InventoryRowDescription describeInventoryRow(CartridgeInventoryKey key, std::int64_t count) {
  InventoryRowDescription row;
  row.key = key;
  row.name = fromUtf8(displayName(key));
  row.caption = packCaption(key);
  row.countText = integerText(count);
  // A count of -2 keeps its digits and turns critical; 0 still has the normal text colour.
  row.countColor = {count < 0 ? ColorRole::critical : ColorRole::primaryText, 1.0};
  row.decreaseLabel = QStringLiteral("Decrease ") + row.name;
  row.increaseLabel = QStringLiteral("Increase ") + row.name;
  row.countLabel = row.countText + QStringLiteral(" in ink supply");
  return row;
}

AlertLevelDescription describeAlertLevel(std::int64_t level) {
  AlertLevelDescription d;
  d.levelText = integerText(level);
  // Level 1 can still go down to 0. At level 0 the button is off, although decreaseTo then holds
  // -1.
  d.decreaseEnabled = level >= 1;
  d.decreaseColor = {d.decreaseEnabled ? ColorRole::accent : ColorRole::unknown, 1.0};
  // The model clamps at 0 and the minus button is off there; the ends of the range saturate.
  d.decreaseTo = saturatingAdd(level, -1);
  d.increaseTo = saturatingAdd(level, 1);
  return d;
}

QString alertSummarySentence(std::size_t itemCount, std::int64_t alertLevel) {
  const QString n = QString::fromStdString(std::to_string(itemCount));
  // Only exactly 1 is singular, so an empty list reads "0 items are".
  const QString verb = itemCount == 1 ? QStringLiteral("item is") : QStringLiteral("items are");
  return n + u' ' + verb + QStringLiteral(" below your Ink Supply alert level of ") +
         integerText(alertLevel) + u'.';
}

AlertCountLine alertCountLine(std::int64_t count, std::int64_t alertLevel) {
  AlertCountLine line;
  line.text =
      count < 1 ? QStringLiteral("None on hand") : integerText(count) + QStringLiteral(" on hand");
  // Tested before the level, so 1 on hand is critical even when the level is 1. With a level of 3,
  // a count of 1 is critical, 2 is a warning and 3 is plain.
  if (count <= 1) {
    line.color = {ColorRole::critical, 1.0};
  } else if (count >= alertLevel) {
    line.color = {ColorRole::primaryText, 0.9};
  } else {
    line.color = {ColorRole::warning, 1.0};
  }
  return line;
}

QString dontAlertAgainTooltip(const InkSupplyAlert& alert) {
  return QStringLiteral("Stop alerting for ") + QString::fromStdString(alert.title()) +
         QStringLiteral(". Alerts return if you restock it and it runs low again.");
}

}  // namespace tintwell::views::supply
