/*
 * Drives PrinterSocket over real local connections to a fake printer, from TLS and the upgrade
 * through framed messages to the ways a link can end. The socket's coroutines run on an io_context
 * that advances only while a test runs it, so the helpers spawn a task, run the context until the
 * task ends and pass its error on. The later tests replace the name lookup with a scripted one
 * that can hang, to show that connect does not depend on a lookup returning. Each fixture closes
 * its socket and lets the coroutines finish before it is destroyed.
 */
#include "link/printer_socket.hpp"

#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <string>

#include "fake_printer/fake_printer.hpp"
#include "link/message_envelope.hpp"
#include "link/o1_socket_error.hpp"
#include "link/websocket_frame.hpp"
#include "scripted_lookups.hpp"

namespace tintwell {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using fake::FakePrinter;
using fake::UpgradeReply;
using lookup_testing::ScriptedLookups;
using lookup_testing::waitForNoLookupRunning;

Bytes bytesOf(std::string_view s) {
  return Bytes(s.begin(), s.end());
}
std::string textOf(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Holds one context, one fake printer and one socket per test. A coroutine makes progress only
// inside run() or where a test runs the context itself.
class PrinterSocketTest : public ::testing::Test {
 protected:
  // Runs `task` on the test's io_context until it ends, and rethrows what it threw.
  void run(asio::awaitable<void> task) {
    std::exception_ptr error;
    bool done = false;
    // The handler writes to locals of this call, which is why the loop below keeps going until it
    // has run.
    asio::co_spawn(ioc, std::move(task), [&](std::exception_ptr e) {
      error = e;
      done = true;
    });
    // A context that ran out of work stays stopped, and without restart() the next run would
    // return at once.
    ioc.restart();
    // Each turn of the loop waits at most 100 ms, so the limit is noticed even when no handler
    // becomes ready.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!done && std::chrono::steady_clock::now() < limit) ioc.run_one_for(100ms);
    ASSERT_TRUE(done) << "the task did not end";
    if (error) std::rethrow_exception(error);
  }

  template <class T>
  T result(asio::awaitable<T> task) {
    // The optional lets T be a type without a default constructor. It stays empty if the task did
    // not end, and value() then throws.
    std::optional<T> out;
    // The lambda takes everything as parameters because those are kept in the coroutine's frame,
    // whereas captures would belong to the lambda object. The reference to out is good until run()
    // returns.
    run([](asio::awaitable<T> t, std::optional<T>& o) -> asio::awaitable<void> {
      o = co_await std::move(t);
    }(std::move(task), out));
    return std::move(out.value());
  }

  // The O1SocketError that `task` ends with; nothing when it ends otherwise.
  std::optional<O1SocketError> socketError(asio::awaitable<void> task) {
    try {
      // Exceptions of other types are not caught here and reach the test.
      run(std::move(task));
    } catch (const O1SocketError& e) {
      return e;
    }
    return std::nullopt;
  }

  void TearDown() override {
    // Closing comes first, so that pending reads and timers end and the run below has something to
    // finish.
    socket.close();
    ioc.restart();
    ioc.run_for(2s);  // lets every coroutine of the socket finish
  }

  WebSocketURL url() const { return *WebSocketURL::parse(printer.url()); }

  void connect() { run(socket.connect(url())); }

  // Declared before the socket, so the context is destroyed after it and outlives the executor the
  // socket holds.
  asio::io_context ioc;
  FakePrinter printer;
  PrinterSocket socket{ioc.get_executor()};
};

TEST_F(PrinterSocketTest, UpgradesAndCarriesMessagesBothWays) {
  connect();
  EXPECT_TRUE(socket.isOpen());
  EXPECT_EQ(socket.peerKeyHash(), printer.keyHash());
  EXPECT_EQ(socket.peerKeyHash()->size(), 64u);

  // The fake notes its reply once Beast has written it, which may be after we have read it.
  EXPECT_TRUE(printer.waitUntil([&] { return printer.connection(1).upgraded; }));
  const auto record = printer.connection(1);
  EXPECT_TRUE(record.upgradeProblems.empty()) << record.upgradeProblems.front();

  // An envelope from us, decoded by the fake's own code.
  const Bytes json = bytesOf(R"({"type":"request","url":"/v1/user/ping"})");
  run(socket.write(webSocketFrame(opcode::binary, encodeEnvelope(json, envelopeTypeJSON, true))));
  // The write ending on our side does not mean that the fake has read the message yet.
  ASSERT_TRUE(printer.waitForMessages(1));
  const auto received = printer.messages().front();
  EXPECT_EQ(received.problem, "");
  ASSERT_TRUE(received.json);
  EXPECT_EQ((*received.json)["url"], "/v1/user/ping");

  // And one from the fake, through Beast.
  printer.sendEnvelope({{"type", "response"}, {"code", 0}});
  const Bytes message = result(socket.receiveMessage());
  const auto decoded = decodeEnvelopes(message);
  ASSERT_EQ(decoded.envelopes.size(), 1u);
  // The keys come back in sorted order, code before type, although they were given the other way
  // round.
  EXPECT_EQ(textOf(decoded.envelopes[0].payload), R"({"code":0,"type":"response"})");
}

TEST_F(PrinterSocketTest, MatchingPinIsAccepted) {
  run(socket.connect(url(), FakePrinter::primaryKeyHash()));
  EXPECT_TRUE(socket.isOpen());
}

TEST_F(PrinterSocketTest, ChangedCertificateFailsBeforeAnyUpgradeByte) {
  // The fake now shows a certificate with another key than the one pinned below.
  printer.useAlternateCertificate(true);
  const auto error = socketError(socket.connect(url(), FakePrinter::primaryKeyHash()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::certificateChanged);
  EXPECT_STREQ(error->what(),
               "The printer's certificate has changed. Disconnect the printer in Settings and "
               "pair it again.");
  // The hash of the refused certificate is still kept, so a caller can see which key was
  // presented.
  EXPECT_EQ(socket.peerKeyHash(), FakePrinter::alternateKeyHash());
  EXPECT_NE(FakePrinter::alternateKeyHash(), FakePrinter::primaryKeyHash());

  socket.close();
  // The record is read only after the connection has ended, when no further bytes can arrive to
  // change it.
  ASSERT_TRUE(printer.waitForConnectionEnded(1));
  const auto record = printer.connection(1);
  // TLS completed and yet no request byte arrived, which places the pin check between the two
  // steps.
  EXPECT_TRUE(record.tlsCompleted);
  EXPECT_EQ(record.requestBytes, 0u);
  EXPECT_EQ(record.upgradeRequest, "");
}

TEST_F(PrinterSocketTest, RefusedUpgrades) {
  struct Case {
    UpgradeReply reply;
    std::string text;
  };
  const Case cases[] = {
      {UpgradeReply::forbidden, "The printer refused the connection (HTTP/1.1 403 Forbidden)."},
      {UpgradeReply::noStatus, "The printer refused the connection (no status)."},
      {UpgradeReply::endlessHeader,
       "The printer refused the connection (the printer did not complete the WebSocket "
       "handshake)."},
      {UpgradeReply::wrongAcceptKey, "The printer refused the connection (invalid accept key)."},
  };
  // The same socket goes through all cases, so a refused upgrade must leave it fit for the next
  // connect.
  for (const auto& c : cases) {
    printer.setUpgradeReply(c.reply);
    const auto error = socketError(socket.connect(url()));
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->kind(), O1SocketError::Kind::handshake);
    EXPECT_EQ(std::string(error->what()), c.text);
    EXPECT_FALSE(socket.isOpen());
  }
}

TEST_F(PrinterSocketTest, ReplyOfExactlyTheLimitReadsOn) {
  // The counterpart of the endlessHeader case: that reply must end in an error, while this one
  // must still lead to an open link.
  printer.setUpgradeReply(UpgradeReply::limitThenAccept);
  connect();
  EXPECT_TRUE(socket.isOpen());
}

// A read of the upgrade reply can take in bytes behind its end. Those belong to the first frame
// and must reach receiveMessage().
TEST_F(PrinterSocketTest, FirstFrameInTheReplysWriteIsKept) {
  printer.setUpgradeReply(UpgradeReply::acceptWithFrame);
  printer.setFirstFrame(fake::serverFrame(opcode::binary, "first"));
  connect();
  EXPECT_EQ(textOf(result(socket.receiveMessage())), "first");
}

TEST_F(PrinterSocketTest, OneDeadlineCoversEveryStep) {
  // One socket with a 300 ms deadline serves all three parts, each of which gets stuck at a
  // different step of connect.
  PrinterSocket quick(ioc.get_executor(), {.connectDeadline = 300ms, .connectRetryPause = 50ms});
  const std::string portText =
      "The printer did not answer on port " + std::to_string(printer.port()) + ".";

  // The upgrade reply never comes.
  printer.setUpgradeReply(UpgradeReply::silent);
  auto error = socketError(quick.connect(url()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::timeout);
  EXPECT_EQ(std::string(error->what()), portText);
  ASSERT_TRUE(printer.waitForConnectionEnded(1));  // the attempt was cancelled
  // The request itself was in order, so the time-out comes from the missing reply alone.
  EXPECT_TRUE(printer.connection(1).upgradeProblems.empty());

  // TLS never completes.
  printer.setStallTls(true);
  error = socketError(quick.connect(url()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::timeout);

  // Nothing listens: the attempts are refused until the deadline passes.
  std::uint16_t freePort = 0;
  {
    // Port 0 lets the system pick a free port. The acceptor closes at the end of the block, which
    // leaves a port where nothing listens.
    asio::ip::tcp::acceptor probe(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    freePort = probe.local_endpoint().port();
  }
  WebSocketURL nowhere = url();
  nowhere.port = freePort;
  error = socketError(quick.connect(nowhere));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::timeout);
  // The error names the port that was tried, not the one of the fake printer.
  EXPECT_EQ(error->port(), freePort);
}

TEST_F(PrinterSocketTest, InvalidAddressOpensNothing) {
  // The URL is put together by hand, so connect has to reject the space in the host itself.
  const auto error = socketError(socket.connect(WebSocketURL{"bad host", 28900, "/", {}}));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::invalidAddress);
  EXPECT_EQ(printer.connectionCount(), 0);
}

TEST_F(PrinterSocketTest, FragmentedMessageWithPingComesBackWholeAndThePongEchoes) {
  connect();
  // Control frames may stand between the fragments of a message. The parts Hel, lo and world must
  // join up, the ping must be answered with its own text, and the pong must leave no trace.
  printer.sendRaw(concat({
                      fake::serverFrame(opcode::text, "Hel", false),
                      fake::serverFrame(opcode::ping, "are you there"),
                      fake::serverFrame(opcode::continuation, "lo ", false, true),
                      fake::serverFrame(opcode::pong, "ignored"),
                      fake::serverFrame(opcode::continuation, "world"),
                  }),
                  1);
  EXPECT_EQ(textOf(result(socket.receiveMessage())), "Hello world");
  // The pong travels back separately from the message, so the fake may not have read it yet.
  ASSERT_TRUE(printer.waitUntil([&] { return !printer.connection(1).pongs.empty(); }));
  const auto pongs = printer.connection(1).pongs;
  ASSERT_EQ(pongs.size(), 1u);
  EXPECT_EQ(textOf(pongs[0]), "are you there");
}

TEST_F(PrinterSocketTest, EveryLengthFormArrivesByteByByte) {
  connect();
  // 125 is the largest length that fits the short form of a frame header; 200 already needs the
  // 16-bit form.
  const Bytes shortPayload(125, 'a');
  const Bytes mediumPayload(200, 'b');
  // The 64-bit form for a short payload is read as it stands.
  const Bytes longForm = concat({fake::frameHeaderDeclaring(opcode::binary, 5), bytesOf("cdefg")});
  // The three frames leave as one run of bytes, so the socket must find each boundary by itself
  // and return one message per call.
  printer.sendRaw(concat({fake::serverFrame(opcode::binary, shortPayload),
                          fake::serverFrame(opcode::binary, mediumPayload, true, true), longForm}),
                  1);
  EXPECT_EQ(result(socket.receiveMessage()), shortPayload);
  EXPECT_EQ(result(socket.receiveMessage()), mediumPayload);
  EXPECT_EQ(textOf(result(socket.receiveMessage())), "cdefg");

  // 65539 bytes are more than 16 bits can count, so this frame needs the 64-bit form. The bytes
  // count up and start again after 255, so a lost or shifted piece shows.
  Bytes large(65536 + 3);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i);
  printer.sendRaw(fake::serverFrame(opcode::binary, large), 1000);
  EXPECT_EQ(result(socket.receiveMessage()), large);
}

TEST_F(PrinterSocketTest, HugeDeclaredLengthClosesTheLink) {
  connect();
  // The WebSocket protocol does not allow the top bit of a 64-bit length. Only the header is sent,
  // so a socket that waited for the payload would hang here.
  printer.sendRaw(fake::frameHeaderDeclaring(opcode::binary, std::uint64_t{1} << 63));
  // The wrapper drops the received bytes, as socketError() takes a task without a result. The
  // socket is a parameter so that the coroutine's frame holds the reference.
  const auto error = socketError(
      [](PrinterSocket& s) -> asio::awaitable<void> { co_await s.receiveMessage(); }(socket));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::closed);
  EXPECT_FALSE(socket.isOpen());
  EXPECT_TRUE(printer.waitForConnectionEnded(1));
}

TEST_F(PrinterSocketTest, CloseFrameAndEndOfStreamGiveClosed) {
  const auto receiveError = [this] {
    return socketError(
        [](PrinterSocket& s) -> asio::awaitable<void> { co_await s.receiveMessage(); }(socket));
  };
  connect();
  // The two bytes are the close code: 3 * 256 + 232 = 1000, a normal closure.
  printer.sendRaw(fake::serverFrame(opcode::close, Bytes{0x03, 0xE8}));
  auto error = receiveError();
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(error->what()), "The printer closed the connection.");
  EXPECT_FALSE(socket.isOpen());
  EXPECT_TRUE(printer.waitForConnectionEnded(1));

