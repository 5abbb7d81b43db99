// The printer commands: what each changes in the model and the store before it returns, and
// what reaches the session, in order.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model_harness.hpp"

namespace tintwell::model {
namespace {

using namespace std::chrono_literals;
using test_support::ChangeRecorder;
using test_support::ModelHarness;

// A model that has seen the printer: reachable, serials known, the waste tank seen full and
// then removed.
class Commands : public ::testing::Test {
 protected:
  // Host and token are stored before the model is made, so it starts on a known printer. The queue
  // is drained after each emit because the model handles session events there. The two closing
  // expectations prove that the baselines really are set; without them, the later checks that a
  // command clears them could pass on a model that never had any.
  TintwellViewModel& startedModel() {
    h.store->saveHost("10.0.0.2");
    h.store->savePairingToken("PT-1");
    auto& model = h.makeModel();
    model.start();
    h.queue.runUntilIdle();
    PrinterSnapshot s;
    s.link = LinkPhase::reachable;
    s.reachable = true;
    Cartridge c;
    c.road = 1;
    c.slot = 1;
    c.serial = "AAAAAAUC01";
    c.exists = true;
    s.cartridges = {c};
    s.alarms = {{"5027", "warn", "full"}};
    h.session().emit(s);
    h.queue.runUntilIdle();
    // The list is replaced, not extended: 5027 goes and 5028 comes. The swap state needs both
    // reports, so one snapshot would not be enough.
    s.alarms = {{"5028", "warn", "out"}};
    h.session().emit(s);
    h.queue.runUntilIdle();
    EXPECT_TRUE(model.state().wasteSwapSawRemoved.get());
    EXPECT_FALSE(h.store->loadKnownCartridgeSerials().empty());
    return model;
  }

  // Every baseline an address change clears.
  void expectBaselinesCleared(const TintwellViewModel& model) {
    // The serials are kept both in the model's state and in the store, so both places are checked.
    EXPECT_FALSE(model.state().sawReachableSnapshot.get());
    EXPECT_TRUE(model.state().knownCartridgeSerials.get().empty());
    EXPECT_FALSE(model.state().cartridgeSerialBaselineReady.get());
    EXPECT_TRUE(h.store->loadKnownCartridgeSerials().empty());
    EXPECT_FALSE(model.state().wasteSwapSawFull.get());
    EXPECT_FALSE(model.state().wasteSwapSawRemoved.get());
  }

  // Works on a copy, so the session's own log stays whole. Only a leading "start" is dropped,
  // which leaves the commands the test itself caused; an empty log comes back empty.
  std::vector<std::string> commandsAfterStart() {
    auto all = h.session().commands;
    if (!all.empty() && all.front() == "start") all.erase(all.begin());
    return all;
  }

