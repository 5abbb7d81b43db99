#include "link/printer_socket.hpp"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <string>

#include "fake_printer/fake_printer.hpp"
#include "link/message_envelope.hpp"
#include "link/o1_socket_error.hpp"
#include "link/websocket_frame.hpp"

namespace tintwell {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using fake::FakePrinter;
using fake::UpgradeReply;

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class PrinterSocketTest : public ::testing::Test {
 protected:
  // Runs `task` on the test's io_context until it ends, and rethrows what it threw.
  void run(asio::awaitable<void> task) {
    std::exception_ptr error;
    bool done = false;
    asio::co_spawn(ioc, std::move(task), [&](std::exception_ptr e) {
      error = e;
      done = true;
    });
    ioc.restart();
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!done && std::chrono::steady_clock::now() < limit) ioc.run_one_for(100ms);
    ASSERT_TRUE(done) << "the task did not end";
    if (error) std::rethrow_exception(error);
  }

  template <class T>
  T result(asio::awaitable<T> task) {
    std::optional<T> out;
    run([](asio::awaitable<T> t, std::optional<T>& o) -> asio::awaitable<void> {
      o = co_await std::move(t);
    }(std::move(task), out));
    return std::move(out.value());
  }

  // The O1SocketError that `task` ends with; nothing when it ends otherwise.
  std::optional<O1SocketError> socketError(asio::awaitable<void> task) {
    try {
      run(std::move(task));
    } catch (const O1SocketError& e) {
      return e;
    }
    return std::nullopt;
  }

  void TearDown() override {
    socket.close();
    ioc.restart();
    ioc.run_for(2s);  // lets every coroutine of the socket finish
  }

  WebSocketURL url() const { return *WebSocketURL::parse(printer.url()); }

  void connect() { run(socket.connect(url())); }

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
  EXPECT_EQ(textOf(decoded.envelopes[0].payload), R"({"code":0,"type":"response"})");
}

TEST_F(PrinterSocketTest, MatchingPinIsAccepted) {
  run(socket.connect(url(), FakePrinter::primaryKeyHash()));
  EXPECT_TRUE(socket.isOpen());
}

TEST_F(PrinterSocketTest, ChangedCertificateFailsBeforeAnyUpgradeByte) {
  printer.useAlternateCertificate(true);
  const auto error = socketError(socket.connect(url(), FakePrinter::primaryKeyHash()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::certificateChanged);
  EXPECT_STREQ(error->what(),
               "The printer's certificate has changed. Disconnect the printer in Settings and "
               "pair it again.");
  EXPECT_EQ(socket.peerKeyHash(), FakePrinter::alternateKeyHash());
  EXPECT_NE(FakePrinter::alternateKeyHash(), FakePrinter::primaryKeyHash());

  socket.close();
  ASSERT_TRUE(printer.waitForConnectionEnded(1));
  const auto record = printer.connection(1);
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
  printer.setUpgradeReply(UpgradeReply::limitThenAccept);
  connect();
  EXPECT_TRUE(socket.isOpen());
}

TEST_F(PrinterSocketTest, FirstFrameInTheReplysWriteIsKept) {
  printer.setUpgradeReply(UpgradeReply::acceptWithFrame);
  printer.setFirstFrame(fake::serverFrame(opcode::binary, "first"));
  connect();
  EXPECT_EQ(textOf(result(socket.receiveMessage())), "first");
}

TEST_F(PrinterSocketTest, OneDeadlineCoversEveryStep) {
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
  EXPECT_TRUE(printer.connection(1).upgradeProblems.empty());

  // TLS never completes.
  printer.setStallTls(true);
  error = socketError(quick.connect(url()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::timeout);

  // Nothing listens: the attempts are refused until the deadline passes.
  std::uint16_t freePort = 0;
  {
    asio::ip::tcp::acceptor probe(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    freePort = probe.local_endpoint().port();
  }
  WebSocketURL nowhere = url();
  nowhere.port = freePort;
  error = socketError(quick.connect(nowhere));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::timeout);
  EXPECT_EQ(error->port(), freePort);
}

TEST_F(PrinterSocketTest, InvalidAddressOpensNothing) {
  const auto error = socketError(socket.connect(WebSocketURL{"bad host", 28900, "/", {}}));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::invalidAddress);
  EXPECT_EQ(printer.connectionCount(), 0);
}

TEST_F(PrinterSocketTest, FragmentedMessageWithPingComesBackWholeAndThePongEchoes) {
  connect();
  printer.sendRaw(concat({
                      fake::serverFrame(opcode::text, "Hel", false),
                      fake::serverFrame(opcode::ping, "are you there"),
                      fake::serverFrame(opcode::continuation, "lo ", false, true),
                      fake::serverFrame(opcode::pong, "ignored"),
                      fake::serverFrame(opcode::continuation, "world"),
                  }),
                  1);
  EXPECT_EQ(textOf(result(socket.receiveMessage())), "Hello world");
  ASSERT_TRUE(printer.waitUntil([&] { return !printer.connection(1).pongs.empty(); }));
  const auto pongs = printer.connection(1).pongs;
  ASSERT_EQ(pongs.size(), 1u);
  EXPECT_EQ(textOf(pongs[0]), "are you there");
}

TEST_F(PrinterSocketTest, EveryLengthFormArrivesByteByByte) {
  connect();
  const Bytes shortPayload(125, 'a');
  const Bytes mediumPayload(200, 'b');
  // The 64-bit form for a short payload is read as it stands.
  const Bytes longForm = concat({fake::frameHeaderDeclaring(opcode::binary, 5), bytesOf("cdefg")});
  printer.sendRaw(concat({fake::serverFrame(opcode::binary, shortPayload),
                          fake::serverFrame(opcode::binary, mediumPayload, true, true), longForm}),
                  1);
  EXPECT_EQ(result(socket.receiveMessage()), shortPayload);
  EXPECT_EQ(result(socket.receiveMessage()), mediumPayload);
  EXPECT_EQ(textOf(result(socket.receiveMessage())), "cdefg");

  Bytes large(65536 + 3);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i);
  printer.sendRaw(fake::serverFrame(opcode::binary, large), 1000);
  EXPECT_EQ(result(socket.receiveMessage()), large);
}

