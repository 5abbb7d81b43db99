#include "app/windows/sheet_coordinator.hpp"

namespace tintwell::app {

bool SheetCoordinator::appear(const ModelFacts& facts) {
  if (appeared_) return false;
  appeared_ = true;
  lastNeedsSetup_ = facts.needsSetup;
  lastReachable_ = facts.reachable;
  alertsPresented_ = facts.alertsPresented;
  if (facts.needsSetup) showSetup_ = true;
  return true;
}

void SheetCoordinator::modelChanged(const ModelFacts& facts) {
  alertsPresented_ = facts.alertsPresented;
  if (!appeared_) return;
  if (facts.needsSetup != lastNeedsSetup_) {
    lastNeedsSetup_ = facts.needsSetup;
    if (facts.needsSetup) showSetup_ = true;
  }
  if (facts.reachable != lastReachable_) {
    lastReachable_ = facts.reachable;
    if (facts.reachable) showSetup_ = false;
  }
}

bool SheetCoordinator::alertDismissedByUser() {
  const bool wasShown = shown_ == MainSheet::inkAlert;
  if (wasShown) {
    shown_ = MainSheet::none;
    // Acknowledging empties the model's list; until the model says so, nothing is presented.
    alertsPresented_ = false;
  }
  return wasShown;
}

MainSheet SheetCoordinator::wanted() const {
  // A sheet on screen stays while it is still wanted, so that a request for another one never
  // pulls it away from under the user.
  if (shown_ == MainSheet::setup && showSetup_) return MainSheet::setup;
  if (shown_ == MainSheet::about && showInfo_) return MainSheet::about;
  if (showInfo_) return MainSheet::about;
  if (showSetup_) return MainSheet::setup;
  if (alertSheetWanted()) return MainSheet::inkAlert;
  return MainSheet::none;
}

}  // namespace tintwell::app
