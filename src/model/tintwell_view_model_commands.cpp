// The user's commands to the link: connect, save an address, forget the printer, refresh.

#include <string>
#include <utility>

#include "base/unicode_text.hpp"
#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

// Every command changes the model before it returns and then hands the printer's part to the
// session, which takes commands in the order given and never makes the caller wait.

void TintwellViewModel::connectTo(std::string_view address) {
  std::string trimmedAddress = trimmed(address);
  if (trimmedAddress.empty()) return;
  ModelChangeHub::Batch batch(hub_);
  state_.host.set(trimmedAddress);
  ignoringStorageFailure([&] { settings_.saveHost(host()); });
  resetLinkBaselines();
  setLinkInPlace(LinkPhase::connecting, "Connecting to " + trimmedAddress + "\u2026");
  if (!state_.started.get()) {
    start();
    return;
  }
  // Restarts the link even for the address it has.
  if (const auto& session = state_.session.get()) {
    session->reconnect(std::move(trimmedAddress), beginRestart(false));
  }
}

void TintwellViewModel::saveAddressAndConnect(std::string_view address) {
  std::string trimmedAddress = trimmed(address);
  ModelChangeHub::Batch batch(hub_);
  state_.host.set(trimmedAddress);
  // An empty address removes the stored one.
  ignoringStorageFailure([&] { settings_.saveHost(host()); });
  resetLinkBaselines();
  if (!state_.started.get()) {
    start();
    return;
  }
  // The session restarts only for an address other than its own, and reports the phase.
  if (const auto& session = state_.session.get()) {
    session->updateHost(std::move(trimmedAddress), beginRestart(false));
  }
}

void TintwellViewModel::forgetPrinter() {
  ModelChangeHub::Batch batch(hub_);
  state_.host.set(std::string());
  ignoringStorageFailure([&] { settings_.saveHost(std::string()); });
  ignoringStorageFailure([&] { savePairingToken(std::string()); });
  resetLinkBaselines();
  // Never starts a session; one that runs drops its address, tokens and pin, and reports
  // that it needs an address.
  if (const auto& session = state_.session.get()) session->forget(beginRestart(true));
}

void TintwellViewModel::refresh() {
  if (const auto& session = state_.session.get()) session->pollNow();
}

void TintwellViewModel::requestNotificationPermission() {
  std::weak_ptr<TintwellViewModel*> weak = self_;
  notifications_.requestAuthorization([weak](bool) {
    auto self = weak.lock();
    if (!self) return;
    TintwellViewModel& model = **self;
    ModelChangeHub::Batch batch(model.hub_);
    model.state_.notificationsAllowed.set(model.notifications_.isAuthorized());
  });
}

void TintwellViewModel::resetLinkBaselines() {
  ModelChangeHub::Batch batch(hub_);
  state_.sawReachableSnapshot.set(false);
  resetCartridgeSerialBaseline();
  // A waste tank seen full on one printer says nothing about the next one's.
  state_.wasteSwapSawFull.set(false);
  state_.wasteSwapSawRemoved.set(false);
}

void TintwellViewModel::setLinkInPlace(LinkPhase phase, std::string message) {
  state_.snapshot.edit([&](PrinterSnapshot& s) {
    s.link = phase;
    s.reachable = phase == LinkPhase::reachable;
    s.statusMessage = std::move(message);
  });
}

}  // namespace tintwell::model
