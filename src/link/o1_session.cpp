// The session's lifecycle: commands, restarts, the connect-and-reconnect loop and the link
// session with its two first-to-end groups.

#include "link/o1_session.hpp"

#include <algorithm>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <utility>

#include "base/system_log.hpp"
#include "base/unicode_text.hpp"
#include "link/o1_session_support.hpp"

namespace tintwell {

using namespace session_support;

namespace {

PrinterSocket::Options socketOptions(const O1SessionOptions& session) {
  PrinterSocket::Options options;
  options.connectDeadline = session.timing.connectDeadline;
  options.connectRetryPause = session.timing.connectRetryPause;
  if (session.lookUp) options.lookUp = session.lookUp;
  return options;
}

// The first of two children to end decides: its error, if any, is the group's.
template <typename First, typename Second>
asio::awaitable<void> firstToEnd(First first, Second second) {
  const auto executor = co_await asio::this_coro::executor;
  // wait_for_one cancels the slower child as soon as the first ends, yet the wait completes only
  // when both have ended, so neither child outlives this call.
  auto [order, firstError, secondError] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, std::move(first), asio::experimental::deferred),
          asio::co_spawn(executor, std::move(second), asio::experimental::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  // order[0] is the index of the child that ended first: with order {1, 0} the second child's
  // error counts and the first's is dropped.
  const std::exception_ptr& decided = order[0] == 0 ? firstError : secondError;
  if (decided) std::rethrow_exception(decided);
}

}  // namespace

// One run loop. `done` is a timer that never expires on its own: cancelling it wakes every
// restart that waits for the loop to end.
struct O1Session::Runner {
  explicit Runner(const asio::any_io_executor& executor)
      : done(executor, asio::steady_timer::time_point::max()) {}
  asio::cancellation_signal signal;
  asio::steady_timer done;
  // Must be looked at before waiting on `done`: cancel() wakes only waits already begun, and a
  // later one would never end.
  bool finished = false;
};

O1Session::O1Session(std::string host, std::string pairingToken, std::string certificatePin,
                     Options options)
    : work_(asio::make_work_guard(io_)),
      options_(std::move(options)),
      socket_(io_.get_executor(), socketOptions(options_)),
      sessionID_(UUID::random()),
      host_(trimmed(host)),
      pairingToken_(std::move(pairingToken)),
      certificatePin_(std::move(certificatePin)) {
  // Started in the body, once every member is initialised, because the thread runs io_ at once.
  // The work guard keeps run() from returning while nothing is queued.
  thread_ = std::thread([this] {
    for (;;) {
      // An exception thrown by a handler leaves run() but does not stop the context, so calling
      // run() again carries on with the remaining handlers.
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        writeLog(LogLevel::error, "o1", "O1 link thread: ", e.what());
      }
    }
  });
}

O1Session::~O1Session() {
  // Posted so that shutDown() runs on the link thread. The join below waits for that thread, so
  // the session must not be destroyed from it.
  asio::post(io_, [this] { shutDown(); });
  // Without the guard the thread ends once every loop, request and restart has ended.
  work_.reset();
  if (thread_.joinable()) thread_.join();
}

// --- Commands ---------------------------------------------------------------------------------

void O1Session::start() {
  asio::post(io_, [this] { startOnLink(); });
}

// The future gives the generation of the restart. When the trimmed address is the current one,
// nothing restarts and the future gives the present generation.
std::future<ConnectionGeneration> O1Session::updateHost(std::string host) {
  auto started = std::make_shared<std::promise<ConnectionGeneration>>();
  auto result = started->get_future();
  postRestartCommand([this, host = std::move(host), started] {
    std::string address = trimmed(host);
    if (address == host_) {
      started->set_value(connectionGeneration_);
      // A restart may have left its loop to this command.
      if (startLeftToQueued_ && restartsQueued_ == 0) startOnLink();
      return;
    }
    host_ = std::move(address);
    sessionToken_.clear();
    asio::co_spawn(io_, restartTask(std::string(enterAddressText), false, started), asio::detached);
  });
  return result;
}

// Unlike updateHost(), restarts even when the address stays the same.
std::future<ConnectionGeneration> O1Session::reconnect(std::string host) {
  auto started = std::make_shared<std::promise<ConnectionGeneration>>();
  auto result = started->get_future();
  postRestartCommand([this, host = std::move(host), started] {
    host_ = trimmed(host);
    sessionToken_.clear();
    asio::co_spawn(io_, restartTask(std::string(enterAddressText), false, started), asio::detached);
  });
  return result;
}