  // A socket whose link was closed by the printer can connect again.
  connect();
  // Here the stream ends without a close frame, and the caller must see the same kind of error.
  printer.dropConnection();
  error = receiveError();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::closed);
  EXPECT_FALSE(socket.isOpen());

  // Nothing more works on a closed socket.
  socket.close();
  error = receiveError();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::closed);
  error = socketError(socket.write(webSocketFrame(opcode::binary, bytesOf("x"))));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::closed);
}

// A coroutine that waits `delay`, then closes the socket.
asio::awaitable<void> closeAfter(PrinterSocket& socket, std::chrono::milliseconds delay) {
  // The timer lives in the coroutine's frame, but the socket is only referred to and must outlive
  // the wait.
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(asio::use_awaitable);
  socket.close();
}

TEST_F(PrinterSocketTest, CloseFromAnotherCoroutineEndsPendingWaits) {
  // A pending receive.
  connect();
  // Only queued here; it starts to run once socketError() runs the context, side by side with the
  // receive.
  asio::co_spawn(ioc, closeAfter(socket, 50ms), asio::detached);
  auto error = socketError(
      [](PrinterSocket& s) -> asio::awaitable<void> { co_await s.receiveMessage(); }(socket));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::closed);

  // A pending connect, long before its deadline.
  printer.setUpgradeReply(UpgradeReply::silent);
  // The 200 ms give connect time to get under way. The kind must be closed and not timeout, which
  // tells this ending from a passed deadline.
  asio::co_spawn(ioc, closeAfter(socket, 200ms), asio::detached);
  error = socketError(socket.connect(url()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::closed);
}

