/*
 * Turns the link phase, the typed address and a given time into what the setup sheet shows. The
 * countdown keeps nothing but a deadline, so update must see each phase change before progress and
 * text can reflect it. The other functions keep no state and answer from their arguments alone.
 */
#include "app/windows/setup_sheet_logic.hpp"

#include <algorithm>

#include "base/unicode_text.hpp"
#include "link/o1_socket_error.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::app {

void PairingCountdown::update(LinkPhase phase, Instant now) {
  if (phase != LinkPhase::pairing) {
    deadline_.reset();
    return;
  }
  // Repeated calls during pairing keep the first deadline, even once it has passed, so redrawing
  // never extends the wait. Only leaving the phase and entering it again starts a new window.
  if (!deadline_) deadline_ = now + window;
}

double PairingCountdown::progress(Instant now) const {
  if (!deadline_) return 0.0;
  // Clamping at zero keeps the result from passing 1 after the deadline. With 15 of the 60 seconds
  // left it is 1 - 15/60 = 0.75.
  const auto left = std::max(*deadline_ - now, Microseconds(0));
  return 1.0 - static_cast<double>(left.count()) / static_cast<double>(window.count());
}

QString PairingCountdown::text(Instant now) const {
  if (!deadline_) return QStringLiteral("Waiting up to about a minute…");
  const auto left = (*deadline_ - now).count();
  if (left <= 0)
    return QStringLiteral("Time is up — tap Retry after you press the printer button.");
  // Whole seconds, rounded up: 0.4 s left still reads 1.
  constexpr std::int64_t second = 1'000'000;
  // Here `left` is positive, so the result is at least 1: 59,200,000 gives 59 + 1 = 60, and
  // exactly 59,000,000 gives 59.
  const std::int64_t seconds = left / second + (left % second != 0 ? 1 : 0);
  return QStringLiteral("About %1s left to press the button.").arg(seconds);
}

bool connectEnabled(std::string_view typedAddress, std::string_view currentHost, LinkPhase phase) {
  const std::string_view typed = trimmedView(typedAddress);
  if (typed.empty()) return false;
  switch (phase) {
    case LinkPhase::pairing:
      return false;
    case LinkPhase::connecting:
      // Both sides are trimmed, so spaces around the current address do not make it count as a
      // different one.
      return typed != trimmedView(currentHost);
    default:
      return true;
  }
}

bool showsRetry(std::string_view typedAddress, LinkPhase phase) {
  switch (phase) {
    case LinkPhase::notResponding:
      return true;
    case LinkPhase::needsAddress:
      return !trimmedView(typedAddress).empty();
    default:
      return false;
  }
}

SetupPanel setupPanelFor(LinkPhase phase, std::string_view statusMessage) {
  const QString status = views::fromUtf8(statusMessage);
  // The hint and connected panels ignore the status and keep fixed text. Pairing puts it in the
  // detail line, the other two in the main line.
  auto orDefault = [&](const QString& fallback) { return status.isEmpty() ? fallback : status; };
  switch (phase) {
    case LinkPhase::needsAddress:
      return {SetupPanel::Kind::hint,
              QStringLiteral("Enter an address, then tap Connect."),
              QStringLiteral("network"),
              views::ColorRole::secondaryText,
              {}};
    case LinkPhase::connecting:
      return {SetupPanel::Kind::connecting,
              orDefault(QStringLiteral("Connecting…")),
              {},
              views::ColorRole::primaryText,
              {}};
    case LinkPhase::pairing:
      return {SetupPanel::Kind::pairing, QStringLiteral("Press the button on the printer"),
              QStringLiteral("button.programmable"), views::ColorRole::accent,
              orDefault(QStringLiteral(
                  "Tintwell is waiting for you to confirm pairing on the printer."))};
    case LinkPhase::reachable:
      return {SetupPanel::Kind::connected,
              QStringLiteral("Printer connected."),
              QStringLiteral("checkmark.circle.fill"),
              views::ColorRole::good,
              {}};
    case LinkPhase::notResponding:
      // Settings is offered only when the status equals the certificate error's description
      // exactly, so adding words to that message on its way here would hide the offer.
      return {SetupPanel::Kind::notResponding,
              orDefault(QStringLiteral("The printer is not responding.")),
              QStringLiteral("exclamationmark.triangle.fill"),
              views::ColorRole::warning,
              QStringLiteral("Check that the printer is on and reachable on this network, then "
                             "tap Retry. If pairing timed out, press the button on the printer "
                             "first."),
              statusMessage == O1SocketError::certificateChanged().description()};
  }
  // Reached only for a phase value outside the cases above; it gives a hint panel without text.
  return {};
}

}  // namespace tintwell::app
