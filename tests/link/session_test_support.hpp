#pragma once

// Shared helpers of the tests that run O1Session against the fake printer.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
// long, so that a loaded machine does not turn them into failures; so does the pairing window,
// which bounds how long a test may take to press the button.
inline LinkTiming testTiming(double factor = 0.02) {
  LinkTiming t = LinkTiming{}.scaled(factor);
  t.connectDeadline = 10s;
  t.requestTimeout = 5s;
  t.pairingStateTimeout = 5s;
  t.pairingWindow = 30s;
  return t;
}

inline std::string connectingTo(const std::string& address) {
  return "Connecting to " + address + "…";
}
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
//
// The events are taken off the session's queue on the link thread itself, as each is pushed
// (through the queue's wake-up), so that once a call that waits on the link thread has
// returned (`inspect()`, a command's generation), every event the session pushed before it is
// here. A test may also watch them there, to give a command at an exact point of the link's
// work (`onLinkEvent`).
class SessionHarness {
 public:
  FakeO1Printer printer;

 private:
  // Declared before the session, which pushes until it is gone.
  std::mutex inboxMutex_;
  std::condition_variable inboxChanged_;
  std::deque<SessionEvent> inbox_;
  std::function<void(const SessionEvent&)> onLinkEvent_;

 public:
  std::unique_ptr<O1Session> session;
  std::vector<SessionEvent> seen;

  std::string address() const { return printer.address(); }

  void makeSession(std::string host, std::string pairingToken = {}, std::string pin = {},
                   LinkTiming timing = testTiming()) {
    O1SessionOptions options;
    options.timing = timing;
    makeSession(std::move(host), std::move(pairingToken), std::move(pin), std::move(options));
  }

  void makeSession(std::string host, std::string pairingToken, std::string pin,
                   O1SessionOptions options) {
    session = std::make_unique<O1Session>(std::move(host), std::move(pairingToken), std::move(pin),
                                          std::move(options));
    SessionEventQueue& queue = session->events();
    // The queue calls this whenever a push finds it empty; emptied here, it always is.
    queue.setWakeUp([this, &queue] {
      while (auto event = queue.tryPop()) {
        std::lock_guard lock(inboxMutex_);
        if (onLinkEvent_) onLinkEvent_(*event);
        inbox_.push_back(std::move(*event));
      }
      inboxChanged_.notify_all();
    });
  }

  // `watch` sees every event from now on, on the link thread, just as the session pushes it
  // and before the session goes on. It may give the session commands, but must not wait on
  // the link thread (no `inspect()`, no waiting on a command's generation) or on this harness.
  void onLinkEvent(std::function<void(const SessionEvent&)> watch) {
    std::lock_guard lock(inboxMutex_);
    onLinkEvent_ = std::move(watch);
  }

  // Gives `command` once, on the link thread, as the first event from now on that passes
  // `when` goes out: before the session goes on with what it was doing, and so before any
  // timer it has just set can be due. `command` may outlive the test's locals: capture copies.
  void atLinkEvent(
      std::function<void(O1Session&)> command,
      EventTest when = [](const SessionEvent&) { return true; }) {
    O1Session* target = session.get();
    auto given = std::make_shared<bool>(false);  // touched on the link thread only
    onLinkEvent([=](const SessionEvent& e) {
      if (*given || !when(e)) return;
      *given = true;
      command(*target);
    });
  }

  void startSession(std::string pairingToken = {}, std::string pin = {},
                    LinkTiming timing = testTiming()) {
    makeSession(address(), std::move(pairingToken), std::move(pin), timing);
    session->start();
  }

  // The next event that passes `test`; every event taken on the way is kept in `seen`.
  std::optional<SessionEvent> next(const EventTest& test, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(inboxMutex_);
    for (;;) {
      if (!inboxChanged_.wait_until(lock, deadline, [this] { return !inbox_.empty(); })) {
        return std::nullopt;
      }
      SessionEvent event = std::move(inbox_.front());
      inbox_.pop_front();
      seen.push_back(event);
      if (test(event)) return event;
    }
  }

  // Moves every event pushed so far into `seen`, without waiting for more.
  void drain() {
    std::lock_guard lock(inboxMutex_);
    for (SessionEvent& event : inbox_) seen.push_back(std::move(event));
    inbox_.clear();
  }

  // Waits until the session's state passes `test`; false when it does not in time.
  bool waitForState(const std::function<bool(const O1Session::State&)>& test,
                    std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (test(session->inspect())) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(2ms);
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