std::future<ConnectionGeneration> O1Session::configure(std::string host, std::string pairingToken,
                                                       std::string certificatePin) {
  auto started = std::make_shared<std::promise<ConnectionGeneration>>();
  auto result = started->get_future();
  postRestartCommand([this, host = std::move(host), pairingToken = std::move(pairingToken),
                      certificatePin = std::move(certificatePin), started] {
    host_ = trimmed(host);
    pairingToken_ = trimmed(pairingToken);
    // With an empty pin the next connection is made without one, and adoptCertificatePin() takes
    // over the key hash seen there after login.
    certificatePin_ = trimmed(certificatePin);
    includeTokenField_ = true;
    asio::co_spawn(io_, restartTask(std::string(enterAddressText), false, started), asio::detached);
  });
  return result;
}

void O1Session::pollNow() {
  asio::post(io_, [this] { pollImmediately_ = true; });
}

std::future<ConnectionGeneration> O1Session::forget() {
  auto started = std::make_shared<std::promise<ConnectionGeneration>>();
  auto result = started->get_future();
  postRestartCommand([this, started] {
    host_.clear();
    dropPairing();
    asio::co_spawn(io_, restartTask(std::string(enterAddressText), true, started), asio::detached);
  });
  return result;
}

// Keeps the host. `message` shows only when that host is empty, since restartTask() otherwise
// reports that it is connecting.
std::future<ConnectionGeneration> O1Session::restart(std::string message, bool forgetPairing) {
  auto started = std::make_shared<std::promise<ConnectionGeneration>>();
  auto result = started->get_future();
  postRestartCommand([this, message = std::move(message), forget = forgetPairing, started] {
    if (forget) dropPairing();
    asio::co_spawn(io_, restartTask(message, forget, started), asio::detached);
  });
  return result;
}

// Copies the state in one handler on the link thread, so the values belong together, and blocks
// until that is done. Called on the link thread itself, it would wait for a handler that cannot
// run.
O1Session::State O1Session::inspect() {
  std::promise<State> promise;
  auto result = promise.get_future();
  asio::post(io_, [this, &promise] {
    State state;
    state.host = host_;
    state.pairingToken = pairingToken_;
    state.sessionToken = sessionToken_;
    state.certificatePin = certificatePin_;
    state.includeTokenField = includeTokenField_;
    state.connectionGeneration = connectionGeneration_;
    state.nextTransaction = nextTransaction_;
    state.pollImmediately = pollImmediately_;
    state.waitingRequests = waiters_.size();
    state.sessionID = sessionID_;
    state.runLoops = runLoops_;
    state.mostRunLoops = mostRunLoops_;
    state.pendingPauses = pendingPauses_;
    promise.set_value(std::move(state));
  });
  return result.get();
}

void O1Session::setNextTransactionForTesting(std::int64_t id) {
  asio::post(io_,
             [this, id] { nextTransaction_ = std::clamp<std::int64_t>(id, 1, maxTransactionID); });
}

// --- Lifecycle --------------------------------------------------------------------------------

// Counted before the post, so that a restart on the link thread knows of every restarting
// command already given, whether or not its handler has reached the queue yet.
void O1Session::postRestartCommand(std::function<void()> command) {
  ++restartsQueued_;
  asio::post(io_, [this, command = std::move(command)] {
    // Lowered before the command runs, so that a command counts only the others still queued:
    // updateHost() with an unchanged address relies on this when it tests for 0.
    --restartsQueued_;
    command();
  });
}

// What a forgetting restart drops, at once: a command that follows it must not inherit any of
// it, even when its own restart overtakes this one.
void O1Session::dropPairing() {
  pairingToken_.clear();
  certificatePin_.clear();
  sessionToken_.clear();
  includeTokenField_ = true;
}

void O1Session::startOnLink() {
  // While a restart waits for the old loop to end, the restart itself starts the next one.
  if (runner_ || !stopping_.empty() || shutDown_) return;
  startLeftToQueued_ = false;
  auto runner = std::make_shared<Runner>(io_.get_executor());
  runner_ = runner;
  mostRunLoops_ = std::max(mostRunLoops_, ++runLoops_);
  // The completion handler holds the runner, so its signal and timer live until the loop has
  // ended, even after a restart has let go of runner_.
  asio::co_spawn(
      io_, run(connectionGeneration_),
      asio::bind_cancellation_slot(runner->signal.slot(), [this, runner](std::exception_ptr error) {
        --runLoops_;
        runner->finished = true;
        runner->done.cancel();
        std::erase(stopping_, runner);
        if (error && !isAborted(error)) {
          writeLog(LogLevel::error, "o1", "O1 run loop ended: ", describe(error));
        }
      }));
}

