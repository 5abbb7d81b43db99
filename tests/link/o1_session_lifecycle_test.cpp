// The session's lifecycle against the fake printer: restarts and their generations, forgetting
// the printer, a dropped link, an invalid address.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fake_printer/fake_o1_printer.hpp"
#include "fake_printer/fake_pushes.hpp"
#include "fake_printer/printer_paths.hpp"
#include "session_test_support.hpp"

namespace tintwell {
namespace {

using namespace session_testing;
namespace paths = fake::paths;

const std::string enterAddress = "Enter the printer address to set up Tintwell.";

EventTest fromGeneration(ConnectionGeneration generation, EventTest test) {
  return
      [generation, test](const SessionEvent& e) { return e.generation == generation && test(e); };
}

EventTest anyEvent() {
  return [](const SessionEvent&) { return true; };
}

std::size_t countOf(const std::vector<SessionEvent>& events, const EventTest& test) {
  return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), test));
}

// Two restarts given one right after the other from one thread. The link thread may take up
// the first and start its loop before the second is even given, so how far the first gets
// is the scheduler's business. What holds however they interleave: never two loops at once,
// the second restart's fresh state first among its events and nothing older after it, and in
// the end one loop, on the newest connection.
TEST(SessionLifecycle, TwoRestartsInQuickSuccessionStartOneLoop) {
  SessionHarness h;
  h.printer.acceptPairingToken("PT");
  h.startSession("PT");
  h.expectPolled();
  ASSERT_EQ(h.printer.connectionCount(), 1);

  auto first = h.session->reconnect(h.address());
  auto second = h.session->reconnect(" " + h.address() + " ");
  const ConnectionGeneration g1 = first.get();
  const ConnectionGeneration g2 = second.get();
  EXPECT_EQ(g1, 1u);
  EXPECT_EQ(g2, 2u);

  const auto fresh = h.expect(fromGeneration(g2, anyEvent()), "fresh");
  const std::size_t freshAt = h.seen.size() - 1;
  ASSERT_TRUE(fresh.snapshot());
  EXPECT_EQ(fresh.snapshot()->link, LinkPhase::connecting);
  EXPECT_EQ(fresh.snapshot()->statusMessage, connectingTo(h.address()));
  EXPECT_TRUE(fresh.snapshot()->cartridges.empty());  // a fresh state machine
  h.expect(fromGeneration(g2, polledSnapshot()), "polled again");
  // The link the second restart's loop logged in on: the last login.
  const auto requests = h.printer.requests();
  const auto login = std::find_if(requests.rbegin(), requests.rend(),
                                  [](const auto& r) { return r.url == paths::login; });
  ASSERT_NE(login, requests.rend());
  const int link = login->connection;
  ASSERT_TRUE(h.printer.waitUntil([&] {
    const auto now = h.printer.requests();
    return std::any_of(now.begin(), now.end(),
                       [&](const auto& r) { return r.connection == link && r.url == paths::ping; });
  })) << "no keep-alive on connection "
      << link;

  const auto state = h.session->inspect();
  EXPECT_EQ(state.runLoops, 1u);
  EXPECT_EQ(state.mostRunLoops, 1u);
  EXPECT_EQ(state.host, h.address());
  // Generations never go back, so nothing of the first restart or the old link follows the
  // second restart's first event.
  for (std::size_t i = 1; i < h.seen.size(); ++i) {
    EXPECT_LE(h.seen[i - 1].generation, h.seen[i].generation) << "event " << i;
  }
  EXPECT_EQ(h.find(fromGeneration(g2, anyEvent())), freshAt);
  // One connection more, or two when the first restart's loop got to start before the second
  // was given; every one but the live link is closed.
  const int connections = h.printer.connectionCount();
  EXPECT_EQ(link, connections);
  if (connections != 2) {
    EXPECT_EQ(connections, 3);
    EXPECT_GE(countOf(h.seen, fromGeneration(g1, anyEvent())), 2u)
        << "a third connection, but the first restart started no loop";
  }
  for (int n = 1; n <= connections; ++n) {
    if (n == link) continue;
    EXPECT_TRUE(h.printer.transport().waitForConnectionEnded(n)) << "connection " << n;
  }
}

