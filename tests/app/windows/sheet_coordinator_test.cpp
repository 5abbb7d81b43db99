/*
 * Drives the object that decides which single sheet the main window shows: setup, about, ink alert
 * or none. Each script sends events and model facts to a new coordinator, hands wanted() back
 * through presented() as a window would, then compares shown() and the running acknowledgement
 * count. State carries over between the steps of a script, so their order is part of what is
 * tested. Two plain tests cover the answers of appear() and alertSheetWanted() directly.
 */
#include "app/windows/sheet_coordinator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintwell::app {
namespace {

using Facts = SheetCoordinator::ModelFacts;

// One thing that happens to the main window, and what is on screen afterwards.
struct Step {
  enum class Event {
    appear,
    model,
    requestSetup,
    setupClosed,
    showAbout,
    aboutClosed,
    userDismissesAlert,
  };
  Event event;
  // Read only for appear and model; the other events take no facts, so their steps pass {}.
  Facts facts{};
  MainSheet expected = MainSheet::none;
  // How many acknowledgements the whole script has asked for so far.
  int acknowledgements = 0;
};

struct Script {
  // Becomes the suffix of the generated test's name, so it must be unique in the suite and made of
  // characters GoogleTest accepts there, which rules out spaces.
  std::string name;
  std::vector<Step> steps;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the script's name for the
// parameter instead of a dump of its bytes.
void PrintTo(const Script& script, std::ostream* out) {
  *out << script.name;
}

using E = Step::Event;
// The three flags say, in order, that setup is needed, that the printer is reachable and that
// alerts are waiting. With all three false, as in connecting, the facts neither open setup nor
// close it.
constexpr Facts noAddress{true, false, false};
constexpr Facts connecting{false, false, false};
constexpr Facts reachable{false, true, false};
constexpr Facts reachableWithAlerts{false, true, true};
constexpr Facts pairingWithAlerts{true, false, true};

class SheetCoordinatorScripts : public ::testing::TestWithParam<Script> {};

// Plays the script as the window would: after each event it shows what the coordinator
// wants, and acknowledges when a user's dismissal asks for it.
TEST_P(SheetCoordinatorScripts, ShowsTheExpectedSheetAfterEachStep) {
  SheetCoordinator sheets;
  int acknowledgements = 0;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.event) {
      case E::appear:
        sheets.appear(step.facts);
        break;
      case E::model:
        sheets.modelChanged(step.facts);
        break;
      case E::requestSetup:
        sheets.requestSetup();
        break;
      case E::setupClosed:
        sheets.setupClosed();
        break;
      case E::showAbout:
        sheets.showAbout();
        break;
      case E::aboutClosed:
        sheets.aboutClosed();
        break;
      case E::userDismissesAlert:
        // The coordinator only answers whether this dismissal needs acknowledging; the caller does
        // the acknowledging, which here is just a count. A second dismissal of the same alert
        // answers false.
        if (sheets.alertDismissedByUser()) ++acknowledgements;
        break;
    }
    // Reported after every event, so the next event meets a coordinator that knows which sheet is
    // up. Without this step shown() would have nothing new to report.
    sheets.presented(sheets.wanted());
    EXPECT_EQ(sheets.shown(), step.expected) << "after step " << index;
    // The expected count is a running total, so a stray acknowledgement fails at the step that
    // caused it and not only at the end of the script.
    EXPECT_EQ(acknowledgements, step.acknowledgements) << "after step " << index;
    ++index;
  }
}

