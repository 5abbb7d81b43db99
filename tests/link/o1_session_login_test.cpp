// Login and button pairing against the fake printer: the stored token, the first pairing with
// its token and pin, the refusals with their texts, and when the login is retried without
// its token field.

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_printer/fake_o1_printer.hpp"
#include "fake_printer/printer_paths.hpp"
#include "session_test_support.hpp"

namespace tintwell {
namespace {

using namespace session_testing;
namespace paths = fake::paths;

// Nothing follows a failure while a test looks at it.
LinkTiming slowRetry() {
  LinkTiming timing = testTiming();
  // Thirty seconds outlast the checks made after a failure, so login counts and request orders
  // taken then hold nothing from a following link.
  timing.reconnectPause = 30s;
  return timing;
}

// Keeps the order in which the printer logged the requests, so index 0 is the first login of the
// test, whichever connection it came in on.
std::vector<fake::LoggedRequest> loginsOf(const FakeO1Printer& printer) {
  std::vector<fake::LoggedRequest> logins;
  for (const auto& r : printer.requests()) {
    if (r.url == paths::login) logins.push_back(r);
  }
  return logins;
}

TEST(SessionLogin, StoredTokenReachesReachable) {
  SessionHarness h;
  h.printer.acceptPairingToken("PT-stored");
  h.startSession("PT-stored", FakePrinter::primaryKeyHash());

  const auto connecting = h.expect(snapshotWith(LinkPhase::connecting), "connecting");
  EXPECT_EQ(connecting.snapshot()->statusMessage, connectingTo(h.address()));
  EXPECT_FALSE(connecting.snapshot()->reachable);

  // Logged in, but nothing applied yet: the connecting text stays.
  const auto reachable = h.expect(snapshotWith(LinkPhase::reachable), "reachable");
  EXPECT_TRUE(reachable.snapshot()->reachable);
  EXPECT_EQ(reachable.snapshot()->statusMessage, connectingTo(h.address()));

  // Takes the next snapshot whatever its phase, so it is the first one after the reachable
  // snapshot. The text is cleared and the cartridges and device name are filled in by that same
  // snapshot, not by a later one.
  const auto round0 = h.expect(ofKind(SessionEvent::Kind::snapshot), "round 0");
  EXPECT_EQ(round0.snapshot()->statusMessage, "");
  EXPECT_FALSE(round0.snapshot()->cartridges.empty());
  EXPECT_EQ(round0.snapshot()->deviceName, "O1");
  EXPECT_EQ(h.printer.problems(), std::vector<std::string>{});

  // The pin was known, so none is adopted; the login carried the stored token.
  EXPECT_FALSE(h.find(ofKind(SessionEvent::Kind::certificatePin)));
  const auto logins = loginsOf(h.printer);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].transactionId, 1);
  // The timezone depends on the machine, so the expected object borrows it from the request itself
  // and the next check only asks that it is not empty. Comparing whole objects also fails on a
  // field too many.
  EXPECT_EQ(logins[0].data, (nlohmann::json{{"token", "PT-stored"},
                                            {"userID", "mk-guest"},
                                            {"userKey", "VGludGFMaW5rR3Vlc3Qx"},
                                            {"timezone", logins[0].data.value("timezone", "")}}));
  EXPECT_FALSE(logins[0].data.value("timezone", "").empty());
  // Generations count restarts, and this test gives none.
  for (const auto& e : h.seen) EXPECT_EQ(e.generation, 0u);
}

TEST(SessionLogin, FirstPairingThenRefusesAnotherCertificate) {
  SessionHarness h;
  h.startSession();

  const auto pairing = h.expect(snapshotWith(LinkPhase::pairing), "pairing");
  EXPECT_EQ(pairing.snapshot()->statusMessage, "Press the button on the printer to pair Tintwell.");
  // A second status request shows that the session asks again while the button is not pressed,
  // instead of giving up after one answer.
  ASSERT_TRUE(h.printer.waitForRequests(paths::authStatus, 2));
  h.printer.pressButton();

  // Each expect reads on from the event the last one matched, so these steps also fix the order:
  // the token, then the pin, then the reachable snapshot, which still shows the pairing text.
  const auto token = h.expect(ofKind(SessionEvent::Kind::pairingToken), "pairing token");
  EXPECT_EQ(*token.pairingToken(), h.printer.issuedPairingToken());
  const auto pin = h.expect(ofKind(SessionEvent::Kind::certificatePin), "pin");
  EXPECT_EQ(*pin.certificatePin(), FakePrinter::primaryKeyHash());
  const auto reachable = h.expect(snapshotWith(LinkPhase::reachable), "reachable");
  EXPECT_EQ(reachable.snapshot()->statusMessage,
            "Press the button on the printer to pair Tintwell.");
  h.expectPolled();

  // The first login sent an empty token field; the printer's 406 led to pairing, not a retry.
  const auto logins = loginsOf(h.printer);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].data.value("token", "?"), "");

  const auto state = h.session->inspect();
  EXPECT_EQ(state.pairingToken, h.printer.issuedPairingToken());
  EXPECT_EQ(state.certificatePin, FakePrinter::primaryKeyHash());

  // Another printer on the same address: refused before the upgrade, nothing sent.
  h.printer.transport().useAlternateCertificate(true);
  // Counted before the drop, because the session reconnects by itself. The certificate is switched
  // earlier still, so every link after the drop meets the other key.
  const int before = h.printer.connectionCount();
  h.printer.transport().dropConnection();
  const auto refused = h.expect(
      snapshotWith(LinkPhase::notResponding,
                   "The printer's certificate has changed. Disconnect the printer in Settings and "
                   "pair it again."),
      "certificate refused");
  EXPECT_FALSE(refused.snapshot()->reachable);
  ASSERT_GT(h.printer.connectionCount(), before);
  // Further attempts may already have followed the refused one, so all connections since the drop
  // are checked. Zero request bytes mean that neither the upgrade request nor the stored token
  // reached the other printer.
  for (int n = before + 1; n <= h.printer.connectionCount(); ++n) {
    EXPECT_EQ(h.printer.transport().connection(n).requestBytes, 0u) << "connection " << n;
  }
}