// A restart given just as the previous one is about to start its loop (here: while its fresh
// snapshot goes out) takes over at once; the previous one starts nothing, so no connection is
// opened only to be cancelled.
TEST(SessionLifecycle, ARestartGivenBeforeTheLastOneStartsItsLoopTakesOver) {
  SessionHarness h;
  h.printer.acceptPairingToken("PT");
  h.startSession("PT");
  h.expectPolled();

  const std::string address = h.address();
  h.atLinkEvent([address](O1Session& s) { s.reconnect(address); }, fromGeneration(1, anyEvent()));
  EXPECT_EQ(h.session->reconnect(address).get(), 1u);
  h.expect(fromGeneration(2, polledSnapshot()), "polled on the second restart's link");

  // The first restart's fresh snapshot is all its generation said: no loop of its own.
  EXPECT_EQ(countOf(h.seen, fromGeneration(1, anyEvent())), 1u);
  EXPECT_EQ(h.printer.connectionCount(), 2);
  const auto state = h.session->inspect();
  EXPECT_EQ(state.connectionGeneration, 2u);
  EXPECT_EQ(state.runLoops, 1u);
  EXPECT_EQ(state.mostRunLoops, 1u);
}

// A restart that leaves its loop to a command given meanwhile, when that command turns out to
// change nothing (the same address again), still gets its loop.
TEST(SessionLifecycle, ALoopLeftToACommandThatChangesNothingStillStarts) {
  SessionHarness h;
  h.printer.acceptPairingToken("PT");
  h.startSession("PT");
  h.expectPolled();

  const std::string address = h.address();
  h.atLinkEvent([address](O1Session& s) { s.updateHost(address); }, fromGeneration(1, anyEvent()));
  EXPECT_EQ(h.session->reconnect(address).get(), 1u);
  h.expect(fromGeneration(1, polledSnapshot()), "polled on the restart's link");
  EXPECT_EQ(h.session->inspect().connectionGeneration, 1u);
  EXPECT_EQ(h.printer.connectionCount(), 2);
}

TEST(SessionLifecycle, UpdateHostWithTheSameAddressDoesNothing) {
  SessionHarness h;
  h.printer.acceptPairingToken("PT");
  h.startSession("PT");
  h.expectPolled();
  EXPECT_EQ(h.session->updateHost("  " + h.address() + "\n").get(), 0u);
  EXPECT_EQ(h.session->inspect().connectionGeneration, 0u);
  EXPECT_EQ(h.printer.connectionCount(), 1);
}

TEST(SessionLifecycle, RestartDuringPairingLeavesNoStaleEvent) {
  SessionHarness h;
  h.startSession();
  const auto pairing = h.expect(snapshotWith(LinkPhase::pairing), "pairing");
  ASSERT_TRUE(h.printer.waitForRequests(paths::authStatus, 1));

  const ConnectionGeneration g = h.session->reconnect(h.address()).get();
  const std::size_t restartAt = h.seen.size();
  const auto fresh = h.expect(snapshotWith(LinkPhase::connecting), "fresh snapshot");
  EXPECT_EQ(fresh.generation, g);
  EXPECT_EQ(fresh.snapshot()->statusMessage, connectingTo(h.address()));
  // Everything after the restart belongs to the new link, which starts pairing over.
  h.expect(snapshotWith(LinkPhase::pairing), "pairing again");
  for (std::size_t i = restartAt; i < h.seen.size(); ++i) {
    EXPECT_EQ(h.seen[i].generation, g) << "event " << i;
    EXPECT_NE(h.seen[i].kind(), SessionEvent::Kind::pairingToken);
  }
  EXPECT_EQ(h.seen[restartAt].snapshot()->link, LinkPhase::connecting);
  EXPECT_EQ(h.session->inspect().pairingToken, "");
  h.printer.pressButton();
  h.expectPolled();
}

TEST(SessionLifecycle, ForgetLeavesNoAddressTokensOrPin) {
  SessionHarness h;
  h.startSession();
  h.expect(snapshotWith(LinkPhase::pairing), "pairing");
  h.printer.pressButton();
  h.expectPolled();
  ASSERT_FALSE(h.session->inspect().pairingToken.empty());
  const int connections = h.printer.connectionCount();

  const ConnectionGeneration g = h.session->forget().get();
  const std::size_t at = h.seen.size();
  for (int i = 0; i < 4; ++i) {
    const auto e = h.expect(snapshotWith(LinkPhase::needsAddress), "needs address");
    EXPECT_EQ(e.generation, g);
    EXPECT_EQ(e.snapshot()->statusMessage, enterAddress);
    EXPECT_FALSE(e.snapshot()->reachable);
  }
  for (std::size_t i = at; i < h.seen.size(); ++i) {
    EXPECT_EQ(h.seen[i].snapshot()->link, LinkPhase::needsAddress) << "event " << i;
  }
  const auto state = h.session->inspect();
  EXPECT_EQ(state.host, "");
  EXPECT_EQ(state.pairingToken, "");
  EXPECT_EQ(state.sessionToken, "");
  EXPECT_EQ(state.certificatePin, "");
  EXPECT_TRUE(state.includeTokenField);
  EXPECT_EQ(h.printer.connectionCount(), connections);

  // A new address restarts the loop; pairing starts over since nothing is held.
  EXPECT_EQ(h.session->updateHost(h.address()).get(), g + 1);
  h.expect(snapshotWith(LinkPhase::pairing), "pairing again");
}

