// Reports and notifications that the printer pushes on its own, and the delayed pause event.

#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <utility>

#include "link/o1_session.hpp"

namespace tintwell {

// What the push router asks of the session, done on the link thread.
// Pushes come from the receive loop and go out like the rest of its events; the pause event
// belongs to no link and goes out whatever the link is doing.
struct O1Session::PushSink final : PushEffects {
  PushSink(O1Session& s, bool fromLink) : session(s), fromLink(fromLink) {}

  Instant now() const override { return session.now(); }
  void yieldSnapshot() override { session.yieldSnapshot(); }
  void yieldJobEvent(JobEvent event) override {
    if (fromLink) {
      session.yield(std::move(event));
    } else {
      session.publish(std::move(event));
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
  bool fromLink;
};

// Every message that is not a response arrives here, one at a time and in arrival order, on the
// link thread.
void O1Session::handlePush(const JSONValue& message) {
  PushSink sink(*this, true);
  PushRouter(machine_, jobProcess_, sink, newEventID_).handlePush(message);
}

void O1Session::schedulePausedEvent(std::string taskID) {
  cancelPauseTask();
  auto pause = std::make_shared<PendingPause>();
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
  PushSink sink(*this, false);
  PushRouter(machine_, jobProcess_, sink, newEventID_).emitPausedEvent(taskID);
}

}  // namespace tintwell