// Replaces the running loop by one of a new generation: cancels the old loop, waits until it is
// gone, resets the state and starts afresh. Several of these tasks may wait at once; only the
// newest goes on.
asio::awaitable<void> O1Session::restartTask(
    std::string message, bool forgetPairing,
    std::shared_ptr<std::promise<ConnectionGeneration>> started) {
  // Raised first, so that the old loop finds itself stale. If tasks for generations 5 and 6 both
  // wait below, 5 finds the counter at 6 and returns.
  const ConnectionGeneration generation = ++connectionGeneration_;
  // Answered before the old loop has ended, so the future tells that the restart was taken up, not
  // that a link exists.
  if (started) started->set_value(generation);
  if (auto old = std::exchange(runner_, nullptr)) {
    old->signal.emit(asio::cancellation_type::terminal);
    if (!old->finished) stopping_.push_back(old);
  }
  // A job paused on a printer that is being forgotten is no longer news.
  if (forgetPairing) cancelPauseTask();
  socket_.close();
  failAllWaiters(std::make_exception_ptr(O1SocketError::closed()));

  // Every loop that a restart cancelled must have ended, so that the next one is alone.
  for (;;) {
    // Searched anew after each wake, since a newer restart may have added its own old loop during
    // the wait.
    const auto alive = std::find_if(stopping_.begin(), stopping_.end(),
                                    [](const auto& r) { return !r->finished; });
    if (alive == stopping_.end()) break;
    // A copy of the pointer, because the completion handler erases the runner from stopping_ while
    // this task is suspended.
    const std::shared_ptr<Runner> waitingFor = *alive;
    std::error_code ignored;
    co_await waitingFor->done.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }

  // A newer restart came in meanwhile: it resets and starts.
  if (generation != connectionGeneration_ || shutDown_) co_return;
  sessionToken_.clear();
  machine_ = PrinterStateMachine();
  host_ = trimmed(host_);
  if (!host_.empty()) {
    setLink(LinkPhase::connecting, connectingText(host_));
  } else {
    setLink(LinkPhase::needsAddress, message);
  }
  publish(machine_.snapshot());
  // A restarting command already given would cancel a loop started now before it got anywhere;
  // it starts the loop itself (or, when it turns out to change nothing, starts this one).
  if (restartsQueued_ > 0) {
    startLeftToQueued_ = true;
    co_return;
  }
  startOnLink();
}

void O1Session::shutDown() {
  // Set before the loop is cancelled, so that a restart still waiting for that loop returns and
  // startOnLink() refuses to begin another.
  shutDown_ = true;
  ++connectionGeneration_;
  if (auto old = std::exchange(runner_, nullptr))
    old->signal.emit(asio::cancellation_type::terminal);
  cancelPauseTask();
  socket_.close();
  failAllWaiters(std::make_exception_ptr(O1SocketError::closed()));
}

void O1Session::cancelPauseTask() {
  if (auto pause = std::exchange(pauseTask_, nullptr)) {
    pause->cancelled = true;
    pause->signal.emit(asio::cancellation_type::terminal);
  }
}

Instant O1Session::now() const {
  if (options_.clock) return options_.clock();
  return std::chrono::time_point_cast<Microseconds>(std::chrono::system_clock::now());
}

// --- Run loop ---------------------------------------------------------------------------------

