// The ink stock on hand and its supply alerts.

#include <algorithm>
#include <limits>

#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

namespace {

// Overflow needs both operands on the same side of zero, so the sign of b alone picks the limit:
// the maximum plus 1 stays at the maximum, the minimum plus -1 at the minimum.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

// A key without an entry counts as 0, which is why adjustInventory can erase an entry that reaches
// zero.
std::int64_t countOf(const InkStockTable& counts, std::string_view key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

}  // namespace

// Prunes marks set on alerts: a key whose stock is no longer below the level loses its mark, so
// the next shortage of it can alert again.
std::set<std::string> keysBelowAlertLevel(const std::set<std::string>& keys,
                                          const InkStockTable& counts, std::int64_t level) {
  std::set<std::string> kept;
  for (const auto& key : keys) {
    if (isBelowThreshold(key, counts, level)) kept.insert(key);
  }
  return kept;
}

void TintwellViewModel::setInventoryOnHand(InkStockTable counts) {
  ModelChangeHub::Batch batch(hub_);
  counts = mergeMoistureInventory(std::move(counts));
  state_.cartridgeInventoryOnHand.set(std::move(counts));
  // Saved from the state, since counts was moved from above.
  ignoringStorageFailure(
      [&] { settings_.saveCartridgeInventoryOnHand(cartridgeInventoryOnHand()); });
  // The first stock table that isn't empty starts the tracking, and emptying the table later
  // doesn't stop it. This has to come before the refresh, which presents nothing until tracking
  // has started.
  if (!cartridgeInventoryOnHand().empty() && !state_.inkSupplyTrackingStarted.get()) {
    state_.inkSupplyTrackingStarted.set(true);
    ignoringStorageFailure([&] { settings_.saveInkSupplyTrackingStarted(true); });
  }
  refreshInkSupplyAlerts();
}

void TintwellViewModel::adjustInventory(CartridgeInventoryKey key, std::int64_t delta) {
  const std::string raw(rawValue(key));
  InkStockTable counts = cartridgeInventoryOnHand();
  // The sum isn't held at zero: 1 with a delta of -1 gives 0 and drops the entry, while 0 with -1
  // passes on -1.
  const std::int64_t count = saturatingSum(countOf(counts, raw), delta);
  if (count == 0) {
    counts.erase(raw);
  } else {
    counts.insert_or_assign(raw, count);
  }
  setInventoryOnHand(std::move(counts));
}

std::int64_t TintwellViewModel::inventoryCount(CartridgeInventoryKey key) const {
  return countOf(cartridgeInventoryOnHand(), rawValue(key));
}

void TintwellViewModel::setInkSupplyAlertLevel(std::int64_t level) {
  ModelChangeHub::Batch batch(hub_);
  level = std::max<std::int64_t>(level, 0);
  state_.inkSupplyAlertLevel.set(level);
  ignoringStorageFailure([&] { settings_.saveInkSupplyAlertLevel(level); });
  refreshInkSupplyAlerts();
}

void TintwellViewModel::setSuppressInkLowAlerts(bool suppress) {
  ModelChangeHub::Batch batch(hub_);
  state_.suppressInkLowAlerts.set(suppress);
  ignoringStorageFailure([&] { settings_.saveSuppressInkLowAlerts(suppress); });
  // Lifting the suppression forgets the acknowledgements, so shortages acknowledged earlier show
  // again; dismissed ones stay hidden.
  if (!suppress) {
    state_.acknowledgedInkSupplyAlerts.set({});
    refreshInkSupplyAlerts();
  } else {
    state_.presentedInkSupplyAlerts.set({});
  }
}

void TintwellViewModel::refreshInkSupplyAlerts() {
  ModelChangeHub::Batch batch(hub_);
  const InkStockTable& counts = cartridgeInventoryOnHand();
  const std::int64_t level = inkSupplyAlertLevel();

  auto dismissed = keysBelowAlertLevel(dismissedInkSupplyAlerts(), counts, level);
  if (dismissed != dismissedInkSupplyAlerts()) {
    state_.dismissedInkSupplyAlerts.set(dismissed);
    ignoringStorageFailure([&] { settings_.saveDismissedInkSupplyAlerts(dismissed); });
  }
  // Acknowledgements are pruned like dismissals but not written to the settings.
  const auto acknowledged =
      keysBelowAlertLevel(state_.acknowledgedInkSupplyAlerts.get(), counts, level);
  state_.acknowledgedInkSupplyAlerts.set(acknowledged);

  if (suppressInkLowAlerts() || !state_.inkSupplyTrackingStarted.get()) {
    if (!presentedInkSupplyAlerts().empty()) state_.presentedInkSupplyAlerts.set({});
    return;
  }

  std::vector<InkSupplyAlert> notDismissed;
  for (const auto& alert : supplyAlerts(snapshot(), counts, level)) {
    if (!dismissed.count(alert.id())) notDismissed.push_back(alert);
  }
  // Alerts already on show stay, and ones neither dismissed nor acknowledged join them. With A on
  // show, B acknowledged and C new, the result is A and C.
  std::set<std::string> keep;
  for (const auto& alert : presentedInkSupplyAlerts()) keep.insert(alert.id());
  bool fresh = false;
  for (const auto& alert : notDismissed) {
    if (!acknowledged.count(alert.id())) {
      fresh = true;
      keep.insert(alert.id());
    }
  }
  if (!fresh && presentedInkSupplyAlerts().empty()) return;

  // Rebuilt from the current alerts instead of appended to, so a shown alert whose shortage has
  // ended drops out.
  std::vector<InkSupplyAlert> presented;
  for (const auto& alert : notDismissed) {
    if (keep.count(alert.id())) presented.push_back(alert);
  }
  state_.presentedInkSupplyAlerts.set(std::move(presented));
}

// The ids must be collected before the presented list is cleared, as that list is their source.
void TintwellViewModel::acknowledgeInkSupplyAlerts() {
  ModelChangeHub::Batch batch(hub_);
  state_.acknowledgedInkSupplyAlerts.edit([&](std::set<std::string>& keys) {
    for (const auto& alert : presentedInkSupplyAlerts()) keys.insert(alert.id());
  });
  state_.presentedInkSupplyAlerts.set({});
}

// Unlike an acknowledgement, a dismissal is stored. Only this alert leaves the list; the others
// stay on show.
void TintwellViewModel::dontAlertAgain(const std::string& alertID) {
  ModelChangeHub::Batch batch(hub_);
  state_.dismissedInkSupplyAlerts.edit([&](std::set<std::string>& keys) { keys.insert(alertID); });
  ignoringStorageFailure(
      [&] { settings_.saveDismissedInkSupplyAlerts(dismissedInkSupplyAlerts()); });
  state_.presentedInkSupplyAlerts.edit([&](std::vector<InkSupplyAlert>& alerts) {
    std::erase_if(alerts, [&](const InkSupplyAlert& alert) { return alert.id() == alertID; });
  });
}

}  // namespace tintwell::model
