// Requests and responses on a live link to the fake printer: the bytes and ids of every
// request, the forms a response may take, late and duplicate responses, and the waiting
// requests at a link end.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>

#include "fake_printer/fake_envelope.hpp"
#include "fake_printer/fake_o1_printer.hpp"
#include "fake_printer/printer_paths.hpp"
#include "link/o1_request_error.hpp"
#include "link/o1_socket_error.hpp"
#include "session_test_support.hpp"

namespace tintwell {
namespace {

using namespace session_testing;
namespace paths = fake::paths;

// The tests' own requests go to this url, so the replies set for it and the counts taken of it
// leave the session's own requests alone.
const std::string testURL = "/v1/test/echo";

std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A session past round 0.
void startPolled(SessionHarness& h, LinkTiming timing = testTiming()) {
  // The fake must accept the token before the session starts, because the session logs in with it
  // at once.
  h.printer.acceptPairingToken("PT");
  h.startSession("PT", {}, timing);
  h.expectPolled();
}

// After round 0 nothing is polled or pinged for a minute, and a link that ends stays down as
// long, so the only requests that wait are a test's own.
LinkTiming quietTiming() {
  LinkTiming t = testTiming();
  t.pollStep = 60s;
  t.keepAliveInterval = 60s;
  t.reconnectPause = 60s;
  return t;
}

// Checks the whole request log of a running session, not single requests, so that login, polling
// and pings must share one run of ids.
TEST(SessionRequests, BytesAndIdsOfEveryRequest) {
  SessionHarness h;
  startPolled(h);
  // Waiting for a second ping lets the log grow well past the start; the size check below then
  // keeps the loop from passing on a short log.
  ASSERT_TRUE(h.printer.waitForRequests(paths::ping, 2));
  const auto requests = h.printer.requests();
  ASSERT_GE(requests.size(), 12u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto& r = requests[i];
    SCOPED_TRACE(r.text);
    // The place in the log gives the id: entry 0 must carry 1 and entry 11 must carry 12, so a
    // skipped, repeated or reordered id fails here.
    EXPECT_EQ(r.transactionId, static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    // Byte for byte what the writer makes of the same parts.
    const auto stamp = nlohmann::json::parse(r.text)["timestamp"].get<std::int64_t>();
    // The time stamp is read back from the request since the test cannot know it beforehand. It
    // counts milliseconds and the instant is built from microseconds, so 1700000000000 is passed
    // as 1700000000000000. A missing token is passed as an empty string.
    EXPECT_EQ(r.text, O1Session::makeRequest(
                          r.transactionId, r.url, JSONValue::parse(r.data.dump()),
                          r.sessionToken.value_or(""), instantFromUnixMicroseconds(stamp * 1000)));
    // Only the very first login goes without a session token.
    EXPECT_EQ(r.sessionToken.has_value(), i > 0);
  }
}

// Starting at 65498, the ids run 65498, 65499, 1, 2: the wrap goes to 1, and 0 is not used.
TEST(SessionRequests, IdsWrapAfter65499) {
  SessionHarness h;
  h.printer.acceptPairingToken("PT");
  h.makeSession(h.address(), "PT");
  // This has to come before start(), as the first login already takes an id.
  h.session->setNextTransactionForTesting(65498);
  h.session->start();
  h.expectPolled();
  const auto requests = h.printer.requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0].transactionId, 65498);
  EXPECT_EQ(requests[1].transactionId, 65499);
  EXPECT_EQ(requests[2].transactionId, 1);
  EXPECT_EQ(requests[3].transactionId, 2);
}

// Sends one request per case over the same session and compares its result or its failure. A case
// that upset the link would therefore also break the cases after it.
TEST(SessionRequests, FormsOfAResponse) {
  SessionHarness h;
  startPolled(h, quietTiming());
  // A case sets either data or error. When data is empty, error must be set, because the loop
  // reads it without a check.
  struct Case {
    const char* name;
    Reply reply;
    std::optional<std::string> data;                                 // the result's JSON
    std::optional<std::pair<std::int64_t, std::string>> error = {};  // else this failure
  };
  Reply dataNull = Reply::withData(nullptr);
  Reply noData = Reply::withData({{"x", 1}});
  // Leaving data out is not the same as sending null: the first must give an empty object, the
  // second null.
  noData.omitData = true;
  Reply inside = Reply::withData({{"v", 2}});
  inside.idInsideData = true;
  // A code sent as text does not count as a failure, even with the value 401; the request must end
  // with an empty object.
  Reply codeText = Reply::failure(401, "");
  codeText.codeAsString = true;
  const std::vector<Case> cases = {
      {"data", Reply::withData({{"a", {1, 2}}}), R"({"a":[1,2]})"},
      {"null data", dataNull, "null"},
      {"no data", noData, "{}"},
      {"id inside data", inside, R"({"transactionId":ID,"v":2})"},
      {"code as text", codeText, "{}"},
      {"failure without text", Reply::failure(401, "", Reply::TextKey::none), std::nullopt,
       std::pair<std::int64_t, std::string>{401, "Request failed"}},
      {"failure in message", Reply::failure(500, "In message", Reply::TextKey::message),
       std::nullopt, std::pair<std::int64_t, std::string>{500, "In message"}},
      {"bare JSON in two parts",
       Reply::handledBy([](FakeO1Printer& p, const fake::LoggedRequest& r) {
         // Built inside the handler because the id is known only once the request has arrived.
         const std::string text = R"({"type":"response","transactionId":)" +
                                  std::to_string(r.transactionId) + R"(,"data":{"bare":true}})";
         // The cut after ten characters leaves {"type":"r in the first part, so neither part is
         // JSON by itself and the session has to join them.
         p.transport().sendText(text.substr(0, 10));
         p.transport().sendText(text.substr(10));
       }),
       R"({"bare":true})"},
      {"bad envelope before a good one",
       Reply::handledBy([](FakeO1Printer& p, const fake::LoggedRequest& r) {
         // Both envelopes travel in one binary message. The unreadable one must be skipped without
         // losing the good one behind it.
         auto both = fake::fakeEncodeEnvelope(bytesOf("{not json"));
         const auto good = fake::fakeEncodeEnvelope(
             bytesOf(R"({"type":"response","transactionId":)" + std::to_string(r.transactionId) +
                     R"(,"data":{"good":1}})"));
         both.insert(both.end(), good.begin(), good.end());
         p.transport().sendBinary(both);
       }),
       R"({"good":1})"},
      {"twice, and one nobody asked for",
       Reply::handledBy([](FakeO1Printer& p, const fake::LoggedRequest& r) {
         // No request of this test gets as far as id 60000, so this response must be ignored.
         p.send({{"type", "response"}, {"transactionId", 60000}, {"data", {{"stray", 1}}}});
         // The two answers carry n = 0 and n = 1; the first settles the request, and the second
         // finds nothing waiting.
         for (int i = 0; i < 2; ++i) {
           p.send({{"type", "response"}, {"transactionId", r.transactionId}, {"data", {{"n", i}}}});
         }
       }),
       R"({"n":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the request goes out, or the fake would answer it without this reply.
    h.printer.setNextReply(testURL, c.reply);
    // The request's own limit of 5 s is shorter than the 10 s wait below, so a lost response shows
    // up as a time-out error and not as a hang.
    auto outcome = h.session->requestForTesting(testURL, JSONValue::object(), 5s);
    ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
    if (c.data) {
      std::string expected = *c.data;
      // ID stands for the transaction id, which is known only after sending. With id 15 the
      // expected text becomes {"transactionId":15,"v":2}.
      if (const auto at = expected.find("ID"); at != std::string::npos) {
        const auto requests = h.printer.requests();
        // Searched from the end, since the earlier cases used the same url.
        const auto last = std::find_if(requests.rbegin(), requests.rend(),
                                       [](const auto& r) { return r.url == testURL; });
        expected.replace(at, 2, std::to_string(last->transactionId));
      }
      EXPECT_EQ(outcome.get(), JSONValue::parse(expected));
    } else {
      try {
        outcome.get();
        ADD_FAILURE() << "no error";
      } catch (const O1RequestError& e) {
        EXPECT_EQ(e.code(), c.error->first);
        EXPECT_EQ(e.message(), c.error->second);
      }
    }
  }
  // Quiet timing keeps the session's own requests out of this count, so anything above zero would
  // be left over from a case.
  EXPECT_EQ(h.session->inspect().waitingRequests, 0u);
  EXPECT_EQ(h.printer.problems(), std::vector<std::string>{});
}

TEST(SessionRequests, LateResponseIsDropped) {
  SessionHarness h;
  startPolled(h, quietTiming());
  // The first request is answered only once the second one waits.
  auto held = std::make_shared<std::promise<fake::LoggedRequest>>();
  auto first = held->get_future();
  // The handler sends nothing, so only the 200 ms limit can end the request. It hands over the
  // logged request, whose id the late answer needs.
  h.printer.setNextReply(
      testURL, Reply::handledBy(
                   [held](FakeO1Printer&, const fake::LoggedRequest& r) { held->set_value(r); }));
  auto timedOut = h.session->requestForTesting(testURL, JSONValue::object(), 200ms);
  try {
    timedOut.get();
    ADD_FAILURE() << "no time-out";
  } catch (const O1SocketError& e) {
    EXPECT_EQ(e.kind(), O1SocketError::Kind::timeout);
    EXPECT_EQ(std::string(e.what()),
              "The printer did not answer on port " + std::to_string(h.printer.port()) + ".");
  }
  // The late answer arrives while the next request waits, and must not be taken for it.
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  h.printer.setNextReply(
      testURL,
      Reply::handledBy([late = first.get()](FakeO1Printer& p, const fake::LoggedRequest& r) {
        // The late answer goes first on purpose: matching by arrival and not by id would give the
        // second request {"late":true}.
        p.sendReply(late, Reply::withData({{"late", true}}));
        p.sendReply(r, Reply::withData({{"own", true}}));
      }));
  auto next = h.session->requestForTesting(testURL, JSONValue::object(), 5s);
  EXPECT_EQ(next.get(), JSONValue::parse(R"({"own":true})"));
  EXPECT_EQ(h.session->inspect().waitingRequests, 0u);
}

TEST(SessionRequests, WaitingRequestsFailClosedAtALinkEnd) {
  SessionHarness h;
  startPolled(h, quietTiming());
  // setReply and not setNextReply, because all three requests must stay unanswered.
  h.printer.setReply(testURL, Reply::silence());
  std::vector<std::future<JSONValue>> waiting;
  for (int i = 0; i < 3; ++i) {
    // The limit of 30 s lies far beyond the 10 s wait below, so a time-out cannot be what ends
    // these requests.
    waiting.push_back(h.session->requestForTesting(testURL, JSONValue::object(), 30s));
  }
  // The link may drop only after all three have arrived, otherwise some would not yet be waiting
  // for a response.
  ASSERT_TRUE(h.printer.waitForRequests(testURL, 3));
  h.printer.transport().dropConnection();
  for (auto& outcome : waiting) {
    ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
    try {
      outcome.get();
      ADD_FAILURE() << "no error";
    } catch (const O1SocketError& e) {
      EXPECT_EQ(e.kind(), O1SocketError::Kind::closed);
    }
  }
  EXPECT_EQ(h.session->inspect().waitingRequests, 0u);
  // The reconnect pause of 60 s holds the session in this state long enough to be seen.
  h.expect(snapshotWith(LinkPhase::connecting, reconnectingTo(h.address())), "reconnecting");
}

TEST(SessionRequests, RestartFailsWaitingRequests) {
  SessionHarness h;
  startPolled(h);
  h.printer.setReply(testURL, Reply::silence());
  auto waiting = h.session->requestForTesting(testURL, JSONValue::object(), 30s);
  ASSERT_TRUE(h.printer.waitForRequests(testURL, 1));
  // Once the restart has finished, the old request must end with an error, for its answer could
  // only have come over the former link.
  h.session->reconnect(h.address()).get();
  EXPECT_THROW(waiting.get(), O1SocketError);
}

}  // namespace
}  // namespace tintwell
