// What the printer pushes on its own, end to end against the fake printer: the events each
// report and notification yields and their order, the refresh a task-list change asks for,
// the delayed pause event and what drops it, nozzle checks, pushes during pairing and while a
// request waits, and hostile values.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_printer/fake_envelope.hpp"
#include "fake_printer/fake_o1_printer.hpp"
#include "fake_printer/fake_pushes.hpp"
#include "fake_printer/printer_paths.hpp"
#include "session_test_support.hpp"

namespace tintwell {
namespace {

using namespace session_testing;
namespace paths = fake::paths;
namespace push = fake::push;
using nlohmann::json;

// After round 0 nothing is polled or pinged for a minute, so every event is a push's.
LinkTiming quietTiming(LinkTiming::Duration pauseDelay = 1s) {
  LinkTiming t = testTiming();
  t.pollStep = 60s;
  t.keepAliveInterval = 60s;
  t.pausedEventDelay = pauseDelay;
  return t;
}

std::string describe(const SessionEvent& e) {
  switch (e.kind()) {
    case SessionEvent::Kind::snapshot:
      return "snapshot";
    case SessionEvent::Kind::jobEvent:
      return "event " + e.jobEvent()->title + "|" + e.jobEvent()->detail;
    case SessionEvent::Kind::completedJobs: {
      std::string line = "records";
      for (const auto& r : *e.completedJobs()) {
        // A nozzle check's id holds its start time.
        line +=
            r.taskID.rfind("nozzle-check-", 0) == 0 ? std::string(" nozzle-check") : " " + r.taskID;
        line += " " + r.status;
      }
      return line;
    }
    case SessionEvent::Kind::pairingToken:
      return "pairing token";
    case SessionEvent::Kind::certificatePin:
      return "pin";
  }
  return "?";
}

using Trace = std::vector<std::string>;

class PushSession : public ::testing::Test {
 protected:
  // A logged-in session after round 0, with nothing else scheduled for a while.
  void startQuiet(LinkTiming timing = quietTiming()) {
    h.printer.acceptPairingToken("PT");
    h.startSession("PT", FakePrinter::primaryKeyHash(), timing);
    h.expectPolled();
  }

  void send(const json& message) { h.printer.send(message); }
  // In one binary message, so that the session handles them all in one turn.
  void sendTogether(const std::vector<json>& messages) {
    h.printer.transport().sendBinary(push::envelopes(messages));
  }

  // Once no delayed pause is left, nothing more can report one.
  void expectNoPendingPause() {
    EXPECT_TRUE(h.waitForState([](const O1Session::State& s) { return s.pendingPauses == 0; }))
        << "a pause still pending";
  }

  // Sends a report that only marks the stream and returns the events that came before its
  // snapshot, described; `before` pushes are sent first, in order.
  Trace eventsUpTo(const std::vector<json>& before = {}) {
    for (const json& m : before) send(m);
    const std::int64_t marker = ++markers_;
    send(push::report(push::reports::airPurifier, {{"airPurifierRunTime", marker}}));
    const std::size_t from = h.seen.size();
    h.expect(
        [marker](const SessionEvent& e) {
          return e.snapshot() && e.snapshot()->airPurifierSeconds == marker;
        },
        "the marker's snapshot");
    Trace trace;
    for (std::size_t i = from; i + 1 < h.seen.size(); ++i) trace.push_back(describe(h.seen[i]));
    return trace;
  }

  std::size_t countOf(const std::string& line, std::size_t from = 0) const {
    std::size_t n = 0;
    for (std::size_t i = from; i < h.seen.size(); ++i) n += describe(h.seen[i]) == line;
    return n;
  }

  const PrinterSnapshot& lastSnapshot() const {
    for (auto it = h.seen.rbegin(); it != h.seen.rend(); ++it) {
      if (it->snapshot()) return *it->snapshot();
    }
    static const PrinterSnapshot none;
    return none;
  }