// "Disconnect printer" and at once a new address, both taken up before the forgetting restart
// has seen the old loop end, so the new address's restart overtakes it: the printer at the new
// address is reached with neither the old token nor the old pin, and pairs afresh.
TEST(SessionLifecycle, ANewAddressRightAfterForgettingCarriesNoOldCredentials) {
  struct Case {
    const char* name;
    std::function<void(O1Session&)> forget;
  };
  const std::vector<Case> cases = {
      {"forget", [](O1Session& s) { s.forget(); }},
      {"forgetting restart", [](O1Session& s) { s.restart("Printer removed.", true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeO1Printer other;  // another printer, with a key of its own
    other.transport().useAlternateCertificate(true);
    SessionHarness h;
    h.startSession();
    h.expect(snapshotWith(LinkPhase::pairing), "pairing");
    h.printer.pressButton();
    h.expectPolled();
    ASSERT_EQ(h.session->inspect().certificatePin, FakePrinter::primaryKeyHash());

    // Both commands from one turn of the link thread: both are queued before either runs.
    const std::string newAddress = other.address();
    h.atLinkEvent([forget = c.forget, newAddress](O1Session& s) {
      forget(s);
      s.updateHost(newAddress);
    });
    const auto reached = h.expect(
        [](const SessionEvent& e) {
          return e.snapshot() && (e.snapshot()->link == LinkPhase::pairing ||
                                  e.snapshot()->link == LinkPhase::notResponding);
        },
        "pairing or a failure at the new address");
    ASSERT_TRUE(reached.snapshot());
    EXPECT_EQ(reached.snapshot()->link, LinkPhase::pairing) << reached.snapshot()->statusMessage;
    EXPECT_EQ(reached.generation, 2u);

    const auto logins = other.requests();
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins[0].url, paths::login);
    EXPECT_EQ(logins[0].data.value("token", "?"), "");  // the field sent again, empty
    EXPECT_EQ(logins[0].sessionToken, std::nullopt);

    other.pressButton();
    const auto pin = h.expect(ofKind(SessionEvent::Kind::certificatePin), "the new printer's pin");
    EXPECT_EQ(*pin.certificatePin(), FakePrinter::alternateKeyHash());
    h.expect(polledSnapshot(), "polled at the new address");
    const auto state = h.session->inspect();
    EXPECT_EQ(state.host, newAddress);
    EXPECT_EQ(state.pairingToken, other.issuedPairingToken());
    EXPECT_EQ(state.certificatePin, FakePrinter::alternateKeyHash());
  }
}

// A login refused on a link that "Disconnect printer" has just left must not turn the token
// field off again: the refusal comes in one message behind a pushed report, whose snapshot
// gives the forget, so the forget is taken up after the refusal arrived and before the login
// sees it.
TEST(SessionLifecycle, ALoginRefusedAfterForgettingLeavesTheTokenFieldOn) {
  SessionHarness h;
  h.printer.setReply(
      std::string(paths::login),
      Reply::handledBy([](FakeO1Printer& p, const fake::LoggedRequest& r) {
        const nlohmann::json refusal = {{"type", "response"},
                                        {"transactionId", r.transactionId},
                                        {"code", 400},
                                        {"msg", "No token field, please"}};
        p.transport().sendBinary(fake::push::envelopes(
            {fake::push::report(fake::push::reports::frontDoor, {{"state", true}}), refusal}));
      }));
  h.makeSession(h.address());  // no token: a refusal would send the login again without it
  h.atLinkEvent([](O1Session& s) { s.forget(); },
                [](const SessionEvent& e) { return e.snapshot() && e.snapshot()->frontDoorOpen; });
  h.session->start();
  h.expect(fromGeneration(1, snapshotWith(LinkPhase::needsAddress, enterAddress)), "forgotten");
  const auto state = h.session->inspect();
  EXPECT_TRUE(state.includeTokenField);
  EXPECT_EQ(h.printer.urls(), std::vector<std::string>{std::string(paths::login)});
}

TEST(SessionLifecycle, ConfigureBringsTokenAndPin) {
  SessionHarness h;
  h.printer.acceptPairingToken("PT-restored");
  h.makeSession("");
  h.session->start();
  h.expect(snapshotWith(LinkPhase::needsAddress, enterAddress), "no address");
  const auto g =
      h.session->configure(h.address(), " PT-restored ", FakePrinter::primaryKeyHash()).get();
  h.expect(fromGeneration(g, polledSnapshot()), "polled");
  EXPECT_FALSE(h.find(ofKind(SessionEvent::Kind::certificatePin)));
  EXPECT_EQ(h.session->inspect().pairingToken, "PT-restored");
}

TEST(SessionLifecycle, DroppedLinkReconnects) {
  SessionHarness h;
  LogCapture log;
  h.printer.acceptPairingToken("PT");
  h.startSession("PT");
  h.expectPolled();
  h.printer.transport().dropConnection();
  const std::size_t at = h.seen.size();
  h.expect(snapshotWith(LinkPhase::connecting, reconnectingTo(h.address())), "reconnecting");
  h.expect(snapshotWith(LinkPhase::connecting, connectingTo(h.address())), "connecting");
  h.expect(polledSnapshot(), "polled again");
  EXPECT_EQ(h.printer.connectionCount(), 2);
  EXPECT_FALSE(h.find(snapshotWith(LinkPhase::notResponding), at));
  // A closed link is no failure worth a log line.
  for (const auto& line : log.lines()) EXPECT_NE(line.level, LogLevel::error) << line.text;
  // The same session id on every link of the session.
  const auto first = h.printer.transport().connection(1).upgradeRequest;
  const auto second = h.printer.transport().connection(2).upgradeRequest;
  EXPECT_EQ(first.substr(0, first.find('\r')), second.substr(0, second.find('\r')));
}

TEST(SessionLifecycle, PrinterClosingEveryLinkAlternatesTexts) {
  SessionHarness h;
  h.printer.setReply(std::string(paths::login),
                     Reply::handledBy([](FakeO1Printer& p, const fake::LoggedRequest&) {
                       p.transport().dropConnection();
                     }));
  h.startSession("PT");
  for (int round = 0; round < 2; ++round) {
    h.expect(snapshotWith(LinkPhase::connecting, connectingTo(h.address())), "connecting");
    h.expect(snapshotWith(LinkPhase::connecting, reconnectingTo(h.address())), "reconnecting");
  }
  EXPECT_FALSE(h.find(snapshotWith(LinkPhase::notResponding)));
}

TEST(SessionLifecycle, InvalidAddressIsShownLoggedAndRetried) {
  SessionHarness h;
  LogCapture log;
  h.makeSession("127.0.0.1:abc");
  h.session->start();
  for (int attempt = 0; attempt < 2; ++attempt) {
    h.expect(snapshotWith(LinkPhase::connecting, connectingTo("127.0.0.1:abc")), "connecting");
    h.expect(snapshotWith(LinkPhase::notResponding, "The printer address is not valid."),
             "invalid");
  }
  EXPECT_TRUE(
      log.contains(LogLevel::error, "O1 connection failed: The printer address is not valid."));
  EXPECT_EQ(h.printer.connectionCount(), 0);
}

TEST(SessionLifecycle, RefreshAskedBeforeALinkRunsAfterRoundZero) {
  SessionHarness h;
  h.printer.acceptPairingToken("PT");
  LinkTiming timing = testTiming();
  timing.pollStep = 100ms;
  h.makeSession(h.address(), "PT", {}, timing);
  h.session->pollNow();
  EXPECT_TRUE(h.session->inspect().pollImmediately);
  h.session->start();
  h.expectPolled();
  ASSERT_TRUE(h.printer.waitForRequests(paths::peripheralStatus, 3));
  std::vector<std::string> polls;
  for (const auto& url : h.printer.urls()) {
    if (url != paths::login && url != paths::ping) polls.push_back(url);
  }
  ASSERT_GE(polls.size(), 19u);
  const std::vector<std::string> nine(paths::polled.begin(), paths::polled.end());
  EXPECT_EQ(std::vector<std::string>(polls.begin(), polls.begin() + 9), nine);
  EXPECT_EQ(std::vector<std::string>(polls.begin() + 9, polls.begin() + 18), nine);
  EXPECT_EQ(polls[18], paths::peripheralStatus);
  EXPECT_FALSE(h.session->inspect().pollImmediately);
}

}  // namespace
}  // namespace tintwell