TEST_F(PrinterSocketTest, HugeDeclaredLengthClosesTheLink) {
  connect();
  printer.sendRaw(fake::frameHeaderDeclaring(opcode::binary, std::uint64_t{1} << 63));
  const auto error = socketError([](PrinterSocket& s) -> asio::awaitable<void> {
    co_await s.receiveMessage();
  }(socket));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::closed);
  EXPECT_FALSE(socket.isOpen());
  EXPECT_TRUE(printer.waitForConnectionEnded(1));
}

TEST_F(PrinterSocketTest, CloseFrameAndEndOfStreamGiveClosed) {
  const auto receiveError = [this] {
    return socketError([](PrinterSocket& s) -> asio::awaitable<void> {
      co_await s.receiveMessage();
    }(socket));
  };
  connect();
  printer.sendRaw(fake::serverFrame(opcode::close, Bytes{0x03, 0xE8}));
  auto error = receiveError();
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(error->what()), "The printer closed the connection.");
  EXPECT_FALSE(socket.isOpen());
  EXPECT_TRUE(printer.waitForConnectionEnded(1));

  connect();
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
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(asio::use_awaitable);
  socket.close();
}

TEST_F(PrinterSocketTest, CloseFromAnotherCoroutineEndsPendingWaits) {
  // A pending receive.
  connect();
  asio::co_spawn(ioc, closeAfter(socket, 50ms), asio::detached);
  auto error = socketError([](PrinterSocket& s) -> asio::awaitable<void> {
    co_await s.receiveMessage();
  }(socket));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), O1SocketError::Kind::closed);

  // A pending connect, long before its deadline.
  printer.setUpgradeReply(UpgradeReply::silent);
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
  asio::co_spawn(ioc, socket.receiveMessage(),
                 asio::bind_cancellation_slot(signal.slot(), [&](std::exception_ptr e, Bytes) {
                   error = e;
                   done = true;
                 }));
  ioc.restart();
  ioc.run_for(50ms);
  ASSERT_FALSE(done);
  signal.emit(asio::cancellation_type::terminal);
  while (!done) ioc.run_one_for(100ms);
  ASSERT_TRUE(error);
  try {
    std::rethrow_exception(error);
  } catch (const asio::system_error& e) {
    EXPECT_EQ(e.code(), asio::error::operation_aborted);
  }
}

asio::awaitable<void> writeEnvelope(PrinterSocket& socket, std::size_t size, std::uint8_t fill) {
  const Bytes payload(size, fill);
  co_await socket.write(webSocketFrame(opcode::binary, encodeEnvelope(payload, 4, true)));
}

TEST_F(PrinterSocketTest, ConcurrentWritersNeverInterleave) {
  connect();
  int finished = 0;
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
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(messages[i].problem, "payload is not JSON") << i;  // a whole, valid envelope
    ASSERT_TRUE(messages[i].envelope);
    EXPECT_EQ(messages[i].envelope->payload, Bytes(300000 + i, static_cast<std::uint8_t>('a' + i)));
  }
}

}  // namespace
}  // namespace tintwell
