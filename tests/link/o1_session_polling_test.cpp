// Keep-alive and polling against the fake printer: the tiered schedule, the full refresh, the
// error policy of polls and pings, and the order of a round's events.

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_printer/fake_o1_printer.hpp"
#include "fake_printer/fake_pushes.hpp"
#include "fake_printer/printer_paths.hpp"
#include "session_test_support.hpp"

namespace tintwell {
namespace {

using namespace session_testing;
namespace paths = fake::paths;

// Returns once the first round is in. A reply that is to affect that round must therefore be set
// on the fake before this is called.
void startPolled(SessionHarness& h, LinkTiming timing = testTiming()) {
  h.printer.acceptPairingToken("PT");
  h.startSession("PT", {}, timing);
  h.expectPolled();
}

// The polls of one link, cut into rounds at every peripheral-status request.
std::vector<std::vector<std::string>> pollRounds(const FakeO1Printer& printer) {
  // For example, login, peripheral status, ink tank, ping, peripheral status gives two rounds: the
  // first with two polls, the second with one. The last round may still be under way when the
  // requests are read.
  std::vector<std::vector<std::string>> rounds;
  for (const auto& r : printer.requests()) {
    // Logins and pings are not polls, and a ping can fall in the middle of a round.
    if (r.url == paths::login || r.url == paths::ping) continue;
    // The check for an empty list makes sure that back() below has a round to add to, whatever
    // request comes first.
    if (r.url == paths::peripheralStatus || rounds.empty()) rounds.emplace_back();
    rounds.back().push_back(r.url);
  }
  return rounds;
}

// The tiers are prefixes of one table, so a round is fully described by its length. The count must
// not exceed the table's size.
std::vector<std::string> firstPolled(std::size_t count) {
  return std::vector<std::string>(paths::polled.begin(),
                                  paths::polled.begin() + static_cast<long>(count));
}

TEST(SessionPolling, TieredSchedule) {
  SessionHarness h;
  startPolled(h, testTiming(0.01));
  // Rounds 0 to 61 take in the second full round at tick 60 and the return to a short one after
  // it. Tick 61 has a single poll, so the last round needed is complete as soon as it appears.
  ASSERT_TRUE(h.printer.waitUntil([&] { return pollRounds(h.printer).size() >= 62; }, 60s));
  const auto rounds = pollRounds(h.printer);
  for (std::size_t tick = 0; tick < 62; ++tick) {
    SCOPED_TRACE(tick);
    // The test for 60 has to come first, since multiples of 60 are multiples of 6 too: ticks 0 and
    // 60 give nine polls, ticks 6 to 54 in steps of six give six, and the others give one.
    const std::size_t expected = tick % 60 == 0 ? 9 : tick % 6 == 0 ? 6 : 1;
    EXPECT_EQ(rounds[tick], firstPolled(expected));
  }
  // The keep-alive ran beside it, one ping at a time.
  EXPECT_TRUE(h.printer.waitForRequests(paths::ping, 3));
  EXPECT_EQ(h.printer.problems(), std::vector<std::string>{});
}

TEST(SessionPolling, RoundZeroThenOneSnapshot) {
  SessionHarness h;
  h.printer.acceptPairingToken("PT");
  h.startSession("PT");
  h.expect(snapshotWith(LinkPhase::reachable), "reachable");
  // The position of the event just matched, from which the events of the round are counted below.
  const std::size_t reachableAt = h.seen.size() - 1;
  // Matches any snapshot, not just a polled one, so a partial snapshot sent during the round would
  // be caught here and fail the checks on its contents.
  const auto round0 = h.expect(ofKind(SessionEvent::Kind::snapshot), "round 0");
  // Nine polls answered before the snapshot, in table order, after the login.
  const auto urls = h.printer.urls();
  // The login and nine polls make ten. The ASSERT keeps the iterator range below within the list.
  ASSERT_GE(urls.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(urls.begin() + 1, urls.begin() + 10), firstPolled(9));
  const PrinterSnapshot& s = *round0.snapshot();
  EXPECT_EQ(s.statusMessage, "");
  EXPECT_EQ(s.cartridges.size(), 12u);  // empty slots included
  EXPECT_EQ(s.fluids.size(), 1u);
  EXPECT_EQ(s.heads.size(), 2u);
  EXPECT_EQ(s.ambientCelsius, 24.3);
  EXPECT_EQ(s.macAddress, "aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(s.serialNumber, "SN123");
  // The round's finished job comes just before its snapshot.
  ASSERT_EQ(h.seen.size() - reachableAt, 3u);
  // Three events counted from the reachable snapshot leave room for exactly one between it and the
  // snapshot of the round.
  const auto& jobs = h.seen[reachableAt + 1];
  ASSERT_EQ(jobs.kind(), SessionEvent::Kind::completedJobs);
  ASSERT_EQ(jobs.completedJobs()->size(), 1u);
  EXPECT_EQ(jobs.completedJobs()->front().taskID, "H1");
}

TEST(SessionPolling, TaskListWithoutRecordsYieldsNoJobs) {
  SessionHarness h;
  h.printer.setData(std::string(paths::taskList), {{"print_tasks", nlohmann::json::array()},
                                                   {"history_tasks", nlohmann::json::array()}});
  startPolled(h);
  // Jobs come before the snapshot of their round, and startPolled has already waited for that
  // snapshot, so a jobs event from round 0 would have been seen by now.
  EXPECT_FALSE(h.find(ofKind(SessionEvent::Kind::completedJobs)));
}

TEST(SessionPolling, RefreshAtTheNextStep) {
  SessionHarness h;
  LinkTiming timing = testTiming();
  // A long step leaves time to ask for the refresh before the next step is due.
  timing.pollStep = 100ms;
  startPolled(h, timing);
  h.session->pollNow();
  // The fourth round shows that the refresh is extra: it does not count as a tick, so ticks 1 and
  // 2 follow it with one poll each.
  ASSERT_TRUE(h.printer.waitUntil([&] { return pollRounds(h.printer).size() >= 4; }));
  const auto rounds = pollRounds(h.printer);
  EXPECT_EQ(rounds[0], firstPolled(9));  // round 0
  EXPECT_EQ(rounds[1], firstPolled(9));  // the refresh
  EXPECT_EQ(rounds[2], firstPolled(1));  // tick 1, still after five steps
  EXPECT_EQ(rounds[3], firstPolled(1));
}

// A poll ends the session only when the printer refuses authorization: code 401, code 403, or -2
// with a text asking for user auth in any mix of case. Other codes and time-outs are logged and
// the round goes on. The task list is exempt, so even a 401 there is merely logged.
TEST(SessionPolling, ErrorPolicyOfPolls) {
  struct Case {
    const char* name;
    std::string url;
    Reply reply;
    std::optional<std::string> endsWith;  // the session's text when the poll ends it
    std::string logLine;                  // debug line when it does not
  };
  const std::string ink(paths::inkTank);
  const std::string tasks(paths::taskList);
  const std::vector<Case> cases = {
      {"ordinary code", ink, Reply::failure(500, "Busy"), std::nullopt,
       "DT002 /v1/project/device/ink-tank rejected: Busy"},
      {"-2 without the phrase", ink, Reply::failure(-2, "device busy"), std::nullopt,
       "DT002 /v1/project/device/ink-tank rejected: device busy"},
      {"-2 asking for auth", ink, Reply::failure(-2, "Need USER Auth"), "Need USER Auth", ""},
      {"401", std::string(paths::peripheralStatus), Reply::failure(401, "Token expired"),
       "Token expired", ""},
      {"403", ink, Reply::failure(403, "Forbidden here"), "Forbidden here", ""},
      {"task list 401", tasks, Reply::failure(401, "nope"), std::nullopt,
       "DT002 /v1/project/task/list failed: nope"},
      {"task list -2", tasks, Reply::failure(-2, "need user auth"), std::nullopt,
       "DT002 /v1/project/task/list failed: need user auth"},
      {"task list 500", tasks, Reply::failure(500, "later"), std::nullopt,
       "DT002 /v1/project/task/list failed: later"},
      {"poll time-out", std::string(paths::tempHumidity), Reply::silence(), std::nullopt,
       "DT002 /v1/project/device/temp-humity timed out"},
      {"task list time-out", tasks, Reply::silence(), std::nullopt,
       "DT002 /v1/project/task/list timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionHarness h;
    LogCapture log;
    h.printer.acceptPairingToken("PT");
    // Set before the session starts, because round 0 is the one examined.
    h.printer.setReply(c.url, c.reply);
    LinkTiming timing = testTiming();
    timing.requestTimeout = 300ms;
    // Longer than the checks take, so that no second login adds requests after the failing poll,
    // which has to be the last one in the list.
    timing.reconnectPause = 30s;
    h.startSession("PT", {}, timing);
    if (c.endsWith) {
      const auto failed = h.expect(snapshotWith(LinkPhase::notResponding), "failure");
      // The printer's own text is shown as it came, with its upper and lower case kept.
      EXPECT_EQ(failed.snapshot()->statusMessage, *c.endsWith);
      EXPECT_TRUE(log.contains(LogLevel::error, "O1 connection failed: " + *c.endsWith));
      // The round stopped at the failing poll and yielded nothing.
      EXPECT_EQ(h.printer.urls().back(), c.url);
      EXPECT_FALSE(h.find(polledSnapshot()));
    } else {
      // Takes the reachable snapshot first, so that the next one matched is that of round 0.
      h.expect(snapshotWith(LinkPhase::reachable), "reachable");
      const auto round0 = h.expect(ofKind(SessionEvent::Kind::snapshot), "round 0");
      EXPECT_EQ(round0.snapshot()->statusMessage, "");
      EXPECT_TRUE(log.contains(LogLevel::debug, c.logLine));
      const auto urls = h.printer.urls();
      ASSERT_GE(urls.size(), 10u);
      // All nine polls went out, the failed one included, so a failure in the middle does not cut
      // the round short.
      EXPECT_EQ(std::vector<std::string>(urls.begin() + 1, urls.begin() + 10), firstPolled(9));
    }
  }
}

// The climate poll is answered only once the session has given up on it: the answer is
// dropped, and a report pushed behind it shows that it was read without being applied.
TEST(SessionPolling, LateAnswerToAPollIsNotApplied) {
  SessionHarness h;
  LogCapture log;
  // The fake logs the request but leaves it unanswered, which lets the test answer it by hand
  // later.
  h.printer.setReply(std::string(paths::tempHumidity), Reply::silence());
  LinkTiming timing = testTiming();
  timing.requestTimeout = 200ms;
  startPolled(h, timing);
  // The answer must not be sent before the session has given up on the request, or it would be an
  // ordinary one.
  ASSERT_TRUE(h.printer.waitUntil([&] {
    return log.contains(LogLevel::debug, "DT002 /v1/project/device/temp-humity timed out");
  }));
  const auto requests = h.printer.requests();
  // The logged request itself is needed, as the reply is built for it.
  const auto climate = std::find_if(requests.begin(), requests.end(),
                                    [](const auto& r) { return r.url == paths::tempHumidity; });
  ASSERT_NE(climate, requests.end());
  h.printer.sendReply(*climate, Reply::withData({{"temp", 99}, {"humity", 99}}));
  // Sent after the late answer on the same connection, so once its value 77 shows up, the answer
  // before it has been read.
  h.printer.send(
      fake::push::report(fake::push::reports::airPurifier, {{"airPurifierRunTime", 77}}));

  const auto marked = h.expect(
      [](const SessionEvent& e) { return e.snapshot() && e.snapshot()->airPurifierSeconds == 77; },
      "the snapshot of the report behind the late answer");
  // Had the late answer been applied, 99 would stand here.
  EXPECT_EQ(marked.snapshot()->ambientCelsius, std::nullopt);
  EXPECT_EQ(marked.snapshot()->link, LinkPhase::reachable);
}

// Pings are judged more strictly than polls: any error code or a time-out ends the link, where a
// poll with code 500 is just logged.
TEST(SessionPolling, KeepAliveFailures) {
  struct Case {
    const char* name;
    Reply reply;
    std::string text;
  };
  // A refused authorization shows a fixed request to pair again in place of the printer's text,
  // which is kept for other codes.
  const std::vector<Case> cases = {
      {"403", Reply::failure(403, "Forbidden"), "The printer asked Tintwell to pair again."},
      {"401", Reply::failure(401, "Who?"), "The printer asked Tintwell to pair again."},
      {"-2 auth", Reply::failure(-2, "NEED USER AUTH now"),
       "The printer asked Tintwell to pair again."},
      {"other code", Reply::failure(500, "Ping broke"), "Ping broke"},
      {"silence", Reply::silence(), "The printer did not answer on port PORT."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionHarness h;
    h.printer.setReply(std::string(paths::ping), c.reply);
    LinkTiming timing = testTiming();
    timing.requestTimeout = 300ms;
    // Keeps the session from connecting again soon after the failure.
    timing.reconnectPause = 30s;
    startPolled(h, timing);
    const auto failed = h.expect(snapshotWith(LinkPhase::notResponding), "failure");
    std::string text = c.text;
    // The fake's port is known only at run time. The search is case-sensitive, so it skips the
    // word "port" before the marker, and rows without the marker stay as they are.
    if (const auto at = text.find("PORT"); at != std::string::npos) {
      text.replace(at, 4, std::to_string(h.printer.port()));
    }
    EXPECT_EQ(failed.snapshot()->statusMessage, text);
  }
}

}  // namespace
}  // namespace tintwell