TEST_F(PrinterSocketTest, CancelledReceiveEndsWithOperationAborted) {
  connect();
  asio::cancellation_signal signal;
  std::exception_ptr error;
  bool done = false;
  // The slot is bound to the completion handler, which is how asio passes the signal on to the
  // coroutine.
  asio::co_spawn(ioc, socket.receiveMessage(),
                 asio::bind_cancellation_slot(signal.slot(), [&](std::exception_ptr e, Bytes) {
                   error = e;
                   done = true;
                 }));
  ioc.restart();
  // Lets the receive start and wait for data. Were it done already, the signal would have nothing
  // to cancel.
  ioc.run_for(50ms);
  ASSERT_FALSE(done);
  // emit() only asks for the end; the handler runs later on the context, hence the loop.
  signal.emit(asio::cancellation_type::terminal);
  while (!done) ioc.run_one_for(100ms);
  ASSERT_TRUE(error);
  try {
    std::rethrow_exception(error);
  } catch (const asio::system_error& e) {
    // A cancelled receive ends with asio's own error and not with O1SocketError, so it can be told
    // from a closed link.
    EXPECT_EQ(e.code(), asio::error::operation_aborted);
  }
}

asio::awaitable<void> writeEnvelope(PrinterSocket& socket, std::size_t size, std::uint8_t fill) {
  // Kept in the coroutine's frame, so the bytes stay in place until the write has ended.
  const Bytes payload(size, fill);
  co_await socket.write(webSocketFrame(opcode::binary, encodeEnvelope(payload, 4, true)));
}