// Each case changes at most one reply and names the text that must be shown. Codes 409, 503 and
// 410 while pairing map to fixed texts, whereas 500 shows the printer's own message, as with
// "Internal trouble".
TEST(SessionLogin, RefusalsEndTheSessionWithTheirTexts) {
  struct Case {
    const char* name;
    std::function<void(FakeO1Printer&)> script;
    std::string text;
    // Cases that end by a reply keep the usual window; only the case where no refusal ever comes
    // shortens it, to 300 ms.
    LinkTiming::Duration pairingWindow = testTiming().pairingWindow;
  };
  const std::vector<Case> cases = {
      {"denied after waiting",
       [](FakeO1Printer& p) {
         p.setReply(std::string(paths::authStatus), Reply::withData({{"authState", "DENIED"}}));
       },
       "The printer denied pairing."},
      {"blocked 409",
       [](FakeO1Printer& p) {
         p.setReply(std::string(paths::authStatus), Reply::failure(409, "busy"));
       },
       "Pairing is blocked on the printer."},
      {"blocked 503",
       [](FakeO1Printer& p) {
         p.setReply(std::string(paths::authStatus), Reply::failure(503, "later"));
       },
       "Pairing is blocked on the printer."},
      {"timed out 410",
       [](FakeO1Printer& p) {
         p.setReply(std::string(paths::authStatus), Reply::failure(410, "gone"));
       },
       "Pairing timed out. Press the button on the printer, then tap Retry."},
      {"other pairing code",
       [](FakeO1Printer& p) {
         p.setReply(std::string(paths::authStatus), Reply::failure(500, "Internal trouble"));
       },
       "Internal trouble"},
      {"window ends",  // nobody presses the button
       [](FakeO1Printer&) {}, "Pairing timed out. Press the button on the printer, then tap Retry.",
       300ms},
      {"login rejected",
       [](FakeO1Printer& p) {
         p.setReply(std::string(paths::login), Reply::failure(500, "No logins today"));
       },
       "No logins today"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionHarness h;
    c.script(h.printer);
    // A stored token keeps the retry without the token field out of the way.
    LinkTiming timing = slowRetry();
    timing.pairingWindow = c.pairingWindow;
    h.startSession("PT-unknown", {}, timing);
    const auto failed = h.expect(snapshotWith(LinkPhase::notResponding), "failure");
    EXPECT_EQ(failed.snapshot()->statusMessage, c.text);
    // A single login shows that the refusal was final and no second attempt was made before the
    // failure was shown.
    EXPECT_EQ(loginsOf(h.printer).size(), 1u);
  }
}

TEST(SessionLogin, NoAnswerNamesThePortInUse) {
  SessionHarness h;
  h.printer.setReply(std::string(paths::login), Reply::silence());
  LinkTiming timing = testTiming();
  // The login gets no reply at all, so this limit is what brings about the failure.
  timing.requestTimeout = 300ms;
  h.startSession("PT-unknown", {}, timing);
  const auto failed = h.expect(snapshotWith(LinkPhase::notResponding), "time-out");
  EXPECT_EQ(failed.snapshot()->statusMessage,
            "The printer did not answer on port " + std::to_string(h.printer.port()) + ".");
}

// A denial in the login's own result only means that the session is not paired yet, so pairing
// starts. The same word in a later status answer ends the attempt, as the "denied after waiting"
// case shows.
TEST(SessionLogin, DeniedFirstResultStartsPairing) {
  SessionHarness h;
  h.printer.setUnpairedLogin(FakeO1Printer::UnpairedLogin::denied);
  h.startSession("PT-unknown");
  h.expect(snapshotWith(LinkPhase::pairing), "pairing");
  h.printer.pressButton();
  h.expect(ofKind(SessionEvent::Kind::pairingToken), "token");
  h.expectPolled();
}

TEST(SessionLogin, WaitingResultAndWaitingCode406KeepWaiting) {
  SessionHarness h;
  h.printer.setUnpairedLogin(FakeO1Printer::UnpairedLogin::waitingState);
  h.printer.setWaitingAsCode406(true);
  h.startSession();
  h.expect(snapshotWith(LinkPhase::pairing), "pairing");
  // A third status request means that the earlier waiting answers did not end the pairing.
  ASSERT_TRUE(h.printer.waitForRequests(paths::authStatus, 3));
  h.printer.pressButton();
  h.expect(ofKind(SessionEvent::Kind::pairingToken), "token");
  h.expectPolled();
  // The 406 answers during the wait must not send the session back to the login.
  EXPECT_EQ(loginsOf(h.printer).size(), 1u);
}

// The status answer is an empty object, with neither a state nor a token. The session goes on to
// reachable, and as no token was issued, it must not report one.
TEST(SessionLogin, EmptyPairingStateCountsAsConfirmed) {
  SessionHarness h;
  h.printer.setReply(std::string(paths::authStatus), Reply::withData(nlohmann::json::object()));
  h.startSession("PT-unknown");
  h.expect(snapshotWith(LinkPhase::pairing), "pairing");
  const auto reachable = h.expect(snapshotWith(LinkPhase::reachable), "reachable");
  EXPECT_EQ(reachable.snapshot()->statusMessage,
            "Press the button on the printer to pair Tintwell.");
  EXPECT_FALSE(h.find(ofKind(SessionEvent::Kind::pairingToken)));
}

TEST(SessionLogin, RetriesWithoutTokenFieldOnlyWithoutStoredToken) {
  // No token stored and a refusal other than 406: one more login at once, without the field,
  // and the field stays off on later links too, so the next link pairs again.
  SessionHarness h;
  h.printer.rejectEmptyTokenField(400);
  h.startSession();
  h.expect(snapshotWith(LinkPhase::pairing), "pairing");
  h.printer.pressButton();
  h.expectPolled();
  h.printer.transport().dropConnection();
  h.expect(snapshotWith(LinkPhase::connecting, reconnectingTo(h.address())), "reconnecting");
  h.expect(snapshotWith(LinkPhase::pairing), "pairing again");
  h.printer.pressButton();
  h.expectPolled();

  const auto logins = loginsOf(h.printer);
  // The first link accounts for two logins, the refused one and its retry; the third belongs to
  // the link opened after the drop.
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_EQ(logins[0].data.value("token", "?"), "");
  EXPECT_FALSE(logins[1].data.contains("token"));
  EXPECT_FALSE(logins[2].data.contains("token"));
  // Consecutive ids show that the retry follows the refusal directly, with no other request in
  // between.
  EXPECT_EQ(logins[1].transactionId, logins[0].transactionId + 1);
  // Only a restart empties the session token: the login of the next link still carries it.
  EXPECT_EQ(logins[0].sessionToken, std::nullopt);
  EXPECT_EQ(logins[2].sessionToken, std::optional<std::string>("S1"));
}

// With no token stored, a block during pairing is not final at first: the session logs in again
// without the token field and asks for the status once more. Only the second 409 is shown as a
// failure.
TEST(SessionLogin, BlockedPairingWithoutStoredTokenGetsASecondWindow) {
  SessionHarness h;
  h.printer.setReply(std::string(paths::authStatus), Reply::failure(409, "busy"));
  h.startSession({}, {}, slowRetry());
  const auto failed = h.expect(snapshotWith(LinkPhase::notResponding), "failure");
  EXPECT_EQ(failed.snapshot()->statusMessage, "Pairing is blocked on the printer.");
  std::vector<std::string> order;
  for (const auto& r : h.printer.requests()) order.push_back(r.url);
  // Comparing the full list of requests also proves that there is no third round; the long
  // reconnect pause keeps the next link's login out of it.
  EXPECT_EQ(order,
            (std::vector<std::string>{std::string(paths::login), std::string(paths::authStatus),
                                      std::string(paths::login), std::string(paths::authStatus)}));
  const auto logins = loginsOf(h.printer);
  EXPECT_TRUE(logins[0].data.contains("token"));
  EXPECT_FALSE(logins[1].data.contains("token"));
}

// The same code 400 that leads to a retry without a stored token is final here: one login, and the
// printer's message becomes the text.
TEST(SessionLogin, StoredTokenMeansNoRetry) {
  SessionHarness h;
  h.printer.setReply(std::string(paths::login), Reply::failure(400, "Bad token"));
  h.startSession("PT-old", {}, slowRetry());
  EXPECT_EQ(h.expect(snapshotWith(LinkPhase::notResponding), "failure").snapshot()->statusMessage,
            "Bad token");
  EXPECT_EQ(loginsOf(h.printer).size(), 1u);
}

}  // namespace
}  // namespace tintwell
