#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

// Placeholders until the refill resets and the settings operations are built.
void TintwellViewModel::setIncludeInkUsageEstimates(bool) {}
void TintwellViewModel::setAllowCartridgeRefillReset(bool) {}
void TintwellViewModel::resetInkRemaining(InkCostKey, Instant) {}
void TintwellViewModel::resetMoistRemaining(int, std::optional<double>, Instant) {}
std::map<InkCostKey, TankRemainingEstimate> TintwellViewModel::remainingByKey() const {
  return {};
}
std::map<int, TankRemainingEstimate> TintwellViewModel::moistRemainingByIndex() const {
  return {};
}
void TintwellViewModel::setTemperatureUnit(TemperatureUnit) {}
void TintwellViewModel::setHideNozzleChecksInJobs(bool) {}
void TintwellViewModel::setInitialSetupDate(std::optional<Instant>) {}
void TintwellViewModel::setCartridgeCosts(InkPriceTable) {}
void TintwellViewModel::setCartridgeGalleryExpanded(bool) {}
void TintwellViewModel::resetDismissedInkSupplyAlerts() {}
void TintwellViewModel::clearStudioSyncStatus() {}

}  // namespace tintwell::model