// The scripts fix the precedence. Setup and about do not replace each other: the later request
// waits for the open sheet to close. The ink alert gives way to setup and returns afterwards.
// Setup opens on the change of its flag, not on its level: after the user closes it, noAddress
// again does nothing, connecting lowers the flag, and the next noAddress opens it.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, SheetCoordinatorScripts,
    ::testing::Values(
        Script{"NoAddressAtAppearOpensSetup",
               {{E::appear, noAddress, MainSheet::setup},
                // The user closes it; nothing reopens it until needsSetup rises again.
                {E::setupClosed, {}, MainSheet::none},
                {E::model, noAddress, MainSheet::none},
                {E::model, connecting, MainSheet::none},
                {E::model, noAddress, MainSheet::setup}}},
        Script{"AReachableAddressAtAppearOpensNothing",
               {{E::appear, reachable, MainSheet::none}, {E::model, reachable, MainSheet::none}}},
        Script{"ReachableClosesSetupButLeavesAboutAlone",
               {{E::appear, noAddress, MainSheet::setup},
                {E::showAbout, {}, MainSheet::setup},
                {E::model, reachable, MainSheet::about},
                {E::aboutClosed, {}, MainSheet::none}}},
        Script{"NeedsSetupTurningFalseDoesNotCloseSetup",
               {{E::appear, noAddress, MainSheet::setup},
                {E::model, connecting, MainSheet::setup},
                {E::model, connecting, MainSheet::setup}}},
        Script{"SetupWaitsWhileAboutIsShown",
               {{E::appear, reachable, MainSheet::none},
                {E::showAbout, {}, MainSheet::about},
                {E::model, noAddress, MainSheet::about},
                {E::requestSetup, {}, MainSheet::about},
                {E::aboutClosed, {}, MainSheet::setup}}},
        Script{"AlertsWhileAboutIsOpenWaitUntilItCloses",
               {{E::appear, reachable, MainSheet::none},
                {E::showAbout, {}, MainSheet::about},
                {E::model, reachableWithAlerts, MainSheet::about},
                {E::aboutClosed, {}, MainSheet::inkAlert}}},
        Script{"SetupRequestedOverTheAlertSheetHidesItWithoutAcknowledging",
               {{E::appear, reachableWithAlerts, MainSheet::inkAlert},
                {E::requestSetup, {}, MainSheet::setup, 0},
                {E::setupClosed, {}, MainSheet::inkAlert, 0},
                // needsSetup rising hides it the same way.
                {E::model, pairingWithAlerts, MainSheet::setup, 0},
                {E::model, reachableWithAlerts, MainSheet::inkAlert, 0}}},
        Script{"TheUserClosingTheAlertSheetAcknowledgesOnce",
               {{E::appear, reachableWithAlerts, MainSheet::inkAlert},
                {E::userDismissesAlert, {}, MainSheet::none, 1},
                // The model empties its list; a second report acknowledges nothing more.
                {E::model, reachable, MainSheet::none, 1},
                {E::userDismissesAlert, {}, MainSheet::none, 1}}},
        Script{"TheLastAlertSilencedClosesWithoutAcknowledging",
               {{E::appear, reachableWithAlerts, MainSheet::inkAlert},
                {E::model, reachableWithAlerts, MainSheet::inkAlert, 0},
                {E::model, reachable, MainSheet::none, 0}}},
        Script{"ModelChangesBeforeTheFirstAppearanceOpenNothing",
               {{E::model, noAddress, MainSheet::none},
                {E::model, reachable, MainSheet::none},
                {E::appear, noAddress, MainSheet::setup},
                // Appearing again (the window shown once more) changes nothing.
                {E::setupClosed, {}, MainSheet::none},
                {E::appear, noAddress, MainSheet::none}}}),
    [](const ::testing::TestParamInfo<Script>& info) { return info.param.name; });

TEST(SheetCoordinator, OnlyTheFirstAppearanceStartsMonitoring) {
  SheetCoordinator sheets;
  EXPECT_TRUE(sheets.appear(reachable));
  // The second call passes facts that would open setup on a first appearance, so the false from
  // showSetup() below proves they were ignored.
  EXPECT_FALSE(sheets.appear(noAddress));
  EXPECT_FALSE(sheets.showSetup());
}

TEST(SheetCoordinator, TheAlertSheetIsWantedOnlyWithBothFlagsDown) {
  // presented() is not called in this test, so the answers must follow from the requests
  // themselves and not from what is on screen. Closing about would bring the alert back, but the
  // setup request then holds it off.
  SheetCoordinator sheets;
  sheets.appear(reachableWithAlerts);
  EXPECT_TRUE(sheets.alertSheetWanted());
  sheets.showAbout();
  EXPECT_FALSE(sheets.alertSheetWanted());
  sheets.aboutClosed();
  sheets.requestSetup();
  EXPECT_FALSE(sheets.alertSheetWanted());
}

}  // namespace
}  // namespace tintwell::app
