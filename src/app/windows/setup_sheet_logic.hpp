#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "base/instant.hpp"
#include "printer/printer_snapshot.hpp"
#include "views/kit/color_role.hpp"

namespace tintwell::app {

// The pairing countdown of the setup sheet. It starts when the sheet sees the link waiting for
// the printer's button (or opens while it waits), and ends when the link leaves that phase.
class PairingCountdown {
 public:
  static constexpr Microseconds window = std::chrono::seconds(60);

  // Starts a countdown on entering pairing unless one runs; any other phase clears it.
  void update(LinkPhase phase, Instant now);
  std::optional<Instant> deadline() const { return deadline_; }

  // From 0 at the start to 1 at the deadline, and 1 after it; 0 without a countdown.
  double progress(Instant now) const;
  QString text(Instant now) const;

 private:
  std::optional<Instant> deadline_;
};

// "Connect": a typed address, and the link not busy with one. While it connects, a typed
// address other than the current one may still be sent, to correct a wrong one at once.
bool connectEnabled(std::string_view typedAddress, std::string_view currentHost, LinkPhase phase);
// "Retry": the printer did not answer, or no address is stored yet but one is typed.
bool showsRetry(std::string_view typedAddress, LinkPhase phase);
// The field is locked while the printer waits for its button.
inline bool addressEditable(LinkPhase phase) {
  return phase != LinkPhase::pairing;
}

// The panel under the address block, for one link phase. `statusMessage` is the link's latest
// status line; each panel has its own text for an empty one.
struct SetupPanel {
  enum class Kind { hint, connecting, pairing, connected, notResponding };
  Kind kind = Kind::hint;
  // The main line and its symbol (empty: none) and colour.
  QString text;
  QString symbol;
  views::ColorRole color = views::ColorRole::secondaryText;
  // The second line: the pairing panel's status text, the not-responding help.
  QString detail;
  // The failure can only be mended in Settings (the printer's certificate changed): the
  // sheet offers a way there.
  bool offersSettings = false;
  bool operator==(const SetupPanel&) const = default;
};

SetupPanel setupPanelFor(LinkPhase phase, std::string_view statusMessage);

}  // namespace tintwell::app