TEST_F(PrinterSocketTest, ConcurrentWritersNeverInterleave) {
  connect();
  int finished = 0;
  // Six writes of about 300000 bytes start together. Each has its own length and letter, so bytes
  // from another writer would be noticed.
  for (std::uint8_t i = 0; i < 6; ++i) {
    asio::co_spawn(ioc, writeEnvelope(socket, 300000 + i, static_cast<std::uint8_t>('a' + i)),
                   [&](std::exception_ptr e) {
                     EXPECT_FALSE(e);
                     ++finished;
                   });
  }
  ioc.restart();
  while (finished < 6) ioc.run_one_for(100ms);
  ASSERT_TRUE(printer.waitForMessages(6));
  const auto messages = printer.messages();
  // Message i must come from writer i, so writes go out whole and in the order they were started.
  // Writer 2, for example, sends 300002 times the letter c.
  for (std::size_t i = 0; i < 6; ++i) {
    // The payload is plain letters, so this complaint is the expected one: it is made about the
    // content, after the envelope was read.
    EXPECT_EQ(messages[i].problem, "payload is not JSON") << i;  // a whole, valid envelope
    ASSERT_TRUE(messages[i].envelope);
    EXPECT_EQ(messages[i].envelope->payload, Bytes(300000 + i, static_cast<std::uint8_t>('a' + i)));
  }
}