asio::awaitable<void> O1Session::run(ConnectionGeneration generation) {
  runningGeneration_ = generation;
  for (;;) {
    if (isSet(co_await asio::this_coro::cancellation_state) ||
        generation != connectionGeneration_) {
      co_return;
    }
    // A copy, as a command may change host_ while this loop is suspended.
    const std::string host = trimmed(host_);
    if (host.empty()) {
      setLink(LinkPhase::needsAddress, enterAddressText);
      yieldSnapshot();
      bool cancelled = false;
      try {
        co_await sleepFor(options_.timing.addressRecheck);
      } catch (...) {
        cancelled = true;
      }
      if (cancelled) co_return;
      continue;
    }

    setLink(LinkPhase::connecting, connectingText(host));
    yieldSnapshot();

    // Kept for after the catch block, because C++ forbids co_await inside a handler and the checks
    // below need one.
    std::exception_ptr failure;
    try {
      const WebSocketURL url = makeURL(host, sessionID_);
      linkPort_ = url.port;
      // Half an envelope left from the last connection would otherwise be joined to the first
      // bytes of this one.
      receiveBuffer_.clear();
      std::optional<std::string> pin;
      if (!certificatePin_.empty()) pin = certificatePin_;
      co_await socket_.connect(url, std::move(pin));
      // Returns without an error when a child of the link ends quietly; a current loop reports
      // that below as a printer that stopped answering.
      co_await linkSession();
    } catch (...) {
      failure = std::current_exception();
    }

    const bool current = generation == connectionGeneration_;
    if (!failure) {
      if (current) {
        setLink(LinkPhase::notResponding, stoppedAnsweringText);
        yieldSnapshot();
      }
    } else if (isAborted(failure) && isSet(co_await asio::this_coro::cancellation_state)) {
      // An abort ends the loop here only together with the loop's own cancellation; without one it
      // is handled by the branches below.
      co_return;
    } else if (socketErrorKind(failure) == O1SocketError::Kind::closed) {
      if (!current) co_return;
      setLink(LinkPhase::connecting, reconnectingText(host));
      yieldSnapshot();
    } else if (current) {
      const std::string description = describe(failure);
      writeLog(LogLevel::error, "o1", "O1 connection failed: ", description);
      setLink(LinkPhase::notResponding, description);
      yieldSnapshot();
    }

    // restartTask() and shutDown() raise the generation and then close the socket and fail the
    // waiters themselves, so a stale loop leaves that to them.
    if (generation != connectionGeneration_) co_return;
    socket_.close();
    failAllWaiters(std::make_exception_ptr(O1SocketError::closed()));
    machine_.setLoggedIn(false);
    bool cancelled = false;
    try {
      co_await sleepFor(options_.timing.reconnectPause);
    } catch (...) {
      cancelled = true;
    }
    if (cancelled) co_return;
  }
}

asio::awaitable<void> O1Session::linkSession() {
  // Both run side by side, because the session waits for replies that the receive loop reads from
  // the socket. Whichever ends first ends the link.
  co_await firstToEnd(receiveLoop(), sessionChild());
}

asio::awaitable<void> O1Session::receiveLoop() {
  std::exception_ptr failure;
  try {
    for (;;) {
      if (isSet(co_await asio::this_coro::cancellation_state)) co_return;
      const std::vector<std::uint8_t> message = co_await socket_.receiveMessage();
      // A cancelled loop hands nothing more on.
      if (isSet(co_await asio::this_coro::cancellation_state)) co_return;
      receive(message);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A cancelled loop ends quietly; any other failure, an abort without cancellation included, goes
  // up through linkSession() to run().
  if (isAborted(failure) && isSet(co_await asio::this_coro::cancellation_state)) co_return;
  std::rethrow_exception(failure);
}

asio::awaitable<void> O1Session::sessionChild() {
  std::exception_ptr failure;
  try {
    co_await runSession();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  if (isAborted(failure) && isSet(co_await asio::this_coro::cancellation_state)) co_return;
  std::rethrow_exception(failure);
}

asio::awaitable<void> O1Session::runSession() {
  co_await authenticate();
  // A restart may have come in during the login; without this check the old printer's key hash
  // could be pinned for the new address.
  if (!linkIsCurrent()) throwCancelled();
  adoptCertificatePin();
  setLink(LinkPhase::reachable, "");
  machine_.setLoggedIn(true);
  yieldSnapshot();
  // The first round completes before the ping and poll loops start; the tick then stands at 1, as
  // round 0 is done.
  co_await pollRound(0);
  pollTick_ = 1;
  co_await firstToEnd(keepAlive(), pollLoop());
}

void O1Session::adoptCertificatePin() {
  // A pin that is already set, whether configured or adopted earlier, is not replaced here.
  if (!certificatePin_.empty()) return;
  const std::optional<std::string>& seen = socket_.peerKeyHash();
  if (!seen || seen->empty()) return;
  certificatePin_ = *seen;
  yield(CertificatePinned{certificatePin_});
}

// --- Events -----------------------------------------------------------------------------------

void O1Session::publish(SessionEvent::Payload payload) {
  publish(std::move(payload), connectionGeneration_);
}

void O1Session::publish(SessionEvent::Payload payload, ConnectionGeneration generation) {
  events_.push(SessionEvent{generation, std::move(payload)});
}

// For code that runs inside a loop: the payload is dropped when the link is no longer current,
// while publish() sends regardless.
void O1Session::yield(SessionEvent::Payload payload) {
  if (!linkIsCurrent()) return;
  publish(std::move(payload));
}

void O1Session::yieldSnapshot() {
  yield(machine_.snapshot());
}

// Changes the state machine only; listeners learn of it when a snapshot is published.
void O1Session::setLink(LinkPhase phase, std::string_view message) {
  machine_.setLink(phase, message);
}

}  // namespace tintwell
