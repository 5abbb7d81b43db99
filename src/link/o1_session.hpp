#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/instant.hpp"
#include "base/json_value.hpp"
#include "base/uuid.hpp"
#include "link/incoming_message_buffer.hpp"
#include "link/link_timing.hpp"
#include "link/printer_socket.hpp"
#include "link/session_event.hpp"
#include "link/websocket_url.hpp"
#include "printer/nozzle_check_tracker.hpp"
#include "printer/printer_state_machine.hpp"
#include "printer/push_router.hpp"

namespace tintwell {

// The key the login presents as "userKey" unless configured otherwise. It identifies the kind
// of client to the printer and is no secret of the user's; still, it is never logged.
inline constexpr std::string_view defaultUserKey = "VGludGFMaW5rR3Vlc3Qx";

// The settings of a session's link.
struct O1SessionOptions {
  LinkTiming timing;
  // Sent unchanged as "userKey" by every login.
  std::string userKey = std::string(defaultUserKey);
  // The time for request time stamps and the state machine's dates; the system clock when empty.
  std::function<Instant()> clock;
  // How a printer name becomes addresses; the system's resolver when empty.
  NameLookupStep lookUp;
};

// The one object that talks to the printer.
//
// It runs on its own link thread, one io_context whose single thread serialises everything:
// the commands (posted from any thread), the connect-and-reconnect loop, the receive loop,
// keep-alive, polling and every request. What it learns leaves it as `SessionEvent`s on
// `events()`; it never blocks the caller.
//
// Tasks, all coroutines on the link thread:
//
//   run(generation)                      one per restart generation (`runner_`)
//    └ per connection, first child to end decides:
//        receiveLoop()  |  runSession(): login, round 0, then first child to end decides:
//                                          keepAlive()  |  pollLoop()
//   sendAndWait()                        per request: a waiter woken by its response, a
//                                        failed write, its deadline, a cancellation or a link end
//   restart(...)                         per command that restarts the link
//
// A restart raises `connectionGeneration_`, cancels the running loop, closes the socket, fails
// the waiting requests and waits until every old loop has ended before it resets the state and
// starts the new loop, so at most one loop is ever alive. When another restarting command has
// been given meanwhile, the new loop is left to that command, so no connection is opened only
// to be cancelled at once. Events that a loop would yield after its generation went out of
// date are dropped.
class O1Session {
 public:
  using Options = O1SessionOptions;

  // Sets everything to its initial state; connects nothing until `start()`. `certificatePin`
  // is the key hash the printer was paired with, empty when none is known yet.
  O1Session(std::string host, std::string pairingToken, std::string certificatePin = {},
            Options options = {});
  // Stops the link and waits until everything on the link thread has ended.
  ~O1Session();
  O1Session(const O1Session&) = delete;
  O1Session& operator=(const O1Session&) = delete;

  // The event stream; the session never closes it.
  SessionEventQueue& events() { return events_; }

  // --- Commands: callable from any thread, never waiting -----------------------------------
  //
  // Those that restart the link hand back the connection generation they started, known once
  // the restart has begun on the link thread; events of older generations belong to the link
  // before it. A command that does not restart gives the generation that stays current.

  // Starts the loop unless one was started since the last restart.
  void start();
  // A new address (trimmed); the same address again does nothing at all.
  std::future<ConnectionGeneration> updateHost(std::string host);
  // The setup sheet's connect: restarts even with the same address.
  std::future<ConnectionGeneration> reconnect(std::string host);
  // After a restored backup: address, pairing token and certificate pin at once.
  std::future<ConnectionGeneration> configure(std::string host, std::string pairingToken,
                                              std::string certificatePin);
  // A full refresh at the poll loop's next step.
  void pollNow();
  // "Disconnect printer": no address, no tokens, no pin. A forgetting restart drops the
  // credentials as soon as it is taken up, so a command given right after it (a new address)
  // never reaches a printer with the old token or pin.
  std::future<ConnectionGeneration> forget();
  std::future<ConnectionGeneration> restart(std::string message, bool forgetPairing);

  // --- Pure parts, public for tests --------------------------------------------------------

  // The WebSocket URL of a printer address; throws O1SocketError::invalidAddress.
  static WebSocketURL makeURL(std::string_view host, const UUID& sessionID);
  // The text of a request; the session token is left out while empty.
  static std::string makeRequest(std::int64_t id, std::string_view url, const JSONValue& data,
                                 std::string_view sessionToken, Instant now);
  // The id after `id`: 1 to 65499, then 1 again.
  static std::int64_t transactionAfter(std::int64_t id);
  static constexpr std::int64_t maxTransactionID = 65499;

  // --- For tests: a copy of the session's state, taken on the link thread ------------------

  struct State {
    std::string host;
    std::string pairingToken;
    std::string sessionToken;
    std::string certificatePin;
    bool includeTokenField = true;
    ConnectionGeneration connectionGeneration = 0;
    std::int64_t nextTransaction = 1;
    bool pollImmediately = false;
    std::size_t waitingRequests = 0;
    UUID sessionID;
    // Run loops not ended yet, now and at most at any one time since the session was made.
    std::size_t runLoops = 0;
    std::size_t mostRunLoops = 0;
    // Delayed "Job paused" events whose wait has not ended yet, cancelled or not.
    std::size_t pendingPauses = 0;
  };
  // Must not be called from the link thread.
  State inspect();
  void setNextTransactionForTesting(std::int64_t id);
  // Sends one request on the current link, as the session's own requests go, and hands back
  // its outcome: the response's data or the error.
  std::future<JSONValue> requestForTesting(std::string url, JSONValue data,
                                           LinkTiming::Duration timeout);