// --- Name lookups -----------------------------------------------------------------------------
//
// The lookups below never reach a resolver: the scripted step answers every name with
// 127.0.0.1, and holds the ones it is told to until the test lets them go.

std::optional<O1SocketError::Kind> socketErrorKind(const std::exception_ptr& error) {
  // No error and an error of another type both give nothing, so comparing with a kind fails for
  // either.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const O1SocketError& e) {
    return e.kind();
  } catch (...) {
  }
  return std::nullopt;
}

// Adds lookups that the test controls. Names listed in hanging are held back until released, and
// other names are answered at once.
class PrinterSocketLookupTest : public PrinterSocketTest {
 protected:
  void TearDown() override {
    // The base goes first, so the socket and its coroutines are finished while the lookups may
    // still hang.
    PrinterSocketTest::TearDown();
    // No lookup thread of this test may outlive it.
    hanging.releaseAll();
    EXPECT_TRUE(waitForNoLookupRunning());
  }

  // Static and with the script as a parameter, so a test can use its own lookups in place of the
  // shared ones.
  static PrinterSocket::Options options(std::chrono::milliseconds deadline,
                                        ScriptedLookups& lookups) {
    return {.connectDeadline = deadline, .connectRetryPause = 50ms, .lookUp = lookups.step()};
  }
  PrinterSocket::Options options(std::chrono::milliseconds deadline) {
    return options(deadline, hanging);
  }

  WebSocketURL named(std::string host) const {
    WebSocketURL u = url();
    u.host = std::move(host);
    return u;
  }

