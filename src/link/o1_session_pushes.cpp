// Reports and notifications that the printer pushes on its own, and the delayed pause event.

#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>
#include <utility>

#include "link/o1_session.hpp"

namespace tintwell {

// What the push router asks of the session, done on the link thread.
// Pushes come from the receive loop and go out like the rest of its events. The pause event
// goes out whatever the link is doing now, marked with the generation of the link it was
// scheduled on, so that it is never taken for news of a printer reached since.
struct O1Session::PushSink final : PushEffects {
  explicit PushSink(O1Session& s) : session(s) {}
  PushSink(O1Session& s, ConnectionGeneration scheduledUnder)
      : session(s), scheduledUnder(scheduledUnder) {}

  Instant now() const override { return session.now(); }
  void yieldSnapshot() override { session.yieldSnapshot(); }
  void yieldJobEvent(JobEvent event) override {
    if (scheduledUnder) {
      session.publish(std::move(event), *scheduledUnder);
    } else {
      session.yield(std::move(event));
    }
  }
  void yieldCompletedJobs(std::vector<CompletedJobRecord> records) override {
    session.yield(std::move(records));
  }
  void schedulePausedEvent(std::string taskID) override {
    session.schedulePausedEvent(std::move(taskID));
  }
  void cancelPausedEvent() override { session.cancelPauseTask(); }
  void requestFullRefresh() override { session.pollImmediately_ = true; }

  O1Session& session;
  std::optional<ConnectionGeneration> scheduledUnder;  // set for the delayed pause event
};

// Every message that is not a response arrives here, one at a time and in arrival order, on the
// link thread.
void O1Session::handlePush(const JSONValue& message) {
  PushSink sink(*this);
  PushRouter(machine_, jobProcess_, sink, newEventID_).handlePush(message);
}

void O1Session::schedulePausedEvent(std::string taskID) {
  cancelPauseTask();
  auto pause = std::make_shared<PendingPause>();
  // Pushes are handled only by the loop alive, so this is the generation of the link the
  // pause was reported on.
  pause->generation = runningGeneration_;
  pauseTask_ = pause;
  ++pendingPauses_;
  asio::co_spawn(io_, emitPausedEvent(pause, std::move(taskID)),
                 asio::bind_cancellation_slot(pause->signal.slot(),
                                              [this](std::exception_ptr) { --pendingPauses_; }));
}

// Runs apart from any link, so restarts and reconnects leave it running; only its own
// cancellation stops it. The flag decides when the wait had already ended as it was
// cancelled, or when the cancellation came before the wait began.
asio::awaitable<void> O1Session::emitPausedEvent(std::shared_ptr<PendingPause> pause,
                                                 std::string taskID) {
  asio::steady_timer timer(co_await asio::this_coro::executor, options_.timing.pausedEventDelay);
  std::error_code error;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
  if (error || pause->cancelled || shutDown_) co_return;
  PushSink sink(*this, pause->generation);
  PushRouter(machine_, jobProcess_, sink, newEventID_).emitPausedEvent(taskID);
}

}  // namespace tintwell