  ModelHarness h;
};

// The recorder is made after start-up so that only the notices of connectTo are counted. Without
// its blanks the address equals the stored one, which shows that an unchanged address is not
// skipped.
TEST_F(Commands, ConnectShowsTheTrimmedAddressAtOnceAndReconnectsEvenToTheSameOne) {
  auto& model = startedModel();
  ChangeRecorder recorder(model.changes());
  model.connectTo(" 10.0.0.2 ");
  // Before anything ran on the main queue.
  EXPECT_EQ(model.host(), "10.0.0.2");
  EXPECT_EQ(h.store->loadHost(), "10.0.0.2");
  EXPECT_EQ(model.snapshot().link, LinkPhase::connecting);
  EXPECT_FALSE(model.snapshot().reachable);
  EXPECT_EQ(model.snapshot().statusMessage, "Connecting to 10.0.0.2\u2026");
  expectBaselinesCleared(model);
  EXPECT_EQ(commandsAfterStart(), std::vector<std::string>{"reconnect 10.0.0.2"});
  // Link, reachability and message all changed, yet the snapshot is told once.
  EXPECT_EQ(recorder.count(ModelProperty::snapshot), 1);
  EXPECT_EQ(h.store->loadPairingToken(), "PT-1");  // kept with its pin for the same printer
}

// Tab and newline are trimmed like spaces, so nothing is left and connectTo stops there. An empty
// address given to saveAddressAndConnect deletes the stored one instead.
TEST_F(Commands, ConnectWithBlanksOnlyChangesNothing) {
  auto& model = startedModel();
  ChangeRecorder recorder(model.changes());
  model.connectTo(" \t\n ");
  EXPECT_EQ(model.host(), "10.0.0.2");
  EXPECT_EQ(h.store->loadHost(), "10.0.0.2");
  EXPECT_TRUE(model.state().sawReachableSnapshot.get());
  EXPECT_TRUE(commandsAfterStart().empty());
  EXPECT_TRUE(recorder.notices.empty());
}

// There is no call to start() here: connectTo makes the session itself. As that session is created
// with the new address, it gets a "start" and no "reconnect", and no restart is left waiting for
// an answer.
TEST_F(Commands, ConnectBeforeStartStartsTheSessionOnTheNewAddress) {
  auto& model = h.makeModel();
  model.connectTo("10.0.0.7");
  ASSERT_EQ(h.sessions.made.size(), 1U);
  EXPECT_EQ(h.session().host, "10.0.0.7");
  h.queue.runUntilIdle();
  EXPECT_EQ(h.session().commands, std::vector<std::string>{"start"});
  EXPECT_TRUE(h.session().unanswered.empty());
}

// Unlike connectTo, this command does not put the snapshot into the connecting phase. The snapshot
// is copied first, so the comparison is with the values from before the call.
TEST_F(Commands, SavingTheSameAddressResetsTheBaselinesAndLeavesTheLinkToTheSession) {
  auto& model = startedModel();
  const PrinterSnapshot before = model.snapshot();
  model.saveAddressAndConnect("10.0.0.2 ");
  EXPECT_EQ(h.store->loadHost(), "10.0.0.2");
  expectBaselinesCleared(model);
  EXPECT_EQ(model.snapshot().link, before.link);
  EXPECT_EQ(model.snapshot().statusMessage, before.statusMessage);
  EXPECT_EQ(commandsAfterStart(), std::vector<std::string>{"updateHost 10.0.0.2"});
}

TEST_F(Commands, SavingAnEmptyAddressDeletesTheStoredOne) {
  auto& model = startedModel();
  model.saveAddressAndConnect("   ");
  EXPECT_EQ(model.host(), "");
  EXPECT_EQ(h.store->loadHost(), "");
  // The key itself must be gone; loadHost alone could not tell a removed entry from an empty one.
  EXPECT_FALSE(h.defaults.values.contains("printerHost"));
  EXPECT_TRUE(model.needsSetup());
  EXPECT_EQ(commandsAfterStart(), std::vector<std::string>{"updateHost "});
}

TEST_F(Commands, ForgettingDropsAddressTokenAndPinAndRestartsTheSession) {
  auto& model = startedModel();
  // startedModel stores only a token, so the pin is added here; comparing with default credentials
  // then covers both at once.
  h.store->saveCertificatePin("pin");
  model.forgetPrinter();
  EXPECT_EQ(model.host(), "");
  EXPECT_EQ(h.store->loadHost(), "");
  EXPECT_EQ(h.store->loadPairingCredentials(), store::PairingCredentials{});
  EXPECT_FALSE(model.hasPairingToken());
  EXPECT_TRUE(model.needsSetup());
  expectBaselinesCleared(model);
  EXPECT_EQ(commandsAfterStart(), std::vector<std::string>{"forget"});
}

// Neither forgetPrinter nor refresh makes a session before start, but the stored address and token
// are still deleted.
TEST_F(Commands, ForgettingBeforeStartMakesNoSession) {
  h.store->saveHost("10.0.0.2");
  h.store->savePairingToken("PT-1");
  auto& model = h.makeModel();
  model.forgetPrinter();
  model.refresh();
  h.queue.runUntilIdle();
  EXPECT_TRUE(h.sessions.made.empty());
  EXPECT_EQ(h.store->loadHost(), "");
  EXPECT_EQ(h.store->loadPairingToken(), "");
}

// The queue is not run between the calls or before the check, so each command must reach the
// session within its own call. The last address wins in the store, even after the forget before
// it.
TEST_F(Commands, ReachTheSessionInTheOrderGiven) {
  auto& model = startedModel();
  model.connectTo("a.local");
  model.refresh();
  model.saveAddressAndConnect("b.local");
  model.forgetPrinter();
  model.connectTo("c.local");
  EXPECT_EQ(commandsAfterStart(),
            (std::vector<std::string>{"reconnect a.local", "pollNow", "updateHost b.local",
                                      "forget", "reconnect c.local"}));
  EXPECT_EQ(h.store->loadHost(), "c.local");
}

struct PermissionCase {
  // Used as the last part of the test's name, so it must be unique and hold only letters and
  // digits.
  const char* name;
  bool grants;
};

class NotificationPermission : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(NotificationPermission, TheMirrorFollowsTheAnswer) {
  ModelHarness h;
  auto& model = h.makeModel();
  // The answer is set before the request, since both flags are read right after it without running
  // the queue.
  h.backend.grants = GetParam().grants;
  model.requestNotificationPermission();
  EXPECT_EQ(model.notificationsAllowed(), GetParam().grants);
  EXPECT_EQ(h.notifications.isAuthorized(), GetParam().grants);
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationPermission,
                         ::testing::Values(PermissionCase{"Granted", true},
                                           PermissionCase{"Refused", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tintwell::model