  // Runs the test's io_context until `condition` holds; false if it did not within a
  // generous limit.
  bool runUntil(const std::function<bool()>& condition) {
    ioc.restart();
    const auto limit = std::chrono::steady_clock::now() + 20s;
    // The condition is tested before any handler runs, so one that already holds leaves the
    // context untouched.
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= limit) return false;
      ioc.run_one_for(10ms);
    }
    return true;
  }

  // Runs one connect to its end and hands back what it threw. With `whenLookingUp`, that is
  // called once `lookups` has begun a further lookup (unless connect ended before). A connect
  // that still waits after a generous limit fails the test: it waited for the lookups, which
  // are then let go so that it can end.
  std::exception_ptr attempt(PrinterSocket& s, WebSocketURL target, ScriptedLookups& lookups,
                             const std::function<void()>& whenLookingUp = {},
                             asio::cancellation_slot slot = {}) {
    // Counted before connect starts, so that lookups from earlier attempts are not taken for this
    // one.
    const std::size_t askedBefore = lookups.asked().size();
    std::exception_ptr error;
    bool done = false;
    asio::co_spawn(ioc, s.connect(std::move(target)),
                   asio::bind_cancellation_slot(slot, [&](std::exception_ptr e) {
                     error = e;
                     done = true;
                   }));
    if (whenLookingUp) {
      EXPECT_TRUE(runUntil([&] { return done || lookups.asked().size() > askedBefore; }));
      // A connect that has already ended has no wait left to interrupt, so the callback is
      // skipped.
      if (!done) whenLookingUp();
    }
    if (!runUntil([&] { return done; })) {
      ADD_FAILURE() << "connect waited for the lookup";
      lookups.releaseAll();
      // The handler writes to locals of this call, so the call must see it run before it returns,
      // even after the failure above.
      EXPECT_TRUE(runUntil([&] { return done; }));
    }
    // Null means that connect succeeded.
    return error;
  }

  ScriptedLookups hanging{{"printer.test"}};
};

TEST_F(PrinterSocketLookupTest, AbandonedLookupEndsTheAttemptAtOnce) {
  enum class Ending { deadline, close, cancellation };
  for (const Ending ending : {Ending::deadline, Ending::close, Ending::cancellation}) {
    SCOPED_TRACE(static_cast<int>(ending));
    ScriptedLookups lookups{{"printer.test"}};
    // Only the deadline case gets a short limit. The others have 20 s, so their end must come from
    // the close or the signal.
    PrinterSocket s(ioc.get_executor(), options(ending == Ending::deadline ? 300ms : 20s, lookups));
    asio::cancellation_signal signal;
    // For the deadline case the callback does nothing, and time alone ends the attempt.
    const auto error = attempt(
        s, named("printer.test"), lookups,
        [&] {
          if (ending == Ending::close) s.close();
          if (ending == Ending::cancellation) signal.emit(asio::cancellation_type::terminal);
        },
        signal.slot());

    // It ended while its lookup still hangs.
    EXPECT_EQ(lookups.returned(), 0u);
    ASSERT_TRUE(lookups.waitForAsked(1));
    EXPECT_EQ(lookups.asked(), std::vector<std::string>{"printer.test"});
    ASSERT_TRUE(error);
    if (ending == Ending::cancellation) {
      try {
        std::rethrow_exception(error);
      } catch (const asio::system_error& e) {
        EXPECT_EQ(e.code(), asio::error::operation_aborted);
      } catch (...) {
        ADD_FAILURE() << "not operation_aborted";
      }
    } else {
      // A passed deadline and a close must stay apart in the kind of error, though both abandon
      // the same lookup.
      EXPECT_EQ(socketErrorKind(error), ending == Ending::deadline ? O1SocketError::Kind::timeout
                                                                   : O1SocketError::Kind::closed);
    }
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(printer.connectionCount(), 0);
  }
}

TEST_F(PrinterSocketLookupTest, NextAttemptsGoAheadWhileAnAbandonedLookupHangs) {
  PrinterSocket s(ioc.get_executor(), options(20s));
  // Closing during the lookup leaves a thread that still hangs, which is the starting point for
  // the attempts below.
  EXPECT_EQ(socketErrorKind(attempt(s, named("printer.test"), hanging, [&] { s.close(); })),
            O1SocketError::Kind::closed);

  // An address needs no lookup; another name is not queued behind the hanging one.
  for (const std::string host : {"127.0.0.1", "ready.test"}) {
    // The second round connects a socket that is still open from the first, which makes two
    // connections in all.
    EXPECT_FALSE(attempt(s, named(host), hanging)) << host;
    EXPECT_TRUE(s.isOpen()) << host;
  }
  EXPECT_EQ(hanging.asked(), (std::vector<std::string>{"printer.test", "ready.test"}));
  // Only ready.test has returned; printer.test is still held.
  EXPECT_EQ(hanging.returned(), 1u);
  EXPECT_EQ(printer.connectionCount(), 2);

  // The abandoned answer, once it comes, leaves the open link alone.
  hanging.releaseAll();
  ASSERT_TRUE(waitForNoLookupRunning());
  ioc.restart();
  // poll() runs whatever the late answer may have queued, without waiting for more. Only then does
  // the check of the open link mean something.
  ioc.poll();
  EXPECT_TRUE(s.isOpen());
  printer.sendEnvelope({{"type", "response"}});
  EXPECT_FALSE(result(s.receiveMessage()).empty());
  EXPECT_EQ(printer.connectionCount(), 2);
}