  SessionHarness h;

 private:
  std::int64_t markers_ = 0;
};

TEST_F(PushSession, ReportsAndNotificationsYieldTheirEventsInOrder) {
  startQuiet();
  const PrinterSnapshot polled = lastSnapshot();
  const json cupPrinting = {{"id", "T2"},           {"name", "Cup"},
                            {"status", "PRINTING"}, {"currentPrintPass", 3},
                            {"totalPrintPass", 8},  {"processingTime", 95},
                            {"estimateTime", 400}};

  EXPECT_EQ(eventsUpTo({push::report(json::object()), json{{"method", "REPORT"}},
                        push::report(push::reports::frontDoor, {{"state", true}}),
                        push::report(push::reports::rearDoor, {{"state", 1}})}),
            (Trace{"snapshot", "snapshot", "snapshot"}));
  EXPECT_EQ(lastSnapshot().frontDoorOpen, true);
  EXPECT_EQ(lastSnapshot().rearDoorOpen, polled.rearDoorOpen);

  // Two task updates in one message: each its event, records and snapshot, then the last one.
  EXPECT_EQ(eventsUpTo({push::notify({
                push::taskUpdate({{"id", "T1"}, {"name", "Mug"}, {"status", "FAILED"}}),
                push::taskUpdate({{"id", "T3"}, {"name", "Tee"}, {"status", "FAILED"}}),
            })}),
            (Trace{"event Job failed|Mug", "records T1 FAILED", "snapshot", "event Job failed|Tee",
                   "records T3 FAILED", "snapshot", "snapshot"}));

  // A job from start to finish, the printer's own record method included.
  EXPECT_EQ(eventsUpTo({push::notify({push::taskUpdate(cupPrinting)}),
                        push::notify({push::process("T2", "start")}, "NOTIFY-RECORD")}),
            (Trace{"snapshot", "snapshot", "event Job started|Cup", "snapshot"}));
  EXPECT_EQ(lastSnapshot().jobName, "Cup");
  EXPECT_EQ(lastSnapshot().jobProgress, 37.5);
  EXPECT_EQ(eventsUpTo({push::notify({push::process("T2", "finish")})}),
            (Trace{"event Job finished|Cup \u00B7 1m 35s", "records T2 FINISHED", "snapshot"}));

  // Unknown methods and names, and data of the wrong kind, yield nothing at all.
  EXPECT_EQ(eventsUpTo({json{{"method", "PUSH"}, {"data", json::array()}},
                        json{{"method", "NOTIFY"}, {"data", json::object()}},
                        json{{"method", "REPORT"}, {"data", json::array()}}, json::array(),
                        push::notify({json{{"name", "/v1/elsewhere"}}})}),
            (Trace{"snapshot"}));
  EXPECT_EQ(h.printer.problems(), std::vector<std::string>{});
}

TEST_F(PushSession, APrintJobFromStartToFinish) {
  startQuiet();
  const std::size_t from = h.seen.size();
  EXPECT_EQ(
      eventsUpTo(push::printJob("T5", "Mug", 2, 30)),
      (Trace{"snapshot", "event Job started|Mug", "snapshot", "snapshot", "snapshot", "snapshot",
             "snapshot", "event Job finished|Mug \u00B7 1m", "records T5 FINISHED", "snapshot",
             "records T5 FINISHED", "snapshot", "snapshot"}));
  std::vector<double> progress;
  for (std::size_t i = from; i < h.seen.size(); ++i) {
    const PrinterSnapshot* s = h.seen[i].snapshot();
    if (s && s->jobProgress) progress.push_back(*s->jobProgress);
  }
  EXPECT_EQ(progress, (std::vector<double>{0, 0, 50, 50, 100, 100, 100}));
  EXPECT_EQ(lastSnapshot().jobName, std::nullopt);
  EXPECT_EQ(lastSnapshot().lastJobTime, 60);
}

TEST_F(PushSession, APushBetweenARequestAndItsResponseIsAppliedFirst) {
  h.printer.setNextReply(
      std::string(paths::peripheralStatus),
      Reply::handledBy([](FakeO1Printer& p, const fake::LoggedRequest& r) {
        p.send(push::report(push::reports::lid, {{"state", true}}));
        p.sendReply(r, Reply::withData(FakeO1Printer::defaultData(paths::peripheralStatus)));
      }));
  h.printer.acceptPairingToken("PT");
  h.startSession("PT", FakePrinter::primaryKeyHash(), quietTiming());
  const auto round0 = [](const SessionEvent& e) {
    return e.snapshot() && !e.snapshot()->cartridges.empty();
  };
  h.expect(round0, "round 0");
  // Round 0 waited for that answer; the lid pushed before it came first, on a logged-in link.
  const auto pushed =
      h.find([](const SessionEvent& e) { return e.snapshot() && e.snapshot()->coverOpen == true; });
  ASSERT_TRUE(pushed);
  EXPECT_EQ(h.seen[*pushed].snapshot()->link, LinkPhase::reachable);
  EXPECT_TRUE(h.seen[*pushed].snapshot()->cartridges.empty());
  EXPECT_EQ(h.find(round0), h.seen.size() - 1);
  EXPECT_EQ(h.printer.problems(), std::vector<std::string>{});
}

TEST_F(PushSession, ATaskListChangeRefreshesEverythingAtTheNextStep) {
  LinkTiming timing = testTiming();
  timing.pollStep = 300ms;
  timing.keepAliveInterval = 60s;
  startQuiet(timing);

  const std::size_t before = h.printer.requests().size();
  EXPECT_EQ(eventsUpTo({push::notify({push::taskListUpdate()})}), (Trace{"snapshot"}));
  // Regular rounds this early poll the door state alone; Wi-Fi comes with a full refresh.
  const auto polledSince = [&] {
    std::vector<std::string> urls;
    const auto requests = h.printer.requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
      if (requests[i].url != paths::ping) urls.push_back(requests[i].url);
    }
    return urls;
  };
  ASSERT_TRUE(h.printer.waitUntil([&] {
    const auto urls = polledSince();
    return std::find(urls.begin(), urls.end(), paths::wifiInfo) != urls.end();
  }));
  std::vector<std::string> urls = polledSince();
  // The regular round of the step under way may come first, but no other.
  if (urls.size() >= 2 && urls[0] == paths::peripheralStatus && urls[1] == paths::peripheralStatus)
    urls.erase(urls.begin());
  ASSERT_GE(urls.size(), paths::polled.size());
  urls.resize(paths::polled.size());
  EXPECT_EQ(urls, std::vector<std::string>(paths::polled.begin(), paths::polled.end()));
}

// --- The delayed pause event ----------------------------------------------------------------

TEST_F(PushSession, APauseResumedWithinTheDelayIsNotReported) {
  startQuiet(quietTiming(1s));
  sendTogether({push::notify({push::process("T1", "pause")}),
                push::notify({push::process("T1", "resume")})});
  EXPECT_EQ(eventsUpTo(), (Trace{"snapshot", "snapshot"}));
  expectNoPendingPause();
  EXPECT_EQ(eventsUpTo(), Trace{});
}

TEST_F(PushSession, APauseThatLastsIsReportedThenItsResume) {
  startQuiet(quietTiming(200ms));
  send(push::notify({push::taskUpdate({{"id", "T1"}, {"name", "Mug"}, {"status", "PRINTING"}})}));
  send(push::notify({push::process("T1", "pause")}));
  h.expect([](const SessionEvent& e) { return e.jobEvent() != nullptr; }, "Job paused");
  EXPECT_EQ(describe(h.seen.back()), "event Job paused|Mug");
  EXPECT_EQ(eventsUpTo({push::notify({push::process("T1", "resume")})}),
            (Trace{"event Job resumed|Mug", "snapshot"}));
}

// The resume comes in the same message as the pause, so both are handled in one turn, and
// the delay is over before the pause's timer is even looked at: once cancelled, it must not
// fire.
TEST_F(PushSession, APauseCancelledInTheSameTurnIsNotReported) {
  startQuiet(quietTiming(LinkTiming::Duration(0)));
  for (int i = 0; i < 5; ++i) {
    h.printer.transport().sendBinary(push::envelopes({
        push::notify({push::process("T1", "pause")}),
        push::notify({push::process("T1", "resume")}),
    }));
    EXPECT_EQ(eventsUpTo(), (Trace{"snapshot", "snapshot"}));
  }
  // In messages of their own, the pause may fire before the resume arrives; then the resume is
  // reported too. A pause that fired after its resume would stand alone.
  const std::size_t from = h.seen.size();
  for (int i = 0; i < 20; ++i) {
    send(push::notify({push::process("T1", "pause")}));
    send(push::notify({push::process("T1", "resume")}));
  }
  eventsUpTo();
  expectNoPendingPause();
  eventsUpTo();
  EXPECT_EQ(countOf("event Job paused|T1", from), countOf("event Job resumed|T1", from));
}

TEST_F(PushSession, TwoPausesGiveOnePausedEventAfterTheSecond) {
  startQuiet(quietTiming(200ms));
  sendTogether(
      {push::notify({push::process("T1", "pause")}), push::notify({push::process("T1", "pause")})});
  const auto paused =
      h.expect([](const SessionEvent& e) { return e.jobEvent() != nullptr; }, "Job paused");
  EXPECT_EQ(describe(paused), "event Job paused|T1");
  EXPECT_EQ(paused.jobEvent()->taskID, "T1");
  expectNoPendingPause();
  EXPECT_EQ(eventsUpTo(), Trace{});
  EXPECT_EQ(countOf("event Job paused|T1"), 1u);
}

TEST_F(PushSession, EndsAndCleaningDropAPendingPause) {
  startQuiet(quietTiming(200ms));
  sendTogether({push::notify({push::process("T1", "pause")}),
                push::notify({push::process("T1", "finish")}),
                push::notify({push::process("T2", "pause")}),
                push::report(push::reports::deviceState, {{"mode", "Clean"}}),
                push::notify({push::process("T3", "pause")}), push::notify({push::cleanStart()})});
  EXPECT_EQ(eventsUpTo(), (Trace{"snapshot", "event Job finished|T1", "records T1 FINISHED",
                                 "snapshot", "snapshot", "snapshot", "snapshot", "snapshot"}));
  expectNoPendingPause();
  EXPECT_EQ(eventsUpTo(), Trace{});

  // The mode in lower case is not the cleaning mode.
  send(push::notify({push::process("T4", "pause")}));
  send(push::report(push::reports::deviceState, {{"mode", "clean"}}));
  h.expect([](const SessionEvent& e) { return e.jobEvent() != nullptr; }, "Job paused");
  EXPECT_EQ(describe(h.seen.back()), "event Job paused|T4");
}

// Disconnecting the printer drops a pending pause; a plain reconnect keeps it. Each restart
// is given as the pause's snapshot goes out, so it is taken up while the pause is pending.
TEST_F(PushSession, AForgettingRestartCancelsAPendingPause) {
  startQuiet(quietTiming(100ms));
  h.atLinkEvent([](O1Session& s) { s.forget(); });
  send(push::notify({push::process("T1", "pause")}));
  ASSERT_TRUE(h.waitForState([](const O1Session::State& s) {
    return s.connectionGeneration == 1 && s.pendingPauses == 0;
  }));
  h.drain();
  EXPECT_EQ(countOf("event Job paused|T1"), 0u);

  h.printer.acceptPairingToken("PT2");
  const ConnectionGeneration configured =
      h.session->configure(h.address(), "PT2", FakePrinter::primaryKeyHash()).get();
  h.expectPolled();
  const std::string address = h.address();
  h.atLinkEvent([address](O1Session& s) { s.reconnect(address); });
  send(push::notify({push::process("T2", "pause")}));
  const auto paused =
      h.expect([](const SessionEvent& e) { return e.jobEvent() != nullptr; }, "Job paused");
  EXPECT_EQ(describe(paused), "event Job paused|T2");
  EXPECT_EQ(paused.generation, configured);  // the link it was reported on
}

// A pause reported on one link and due only after the link was restarted for a new address
// goes out under the generation of the link it was reported on: it is news of that printer,
// not of the one reached since.
TEST_F(PushSession, APauseDueAfterAnAddressChangeKeepsItsGeneration) {
  FakeO1Printer other;
  other.acceptPairingToken("PT");
  startQuiet(quietTiming(100ms));
  eventsUpTo(
      {push::notify({push::taskUpdate({{"id", "T1"}, {"name", "Mug"}, {"status", "PRINTING"}})})});

  // The new address is given on the link thread as the pause's snapshot goes out, right after
  // the pause was scheduled, so it is taken up before the pause can be due.
  const std::string newAddress = other.address();
  h.atLinkEvent([newAddress](O1Session& s) { s.updateHost(newAddress); });
  send(push::notify({push::process("T1", "pause")}));
  const auto paused =
      h.expect([](const SessionEvent& e) { return e.jobEvent() != nullptr; }, "Job paused");
  EXPECT_EQ(paused.jobEvent()->title, "Job paused");
  EXPECT_EQ(paused.jobEvent()->taskID, "T1");
  EXPECT_EQ(paused.generation, 0u);
  const auto restarted = h.find([](const SessionEvent& e) { return e.generation == 1; });
  ASSERT_TRUE(restarted);
  EXPECT_LT(*restarted, h.seen.size() - 1) << "the pause went out before the restart";

  // The new link runs on, under its own generation.
  const EventTest polledThere = [](const SessionEvent& e) {
    return e.generation == 1 && polledSnapshot()(e);
  };
  if (!h.find(polledThere)) h.expect(polledThere, "polled at the new address");
  EXPECT_EQ(other.connectionCount(), 1);
  h.session.reset();  // before the other printer goes
}

// --- Nozzle checks, pairing and hostile values ---------------------------------------------

TEST_F(PushSession, ANozzleCheckOfTwoPassesGivesOneRecord) {
  startQuiet();
  const std::size_t from = h.seen.size();
  const json check = "taskNoQueue";
  EXPECT_EQ(
      eventsUpTo({push::notify({push::process(check, "start")}), push::notify({push::cleanStart()}),
                  push::notify({push::process(" TASKNOQUEUE ", "finish")}),
                  push::notify({push::process(check, "start")}),
                  push::notify({push::process(check, "finish")})}),
      (Trace{"event Nozzle check started|Pass 1", "snapshot",
             "event Nozzle check cleaning|Print head cleaning \u00B7 Pass 1", "snapshot",
             "event Nozzle check finished|Pass 1", "records nozzle-check FINISHED", "snapshot",
             "event Nozzle check started|Pass 2", "snapshot", "event Nozzle check finished|Pass 2",
             "records nozzle-check FINISHED", "snapshot"}));
  std::vector<std::string> ids;
  for (std::size_t i = from; i < h.seen.size(); ++i) {
    if (const auto* records = h.seen[i].completedJobs()) {
      ASSERT_EQ(records->size(), 1u);
      ids.push_back(records->front().taskID);
    }
  }
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(ids[0].rfind("nozzle-check-", 0), 0u);
}

TEST_F(PushSession, APushDuringPairingKeepsThePairingPhase) {
  h.startSession({}, {}, quietTiming());
  h.expect(snapshotWith(LinkPhase::pairing), "pairing");
  ASSERT_TRUE(h.printer.waitForRequests(paths::authStatus, 2));

  send(push::report({{std::string(push::reports::frontDoor), {{"state", true}}},
                     {std::string(push::reports::tempHumidity), {{"temperature", 22.5}}},
                     {std::string(push::reports::deviceInfo), {{"moisturizing", json::array()}}}}));
  const auto pushed = h.expect(
      [](const SessionEvent& e) { return e.snapshot() && e.snapshot()->frontDoorOpen == true; },
      "the pushed door");
  EXPECT_EQ(pushed.snapshot()->link, LinkPhase::pairing);
  EXPECT_FALSE(pushed.snapshot()->reachable);
  EXPECT_EQ(pushed.snapshot()->statusMessage, "Press the button on the printer to pair Tintwell.");

  h.printer.pressButton();
  h.expect(snapshotWith(LinkPhase::reachable), "reachable");
  h.expectPolled();
}

TEST_F(PushSession, HostilePushValuesChangeNothing) {
  startQuiet();
  const PrinterSnapshot before = lastSnapshot();
  const json huge = 9223372036854775807LL;
  const std::vector<json> hostile = {
      push::report({{std::string(push::reports::inkTank),
                     {{"route", huge}, {"tank_id", 0}, {"remain_ml", 1}}}}),
      push::report({{std::string(push::reports::inkTank), {{"route", 0}, {"tank_id", huge}}}}),
      push::report({{std::string(push::reports::inkTank), {{"route", -1}, {"tank_id", 1e300}}}}),
      push::report(
          {{std::string(push::reports::inkTank), {{"route", "1"}, {"tank_id", json::array()}}}}),
      push::report(
          {{std::string(push::reports::moistureTank), {{"index", huge}, {"remain_ml", 1}}}}),
      push::report({{std::string(push::reports::moistureTank), {{"index", 1e19}}}}),
      push::report(
          {{std::string(push::reports::moistureTank), {{"index", -9223372036854775807LL - 1}}}}),
      push::report({{std::string(push::reports::frontDoor), {{"state", "open"}}},
                    {std::string(push::reports::lid), json::array()},
                    {std::string(push::reports::deviceState), {{"mode", 5}}},
                    {std::string(push::reports::airPurifier), {{"airPurifierRunTime", 1e300}}}}),
      push::notify({json{{"name", 5}}, json::array(), json("x"),
                    json{{"name", "/v1/platform/device/process"}, {"content", json::array()}},
                    json{{"name", "/v1/platform/device/process"},
                         {"content", {{"taskId", 1e300}, {"action", json::object()}}}}}),
  };
  const Trace trace = eventsUpTo(hostile);
  EXPECT_EQ(trace, Trace(hostile.size(), "snapshot"));
  for (std::size_t i = h.seen.size() - 1 - trace.size(); i + 1 < h.seen.size(); ++i) {
    ASSERT_TRUE(h.seen[i].snapshot());
    EXPECT_EQ(*h.seen[i].snapshot(), before) << i;
  }
}

// A message of tiny values too many to decode ends the link as an oversized frame does: the
// session reconnects, and nothing of the message is applied.
TEST_F(PushSession, AMessageTooLargeToDecodeEndsTheLink) {
  startQuiet();
  std::string text = R"({"x":[)";
  while (text.size() < 2'000'000) text += "0,";
  text += "0]}";
  h.printer.transport().sendBinary(
      fake::fakeEncodeEnvelope({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  EXPECT_TRUE(h.printer.transport().waitForConnectionEnded(1));
  h.expect(snapshotWith(LinkPhase::connecting), "reconnecting");
  h.expectPolled();
  EXPECT_EQ(h.printer.connectionCount(), 2);
}

}  // namespace
}  // namespace tintwell
