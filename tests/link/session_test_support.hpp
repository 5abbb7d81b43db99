#pragma once

// Shared helpers of the tests that run O1Session against the fake printer.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/system_log.hpp"
#include "fake_printer/fake_o1_printer.hpp"
#include "link/o1_session.hpp"

namespace tintwell::session_testing {

using namespace std::chrono_literals;
using fake::FakeO1Printer;
using fake::FakePrinter;
using fake::Reply;

// The link's schedule at a fiftieth of its pace. Waits that only bound a healthy exchange stay
// long, so that a loaded machine does not turn them into failures.
inline LinkTiming testTiming(double factor = 0.02) {
  LinkTiming t = LinkTiming{}.scaled(factor);
  t.connectDeadline = 10s;
  t.requestTimeout = 5s;
  t.pairingStateTimeout = 5s;
  return t;
}

inline std::string connectingTo(const std::string& address) { return "Connecting to " + address + "…"; }
inline std::string reconnectingTo(const std::string& address) {
  return "Reconnecting to " + address + "…";
}

using EventTest = std::function<bool(const SessionEvent&)>;

inline EventTest snapshotWith(LinkPhase link, std::optional<std::string> status = std::nullopt) {
  return [link, status](const SessionEvent& e) {
    const PrinterSnapshot* s = e.snapshot();
    return s != nullptr && s->link == link && (!status || s->statusMessage == *status);
  };
}

inline EventTest ofKind(SessionEvent::Kind kind) {
  return [kind](const SessionEvent& e) { return e.kind() == kind; };
}

// Reachable and the status text emptied: a poll response has been applied.
inline EventTest polledSnapshot() {
  return [](const SessionEvent& e) {
    const PrinterSnapshot* s = e.snapshot();
    return s != nullptr && s->link == LinkPhase::reachable && s->statusMessage.empty();
  };
}

// Log lines of the session, collected while it lives.
class LogCapture {
 public:
  LogCapture() {
    setLogSink([this](LogLevel level, std::string_view, std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, std::string(line)});
    });
  }
  ~LogCapture() { setLogSink({}); }

  struct Line {
    LogLevel level;
    std::string text;
  };
  std::vector<Line> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool contains(LogLevel level, const std::string& text) const {
    for (const Line& l : lines()) {
      if (l.level == level && l.text == text) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

// A session on the fake printer, with every event it yielded kept in order.
class SessionHarness {
 public:
  FakeO1Printer printer;
  std::unique_ptr<O1Session> session;
  std::vector<SessionEvent> seen;

  std::string address() const { return printer.address(); }

  void makeSession(std::string host, std::string pairingToken = {}, std::string pin = {},
                   LinkTiming timing = testTiming()) {
    O1SessionOptions options;
    options.timing = timing;
    session = std::make_unique<O1Session>(std::move(host), std::move(pairingToken), std::move(pin),
                                          options);
  }

  void startSession(std::string pairingToken = {}, std::string pin = {},
                    LinkTiming timing = testTiming()) {
    makeSession(address(), std::move(pairingToken), std::move(pin), timing);
    session->start();
  }

  // The next event that passes `test`; every event taken on the way is kept in `seen`.
  std::optional<SessionEvent> next(const EventTest& test,
                                   std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return std::nullopt;
      auto event = session->events().waitPop(deadline - now);
      if (!event) return std::nullopt;
      seen.push_back(*event);
      if (test(*event)) return event;
    }
  }

  // Like `next`, but the test fails when nothing passes in time.
  SessionEvent expect(const EventTest& test, const char* what,
                      std::chrono::milliseconds limit = 20s) {
    auto event = next(test, limit);
    if (!event) {
      ADD_FAILURE() << "no event: " << what << " (" << seen.size() << " seen)";
      return SessionEvent{};
    }
    return *event;
  }

  // The position in `seen` of the first event from `from` on that passes `test`.
  std::optional<std::size_t> find(const EventTest& test, std::size_t from = 0) const {
    for (std::size_t i = from; i < seen.size(); ++i) {
      if (test(seen[i])) return i;
    }
    return std::nullopt;
  }

  // Reachable with a poll applied, the fake having seen no malformed request.
  void expectPolled() {
    expect(polledSnapshot(), "a polled snapshot");
    EXPECT_EQ(printer.problems(), std::vector<std::string>{});
  }
};

}  // namespace tintwell::session_testing