TEST_F(PrinterSocketLookupTest, AnswerAfterTheSocketAndItsContextAreGoneIsDropped) {
  {
    // Declared before the socket so that it is destroyed after it. Both are gone at the end of the
    // block, while the lookup still hangs.
    asio::io_context own;
    PrinterSocket s(own.get_executor(), options(20s));
    bool done = false;
    asio::co_spawn(own, s.connect(named("printer.test")), [&](std::exception_ptr) { done = true; });
    // The fixture's runUntil() runs the shared context, so this one needs a loop of its own.
    const auto runOwnUntil = [&own](const std::function<bool()>& condition) {
      const auto limit = std::chrono::steady_clock::now() + 20s;
      while (!condition() && std::chrono::steady_clock::now() < limit) own.run_one_for(10ms);
      return condition();
    };
    EXPECT_TRUE(runOwnUntil([&] { return !hanging.asked().empty(); }));
    s.close();
    // The handler refers to done, so connect must end inside this block even when the test has
    // failed.
    if (!runOwnUntil([&] { return done; })) {
      ADD_FAILURE() << "connect waited for the lookup";
      hanging.releaseAll();
      EXPECT_TRUE(runOwnUntil([&] { return done; }));
    }
    EXPECT_EQ(hanging.returned(), 0u);
  }
  // The lookup thread finishes with nothing left to answer to.
  hanging.releaseAll();
  // The released lookup has to end by itself here, as the context that would have received its
  // answer no longer exists.
  EXPECT_TRUE(waitForNoLookupRunning());
  EXPECT_EQ(hanging.returned(), 1u);
}

TEST_F(PrinterSocketLookupTest, LookupsBeyondTheBoundWaitForAFreeThread) {
  // Every thread taken by a lookup that was abandoned but still hangs.
  PrinterSocket s(ioc.get_executor(), options(300ms));
  // Each attempt gives up after 300 ms, but its lookup keeps its thread. The empty callback makes
  // attempt() first wait until the lookup has begun or the connect has ended.
  for (std::size_t i = 0; i < maxRunningNameLookups; ++i) {
    EXPECT_EQ(socketErrorKind(attempt(s, named("printer.test"), hanging, [] {})),
              O1SocketError::Kind::timeout);
  }
  ASSERT_TRUE(hanging.waitForAsked(maxRunningNameLookups));
  EXPECT_EQ(runningNameLookups(), maxRunningNameLookups);

  // One more waits for a thread until its deadline; abandoned, it is never looked up.
  EXPECT_EQ(socketErrorKind(attempt(s, named("late.test"), hanging)), O1SocketError::Kind::timeout);

  // One that is still waiting when a thread comes free is looked up on it.
  PrinterSocket patient(ioc.get_executor(), options(20s));
  std::exception_ptr failure;
  bool done = false;
  asio::co_spawn(ioc, patient.connect(named("ready.test")), [&](std::exception_ptr e) {
    failure = e;
    done = true;
  });
  // Frees a single thread; the other lookups go on hanging, so ready.test can only run on this
  // one.
  hanging.releaseOne();
  if (!runUntil([&] { return done; })) {
    ADD_FAILURE() << "the waiting lookup never ran";
    hanging.releaseAll();
    EXPECT_TRUE(runUntil([&] { return done; }));
  }
  EXPECT_FALSE(failure);
  EXPECT_TRUE(patient.isOpen());

  // The list holds one printer.test per thread and then ready.test. The absence of late.test shows
  // that a lookup given up while it waited for a thread was not started later.
  std::vector<std::string> expected(maxRunningNameLookups, "printer.test");
  expected.push_back("ready.test");
  EXPECT_EQ(hanging.asked(), expected);
  // The two that returned are the released printer.test and ready.test.
  EXPECT_EQ(hanging.returned(), 2u);
}

}  // namespace
}  // namespace tintwell