 private:
  struct Runner;
  struct Waiter;
  // The delayed "Job paused" event. Cancelling it also sets the flag, since a timer that has
  // already expired can no longer be stopped. It goes out under the generation of the link
  // whose push scheduled it, however many restarts came between.
  struct PendingPause {
    asio::cancellation_signal signal;
    bool cancelled = false;
    ConnectionGeneration generation = 0;
  };
  using Duration = LinkTiming::Duration;
  using Apply = void (*)(PrinterStateMachine&, const JSONValue&, Instant);

  // Lifecycle and run loop (o1_session.cpp).
  void postRestartCommand(std::function<void()> command);
  void dropPairing();
  void startOnLink();
  asio::awaitable<void> restartTask(std::string message, bool forgetPairing,
                                    std::shared_ptr<std::promise<ConnectionGeneration>> started);
  asio::awaitable<void> run(ConnectionGeneration generation);
  asio::awaitable<void> linkSession();
  asio::awaitable<void> receiveLoop();
  asio::awaitable<void> sessionChild();
  asio::awaitable<void> runSession();
  void adoptCertificatePin();
  void shutDown();
  void cancelPauseTask();
  Instant now() const;

  // Requests and responses (o1_session_requests.cpp).
  std::int64_t takeTransaction();
  std::string makeRequest(std::int64_t id, std::string_view url, const JSONValue& data) const;
  asio::awaitable<JSONValue> sendAndWait(std::int64_t id, std::string payload, Duration timeout);
  asio::awaitable<JSONValue> request(std::string_view url, JSONValue data, Duration timeout);
  asio::awaitable<void> writeRequest(std::int64_t id, std::vector<std::uint8_t> frame);
  asio::awaitable<void> testRequest(std::string url, JSONValue data, Duration timeout,
                                    std::shared_ptr<std::promise<JSONValue>> outcome);
  bool resumeWaiter(std::int64_t id, std::optional<JSONValue> value, std::exception_ptr error);
  void receive(std::span<const std::uint8_t> message);
  void handleMessage(const JSONValue& message);
  void failAllWaiters(const std::exception_ptr& error);

  // Pushed reports and notifications, job process events (o1_session_pushes.cpp).
  struct PushSink;
  void handlePush(const JSONValue& message);
  void schedulePausedEvent(std::string taskID);
  asio::awaitable<void> emitPausedEvent(std::shared_ptr<PendingPause> pause, std::string taskID);

  // Login and pairing (o1_session_login.cpp).
  asio::awaitable<void> authenticate();
  asio::awaitable<void> login(bool includeToken);
  asio::awaitable<JSONValue> sendLogin(bool includeToken);
  asio::awaitable<void> pairWithButton();
  asio::awaitable<void> applyAuthResult(JSONValue result);
  asio::awaitable<JSONValue> waitForButtonConfirmation();

  // Keep-alive and polling (o1_session_polling.cpp).
  asio::awaitable<void> keepAlive();
  asio::awaitable<void> pollLoop();
  asio::awaitable<void> pollRound(std::int64_t tick);
  asio::awaitable<void> fullRefresh();
  asio::awaitable<void> poll(std::string_view url, Apply apply);
  asio::awaitable<void> pollTaskList();

  // Events. `yield` is for the link's own code: it drops what an outdated loop would say.
  void yield(SessionEvent::Payload payload);
  // Whether the loop alive now belongs to the latest restart.
  bool linkIsCurrent() const { return runningGeneration_ == connectionGeneration_; }
  void yieldSnapshot();
  void publish(SessionEvent::Payload payload);
  void publish(SessionEvent::Payload payload, ConnectionGeneration generation);
  void setLink(LinkPhase phase, std::string_view message);

  // The link thread's context; declared first so that it outlives everything bound to it.
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  Options options_;
  SessionEventQueue events_;

  // Fields, touched on the link thread only.
  PrinterSocket socket_;
  const UUID sessionID_;
  std::string host_;
  std::string pairingToken_;
  std::string sessionToken_;
  std::string certificatePin_;
  bool includeTokenField_ = true;
  PrinterStateMachine machine_;
  std::shared_ptr<Runner> runner_;
  std::vector<std::shared_ptr<Runner>> stopping_;  // cancelled loops not ended yet
  std::size_t runLoops_ = 0;
  std::size_t mostRunLoops_ = 0;
  // Restarting commands given but not yet taken up on the link thread (counted by the caller,
  // before the command is posted), and whether a restart left the next loop to one of them.
  std::atomic<int> restartsQueued_{0};
  bool startLeftToQueued_ = false;
  std::unordered_map<std::int64_t, Waiter*> waiters_;
  std::int64_t nextTransaction_ = 1;
  IncomingMessageBuffer receiveBuffer_;
  std::int64_t pollTick_ = 0;
  bool pollImmediately_ = false;
  std::shared_ptr<PendingPause> pauseTask_;
  std::size_t pendingPauses_ = 0;
  JobProcessState jobProcess_;  // pause flag and nozzle checks
  UUIDSource newEventID_ = UUID::random;
  ConnectionGeneration connectionGeneration_ = 0;
  ConnectionGeneration runningGeneration_ = 0;  // of the loop alive now, if any
  std::uint16_t linkPort_ = 0;                  // the port of the current connection attempt
  bool shutDown_ = false;

  std::thread thread_;
};

}  // namespace tintwell
