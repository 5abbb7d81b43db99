/*
 * Exercises the rules behind a printer setup sheet without building a window: the pairing
 * countdown, the state of the Connect and Retry controls, and the panel shown for a link phase.
 * The countdown is the one piece with state: update() sets or clears its deadline from the phase,
 * and text() and progress() are then computed for an instant the caller passes in. The controls
 * and panels come from plain functions of their arguments, so they are checked row by row from
 * tables.
 */
#include "app/windows/setup_sheet_logic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintwell::app {
namespace {

using namespace std::chrono_literals;

// A fixed instant that the countdown tests count from, so the results don't depend on the clock or
// on how fast the test runs.
const Instant start = instantFromUnixMicroseconds(1'780'000'000'000'000);

TEST(PairingCountdown, RunsSixtySecondsFromTheFirstPairingPhaseAndRoundsUp) {
  PairingCountdown countdown;
  // Before a pairing phase has been seen there is no deadline, so the text stays general and the
  // progress is zero.
  EXPECT_EQ(countdown.text(start), QStringLiteral("Waiting up to about a minute…"));
  EXPECT_EQ(countdown.progress(start), 0.0);

  countdown.update(LinkPhase::pairing, start);
  ASSERT_EQ(countdown.deadline(), start + 60s);
  // A later pairing phase keeps the running countdown.
  countdown.update(LinkPhase::pairing, start + 10s);
  EXPECT_EQ(countdown.deadline(), start + 60s);

  struct Row {
    Microseconds at;
    const char* text;
    double progress;
  };
  // The seconds left are rounded up: at 59.6s there are 0.4s left, shown as 1s, so "0s" does not
  // appear before the deadline. At exactly 60s the text changes to the time-up message, and past
  // it the progress stays at 1.0, as the 90s row shows.
  const Row rows[] = {
      {0s, "About 60s left to press the button.", 0.0},
      {1us, "About 60s left to press the button.", 1.0 / 60'000'000},
      {30s, "About 30s left to press the button.", 0.5},
      {59'600'000us, "About 1s left to press the button.", 59.6 / 60},
      {60s - 1us, "About 1s left to press the button.", 1.0 - 1.0 / 60'000'000},
      {60s, "Time is up — tap Retry after you press the printer button.", 1.0},
      {90s, "Time is up — tap Retry after you press the printer button.", 1.0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(countdown.text(start + row.at), QString::fromUtf8(row.text)) << row.at.count();
    // One microsecond moves the progress by about 1.7e-8, so a tolerance of 1e-12 still tells the
    // rows next to 0s and 60s from the ends themselves.
    EXPECT_NEAR(countdown.progress(start + row.at), row.progress, 1e-12) << row.at.count();
  }
}

TEST(PairingCountdown, LeavingPairingClearsItAndTheNextPairingStartsAfresh) {
  PairingCountdown countdown;
  countdown.update(LinkPhase::pairing, start);
  countdown.update(LinkPhase::notResponding, start + 20s);
  EXPECT_FALSE(countdown.deadline());
  EXPECT_EQ(countdown.text(start + 20s), QStringLiteral("Waiting up to about a minute…"));
  // The new deadline is 25s + 60s = 85s. A countdown that had kept its old deadline would answer
  // 60s here.
  countdown.update(LinkPhase::pairing, start + 25s);
  EXPECT_EQ(countdown.deadline(), start + 85s);
  // Each phase gets a new countdown, so a deadline set for one phase can't hide or cause a failure
  // in the next.
  for (const LinkPhase phase :
       {LinkPhase::needsAddress, LinkPhase::connecting, LinkPhase::reachable}) {
    PairingCountdown other;
    other.update(phase, start);
    EXPECT_FALSE(other.deadline()) << rawValue(phase);
  }
}

TEST(SetupControls, ConnectAndRetryFollowTheTypedAddressAndThePhase) {
  struct Row {
    const char* typed;
    const char* host;
    LinkPhase phase;
    bool connect;
    bool retry;
  };
  // The typed text counts without its surrounding white space: blanks alone act as empty, and a
  // padded copy of the current host is no correction while connecting. Retry shows in
  // notResponding even with nothing typed, but in needsAddress only once there is an address to
  // try.
  const Row rows[] = {
      {"", "", LinkPhase::needsAddress, false, false},
      {" \t\n", "", LinkPhase::needsAddress, false, false},
      {"192.168.1.20", "", LinkPhase::needsAddress, true, true},
      {"192.168.1.20", "192.168.1.20", LinkPhase::reachable, true, false},
      {"", "192.168.1.20", LinkPhase::notResponding, false, true},
      {"192.168.1.20", "192.168.1.20", LinkPhase::notResponding, true, true},
      // Pairing: never, whatever is typed.
      {"192.168.1.21", "192.168.1.20", LinkPhase::pairing, false, false},
      // Connecting: only to correct the address.
      {"192.168.1.20", "192.168.1.20", LinkPhase::connecting, false, false},
      {" 192.168.1.20 ", "192.168.1.20", LinkPhase::connecting, false, false},
      {"192.168.1.21", "192.168.1.20", LinkPhase::connecting, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.typed) + " / " + row.host + " / " +
                 std::string(rawValue(row.phase)));
    EXPECT_EQ(connectEnabled(row.typed, row.host, row.phase), row.connect);
    EXPECT_EQ(showsRetry(row.typed, row.phase), row.retry);
  }
  EXPECT_FALSE(addressEditable(LinkPhase::pairing));
  EXPECT_TRUE(addressEditable(LinkPhase::connecting));
}

TEST(SetupPanels, EachPhaseHasItsPanelAndAStatusLineReplacesItsDefaultText) {
  struct Row {
    LinkPhase phase;
    const char* status;
    SetupPanel::Kind kind;
    const char* text;
    const char* detail;
    views::ColorRole color;
  };
  const char* help =
      "Check that the printer is on and reachable on this network, then tap Retry. If pairing "
      "timed out, press the button on the printer first.";
  // Where the status goes depends on the phase. It replaces the main text while connecting or not
  // responding, but the detail while pairing, so the instruction to press the button stays
  // visible. In needsAddress and reachable it is dropped. The help text stays beside a custom
  // error.
  const Row rows[] = {
      {LinkPhase::needsAddress, "ignored", SetupPanel::Kind::hint,
       "Enter an address, then tap Connect.", "", views::ColorRole::secondaryText},
      {LinkPhase::connecting, "", SetupPanel::Kind::connecting, "Connecting…", "",
       views::ColorRole::primaryText},
      {LinkPhase::connecting, "Logging in…", SetupPanel::Kind::connecting, "Logging in…", "",
       views::ColorRole::primaryText},
      {LinkPhase::pairing, "", SetupPanel::Kind::pairing, "Press the button on the printer",
       "Tintwell is waiting for you to confirm pairing on the printer.", views::ColorRole::accent},
      {LinkPhase::pairing, "Press it now", SetupPanel::Kind::pairing,
       "Press the button on the printer", "Press it now", views::ColorRole::accent},
      {LinkPhase::reachable, "ignored", SetupPanel::Kind::connected, "Printer connected.", "",
       views::ColorRole::good},
      {LinkPhase::notResponding, "", SetupPanel::Kind::notResponding,
       "The printer is not responding.", help, views::ColorRole::warning},
      {LinkPhase::notResponding, "Invalid address", SetupPanel::Kind::notResponding,
       "Invalid address", help, views::ColorRole::warning},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(rawValue(row.phase)) + " / " + row.status);
    const SetupPanel panel = setupPanelFor(row.phase, row.status);
    EXPECT_EQ(panel.kind, row.kind);
    EXPECT_EQ(panel.text, QString::fromUtf8(row.text));
    EXPECT_EQ(panel.detail, QString::fromUtf8(row.detail));
    EXPECT_EQ(panel.color, row.color);
  }
}

}  // namespace
}  // namespace tintwell::app
