// The switches, resets and display settings the views change, each stored at once.

#include <cmath>

#include "base/local_date.hpp"
#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

namespace {

// What a refill brings a cartridge back to.
double fullCartridgeMl(InkCostKey key) {
  return key == InkCostKey::uvFW || key == InkCostKey::uvRW ? 290.0 : 125.0;
}

constexpr double fullMoistTankMl = 125.0;

}  // namespace

void TintwellViewModel::setIncludeInkUsageEstimates(bool include) {
  ModelChangeHub::Batch batch(hub_);
  state_.includeInkUsageEstimates.set(include);
  // Written even when unchanged, so the row always says what the switch shows.
  ignoringStorageFailure([&] { settings_.saveIncludeInkUsageEstimates(include); });
}

void TintwellViewModel::setAllowCartridgeRefillReset(bool allow) {
  ModelChangeHub::Batch batch(hub_);
  state_.allowCartridgeRefillReset.set(allow);
  ignoringStorageFailure([&] { settings_.saveAllowCartridgeRefillReset(allow); });
}

void TintwellViewModel::recordRefillReset(const std::string& tankKey, double startingMl,
                                          Instant at) {
  ModelChangeHub::Batch batch(hub_);
  store::CartridgeRefillResets resets = cartridgeRefillResets();
  // One reset per tank: the newest stands for the last refill.
  resets.insert_or_assign(tankKey, CartridgeRefillReset{tankKey, at, startingMl});
  state_.cartridgeRefillResets.set(std::move(resets));
  ignoringStorageFailure([&] { settings_.saveCartridgeRefillResets(cartridgeRefillResets()); });
}

void TintwellViewModel::resetInkRemaining(InkCostKey key, Instant at) {
  recordRefillReset(std::string(shortLabel(key)), fullCartridgeMl(key), at);
}

void TintwellViewModel::resetMoistRemaining(int index, std::optional<double> startingMl,
                                            Instant at) {
  // The printer's own figure for the tank's volume, when it gives a usable one.
  const double full =
      startingMl && std::isfinite(*startingMl) && *startingMl > 0 ? *startingMl : fullMoistTankMl;
  recordRefillReset("moist-" + std::to_string(index), full, at);
}

std::map<InkCostKey, TankRemainingEstimate> TintwellViewModel::remainingByKey() const {
  // Worked out again only when one of the inputs changed: not at every snapshot.
  PropertyMarks inputs(hub_,
                       {ModelProperty::completedJobs, ModelProperty::cartridgeChanges,
                        ModelProperty::initialSetupDate, ModelProperty::includeInkUsageEstimates,
                        ModelProperty::cartridgeRefillResets});
  if (!inkEstimates_ || !(inkEstimates_->inputs == inputs)) {
    inkEstimates_ = InkEstimates{
        std::move(inputs),
        cartridgeRemainingEstimates(completedJobs(), cartridgeChanges(), initialSetupDate(),
                                    includeInkUsageEstimates(), cartridgeRefillResets())};
  }
  return inkEstimates_->byKey;
}

std::map<int, TankRemainingEstimate> TintwellViewModel::moistRemainingByIndex() const {
  // Moisturizing fluid is never estimated per job, so the estimates switch has no say here.
  // Of the snapshot only its tanks count.
  PropertyMarks inputs(hub_,
                       {ModelProperty::completedJobs, ModelProperty::cartridgeChanges,
                        ModelProperty::initialSetupDate, ModelProperty::cartridgeRefillResets});
  const auto& tanks = snapshot().fluids;
  if (!fluidEstimates_ || !(fluidEstimates_->inputs == inputs) || fluidEstimates_->tanks != tanks) {
    fluidEstimates_ =
        FluidEstimates{std::move(inputs), tanks,
                       fluidTankRemainingEstimates(tanks, completedJobs(), cartridgeChanges(),
                                                   initialSetupDate(), cartridgeRefillResets())};
  }
  return fluidEstimates_->byIndex;
}

void TintwellViewModel::setTemperatureUnit(TemperatureUnit unit) {
  ModelChangeHub::Batch batch(hub_);
  state_.temperatureUnit.set(unit);
  ignoringStorageFailure([&] { settings_.saveTemperatureUnit(unit); });
}

void TintwellViewModel::setHideNozzleChecksInJobs(bool hide) {
  ModelChangeHub::Batch batch(hub_);
  state_.hideNozzleChecksInJobs.set(hide);
  ignoringStorageFailure([&] { settings_.saveHideNozzleChecksInJobs(hide); });
}

void TintwellViewModel::setInitialSetupDate(std::optional<Instant> date) {
  ModelChangeHub::Batch batch(hub_);
  std::optional<Instant> day;
  if (date) {
    // The day an instant falls on always has a first instant; the fallback only guards the
    // far ends of the range.
    day = startOfLocalDay(localDate(*date)).value_or(*date);
  }
  state_.initialSetupDate.set(day);
  ignoringStorageFailure([&] { settings_.saveInitialSetupDate(initialSetupDate()); });
}

void TintwellViewModel::setCartridgeCosts(InkPriceTable costs) {
  ModelChangeHub::Batch batch(hub_);
  state_.cartridgeCosts.set(std::move(costs));
  ignoringStorageFailure([&] { settings_.saveCartridgeCosts(cartridgeCosts()); });
}

void TintwellViewModel::setCartridgeGalleryExpanded(bool expanded) {
  ModelChangeHub::Batch batch(hub_);
  state_.cartridgeGalleryExpanded.set(expanded);
  ignoringStorageFailure([&] { settings_.saveCartridgeGalleryExpanded(expanded); });
}

void TintwellViewModel::resetDismissedInkSupplyAlerts() {
  ModelChangeHub::Batch batch(hub_);
  state_.dismissedInkSupplyAlerts.set({});
  ignoringStorageFailure([&] { settings_.saveDismissedInkSupplyAlerts({}); });
}

void TintwellViewModel::clearStudioSyncStatus() {
  ModelChangeHub::Batch batch(hub_);
  state_.studioSyncStatus.set(std::nullopt);
}

}  // namespace tintwell::model
