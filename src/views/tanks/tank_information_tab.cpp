/*
 * Links the tank gallery to the model in both directions: rebuild() collects model values into a
 * new gallery description, and a reset chosen in the gallery comes back through reset() to one of
 * two actions. The first constructor uses actions that call the model, the second takes them from
 * the caller. An empty action also keeps the matching reset off the cards.
 */
#include "views/tanks/tank_information_tab.hpp"

namespace tintwell::views::tanks {

namespace {

// The actions keep a reference to the model, so it has to outlive them.
TankResetActions modelResets(model::TintwellViewModel& model) {
  return {[&model](InkCostKey key, Instant at) { model.resetInkRemaining(key, at); },
          [&model](int index, std::optional<double> startingMl, Instant at) {
            model.resetMoistRemaining(index, startingMl, at);
          }};
}

}  // namespace

TankInformationTab::TankInformationTab(model::TintwellViewModel& model, const model::Clock& clock,
                                       QWidget* parent, FirstBuild first)
    : TankInformationTab(model, clock, modelResets(model), parent, first) {}

TankInformationTab::TankInformationTab(model::TintwellViewModel& model, const model::Clock& clock,
                                       TankResetActions actions, QWidget* parent, FirstBuild first)
    : TankInformationPage(parent), model_(model), clock_(clock), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("tankInformationTab"));
  gallery().setResetAction([this](const tanks::ResetTarget& target) { reset(target); });
  // With any other value the gallery gets no description until rebuild() is called from elsewhere.
  if (first == FirstBuild::atOnce) rebuild();
}

model::ModelPropertySet TankInformationTab::dependencies() const {
  using model::ModelProperty;
  // The estimates are worked out from the jobs, the changes, the setup date, the estimate
  // setting and the refill resets.
  return {ModelProperty::snapshot,
          ModelProperty::cartridgeChanges,
          ModelProperty::initialSetupDate,
          ModelProperty::allowCartridgeRefillReset,
          ModelProperty::completedJobs,
          ModelProperty::includeInkUsageEstimates,
          ModelProperty::cartridgeRefillResets};
}

void TankInformationTab::rebuild() {
  // Kept in locals because the inputs hold references to both maps, which must stay alive until
  // the description is finished.
  const auto remaining = model_.remainingByKey();
  const auto moistRemaining = model_.moistRemainingByIndex();
  gallery().setDescription(tanks::describeTankGallery(
      {model_.snapshot(), model_.cartridgeChanges(), model_.initialSetupDate(), remaining,
       moistRemaining, model_.allowCartridgeRefillReset(), static_cast<bool>(actions_.resetInk),
       static_cast<bool>(actions_.resetMoist)}));
}

void TankInformationTab::reset(const tanks::ResetTarget& target) {
  const Instant now = clock_.now();
  // The ink key alone decides the kind. An ink target without an ink action does nothing and must
  // not reach the fluid branch, where its index of 0 would be taken for a tank.
  if (target.inkKey) {
    if (actions_.resetInk) actions_.resetInk(*target.inkKey, now);
  } else if (actions_.resetMoist) {
    actions_.resetMoist(target.fluidIndex, target.startingMl, now);
  }
}

}  // namespace tintwell::views::tanks
