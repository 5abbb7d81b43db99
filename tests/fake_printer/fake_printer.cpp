/*
 * Runs a TLS WebSocket server on a free loopback port, on a single thread with a coroutine for
 * each connection. acceptLoop() copies the current Behaviour for a new connection and starts
 * runSession(), which completes TLS, checks the upgrade request, sends the chosen reply and then
 * reads until the link ends. Sends from tests are posted to that thread, queued on the newest
 * connection that sent an upgrade request, and written by drain() once the reply is out. The Impl
 * mutex guards settings, records and messages; sessions and their queues have no lock and belong
 * to the server thread.
 */
#include "fake_printer/fake_printer.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "fake_printer/fake_certificate.hpp"

namespace tintwell::fake {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using SslStream = net::ssl::stream<tcp::socket>;
using WsStream = websocket::stream<SslStream>;
using boost::system::error_code;
using net::use_awaitable;

constexpr std::string_view sessionId = "0f8fad5b-d9cb-469f-a165-70867728950e";

std::string base64(std::span<const std::uint8_t> bytes) {
  // EVP_EncodeBlock() also writes a closing NUL, which needs the extra byte and is cut off
  // afterwards: 16 bytes of input take 25 here and leave 24.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Decoded length of a Base64 text, or -1 when it is not Base64.
int base64DecodedLength(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return -1;
  std::string buffer(text.size(), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(buffer.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return -1;
  // EVP_DecodeBlock() counts padding as zero bytes. A 24-character key ending in == comes back as
  // 18, and taking off 2 leaves 16.
  int padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  return n - padding;
}

// Computes the Sec-WebSocket-Accept value of RFC 6455: the key joined to a fixed GUID, hashed with
// SHA-1 and written in Base64. The key goes in as text, not decoded.
std::string acceptFor(const std::string& key) {
  const std::string input = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha1(), nullptr);
  return base64(std::span(digest, length));
}

bool isLowerUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// Text after the last line break is kept only when it is not empty, so a line A followed by two
// line breaks gives "A" and an empty line. checkUpgradeRequest() takes that empty last line as
// proof that the header was closed.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const auto end = text.find("\r\n");
    if (end == std::string_view::npos) {
      if (!text.empty()) lines.emplace_back(text);
      return lines;
    }
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
}

// The request must be exactly the eight lines a client of this printer sends, in order.
std::vector<std::string> checkUpgradeRequest(std::string_view head, std::uint16_t port,
                                             std::string& key) {
  std::vector<std::string> problems;
  std::vector<std::string> lines = splitLines(head);
  if (lines.empty() || !lines.back().empty()) {
    problems.push_back("request does not end with an empty line");
  } else {
    lines.pop_back();
  }
  if (lines.size() != 8) {
    problems.push_back("expected 8 header lines, got " + std::to_string(lines.size()));
  }
  // Done after the count is reported. Missing lines become empty ones, which the checks below
  // report, and indexing up to 7 stays valid.
  lines.resize(8);

  const std::string_view prefix = "GET /websocket?id=";
  const std::string_view suffix = "&function=instruction HTTP/1.1";
  const std::string& requestLine = lines[0];
  // The length test goes first, as the later parts cut the line at fixed places and substr() would
  // throw on one that is too short.
  if (requestLine.size() != prefix.size() + 36 + suffix.size() ||
      requestLine.compare(0, prefix.size(), prefix) != 0 ||
      !isLowerUuid(std::string_view(requestLine).substr(prefix.size(), 36)) ||
      requestLine.compare(prefix.size() + 36, suffix.size(), suffix) != 0) {
    problems.push_back("request line: " + requestLine);
  }
  // Entries 0 and 4 are placeholders: the request line and the key differ between connections and
  // are checked on their own.
  const std::string expected[] = {
      "",
      "Host: 127.0.0.1:" + std::to_string(port),
      "Upgrade: websocket",
      "Connection: Upgrade",
      "",
      "Sec-WebSocket-Version: 13",
      "Origin: atomm://renderer",
      "User-Agent: HomeAssistant xtool_omni (compatible; xToolStudio/1.9.11)",
  };
  for (std::size_t i = 1; i < 8; ++i) {
    if (i == 4) continue;
    if (lines[i] != expected[i])
      problems.push_back("line " + std::to_string(i + 1) + ": " + lines[i]);
  }
  const std::string keyPrefix = "Sec-WebSocket-Key: ";
  key.clear();
  if (lines[4].compare(0, keyPrefix.size(), keyPrefix) == 0)
    key = lines[4].substr(keyPrefix.size());
  if (key.size() != 24 || base64DecodedLength(key) != 16) {
    problems.push_back("line 5: " + lines[4]);
  }
  return problems;
}

// Ends after the accept line without the blank line that closes a header, so that callers can add
// a filler line or leave the header open.
std::string switchingProtocols(const std::string& accept) {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: " +
         accept + "\r\n";
}

std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

struct Outgoing {
  enum class Kind { binary, text, raw, drop };
  Kind kind;
  std::vector<std::uint8_t> bytes;
  std::size_t chunk = 0;
};

// Copied when a connection is accepted, so a later setter call leaves open connections as they
// are.
struct Behaviour {
  UpgradeReply reply = UpgradeReply::accept;
  std::vector<std::uint8_t> firstFrame;
  bool alternate = false;
  bool stallTls = false;
};

}  // namespace

struct Session : std::enable_shared_from_this<Session> {
  Session(FakePrinter::Impl& owner, int n, tcp::socket socket, net::ssl::context& tls)
      : impl(owner), number(n), ws(std::move(socket), tls), pause(ws.get_executor()) {}

  FakePrinter::Impl& impl;
  int number;
  WsStream ws;
  net::steady_timer pause;
  bool beastOpen = false;  // Beast performed the upgrade and reads the client's frames
  bool ready = false;      // the upgrade reply is out: queued sends may go
  bool ended = false;
  std::deque<Outgoing> queue;
  // True while a drain() coroutine is at work for this session; it keeps two writes from
  // overlapping on one stream.
  bool writing = false;

  // Closing the socket makes pending reads and writes fail, which ends their coroutines. The timer
  // does not belong to the socket and needs its own cancel.
  void shutdown() {
    error_code ignored;
    pause.cancel();
    beast::get_lowest_layer(ws).close(ignored);
  }
};

struct FakePrinter::Impl {
  net::ssl::context primaryTls{net::ssl::context::tls_server};
  net::ssl::context alternateTls{net::ssl::context::tls_server};
  net::io_context ioc;
  // Keeps run() from returning while nothing is pending; the destructor releases it.
  net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
  tcp::acceptor acceptor{ioc};
  bool alternateLoaded = false;  // its RSA key is made only when a test asks for it
  std::uint16_t port = 0;
  FakePrinter* owner = nullptr;
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  Behaviour behaviour;
  MessageHandler handler;
  std::vector<ConnectionRecord> records;
  std::vector<ReceivedMessage> messages;

  // Touched on the fake's thread only.
  std::vector<std::weak_ptr<Session>> sessions;
  // Set once a connection's upgrade request has been read, so one that stalls in TLS does not take
  // over the sends.
  std::weak_ptr<Session> newest;

  // Runs the change under the lock and wakes waiters after releasing it. The change must not call
  // a member that locks the same mutex, which is not recursive.
  template <class F>
  void update(F&& change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    changed.notify_all();
  }

  // Numbers start at 1, so connection 1 is at index 0. Call it with the mutex held.
  ConnectionRecord& record(int number) { return records[static_cast<std::size_t>(number - 1)]; }

  void enqueue(Outgoing item);
};

namespace {

net::awaitable<void> rawWrite(std::shared_ptr<Session> s, std::vector<std::uint8_t> bytes,
                              std::size_t chunk, error_code& ec) {
  // Zero means a single write. Ten bytes with a chunk of 4 go out as 4, 4 and 2; with no bytes the
  // loop does not run, so a chunk of zero cannot make it spin.
  if (chunk == 0) chunk = bytes.size();
  for (std::size_t offset = 0; offset < bytes.size() && !ec; offset += chunk) {
    const std::size_t n = std::min(chunk, bytes.size() - offset);
    co_await net::async_write(s->ws.next_layer(), net::buffer(bytes.data() + offset, n),
                              net::redirect_error(use_awaitable, ec));
  }
}

net::awaitable<void> drain(std::shared_ptr<Session> s) {
  while (!s->queue.empty() && !s->ended) {
    // Moved out before the first co_await, because enqueue() may add to the queue while a write is
    // pending.
    Outgoing item = std::move(s->queue.front());
    s->queue.pop_front();
    error_code ec;
    switch (item.kind) {
      case Outgoing::Kind::binary:
      case Outgoing::Kind::text: {
        const bool binary = item.kind == Outgoing::Kind::binary;
        // Beast frames the data only if it performed the upgrade; after a hand-written reply the
        // frame is built here.
        if (s->beastOpen) {
          s->ws.binary(binary);
          co_await s->ws.async_write(net::buffer(item.bytes),
                                     net::redirect_error(use_awaitable, ec));
        } else {
          co_await rawWrite(s, serverFrame(binary ? 2 : 1, item.bytes), 0, ec);
        }
        break;
      }
      case Outgoing::Kind::raw:
        co_await rawWrite(s, std::move(item.bytes), item.chunk, ec);
        break;
      // The client gets neither a close frame nor a TLS goodbye. The reading side then fails and
      // marks the connection as ended.
      case Outgoing::Kind::drop: {
        error_code ignored;
        beast::get_lowest_layer(s->ws).shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(s->ws).close(ignored);
        break;
      }
    }
    if (ec) s->queue.clear();
  }
  // No suspension lies between the last queue test and this line, so an item cannot be queued in
  // between and left behind.
  s->writing = false;
}

void startDrain(const std::shared_ptr<Session>& s) {
  // Called both when an item is queued and when the upgrade reply is out; items queued before the
  // reply wait for the second call.
  if (s->ready && !s->writing && !s->queue.empty()) {
    s->writing = true;
    net::co_spawn(s->ws.get_executor(), drain(s), net::detached);
  }
}

void recordMessage(const std::shared_ptr<Session>& s, bool binary,
                   std::vector<std::uint8_t> bytes) {
  ReceivedMessage message;
  message.connection = s->number;
  message.binary = binary;
  message.bytes = std::move(bytes);
  if (!binary) {
    message.problem = "text message";
  } else {
    message.envelope = fakeDecodeSingleEnvelope(message.bytes, message.problem);
    if (message.envelope && message.envelope->type == 4) {
      const auto& payload = message.envelope->payload;
      auto json = nlohmann::json::parse(payload.begin(), payload.end(), nullptr, false);
      if (json.is_discarded()) {
        if (message.problem.empty()) message.problem = "payload is not JSON";
      } else {
        message.json = std::move(json);
      }
    }
  }
  MessageHandler handler;
  s->impl.update([&] {
    s->impl.messages.push_back(message);
    // Copied under the lock and called outside it, so the handler may use members that lock, such
    // as messages(). It runs on the server thread, so while it blocks, no connection makes
    // progress.
    handler = s->impl.handler;
  });
  if (handler) handler(*s->impl.owner, message);
}

net::awaitable<void> runSession(std::shared_ptr<Session> s, Behaviour behaviour) {
  FakePrinter::Impl& impl = s->impl;
  // Called on each way out, since waitForConnectionEnded() depends on the flag.
  const auto finish = [&] {
    s->ended = true;
    impl.update([&] { impl.record(s->number).ended = true; });
  };
  error_code ec;

  // Swallows the client's bytes without answering, so the handshake hangs until the client gives
  // up or the server shuts down.
  if (behaviour.stallTls) {
    std::array<char, 4096> sink;
    while (!ec) {
      co_await beast::get_lowest_layer(s->ws).async_read_some(
          net::buffer(sink), net::redirect_error(use_awaitable, ec));
    }
    finish();
    co_return;
  }

  co_await s->ws.next_layer().async_handshake(net::ssl::stream_base::server,
                                              net::redirect_error(use_awaitable, ec));
  if (ec) {
    finish();
    co_return;
  }
  impl.update([&] { impl.record(s->number).tlsCompleted = true; });

  std::string request;
  co_await net::async_read_until(s->ws.next_layer(), net::dynamic_buffer(request, 65536),
                                 "\r\n\r\n", net::redirect_error(use_awaitable, ec));
  // The read may bring in bytes past the blank line, so request.size() exceeds the length of the
  // header when a client sends data before it has the reply.
  const auto end = request.find("\r\n\r\n");
  impl.update([&] { impl.record(s->number).requestBytes = request.size(); });
  if (ec || end == std::string::npos) {
    finish();
    co_return;
  }
  const std::string head = request.substr(0, end + 4);
  std::string key;
  // Problems are only recorded; the chosen reply is sent all the same.
  auto problems = checkUpgradeRequest(head, impl.port, key);
  impl.update([&] {
    impl.record(s->number).upgradeRequest = head;
    impl.record(s->number).upgradeProblems = std::move(problems);
  });

  // From here on this is the connection that test sends go to; they wait for the reply.
  impl.newest = s;
  bool switched = true;
  switch (behaviour.reply) {
    case UpgradeReply::accept:
      s->ws.read_message_max(64 * 1024 * 1024);
      // The callback is stored inside the stream, which the session owns. A shared_ptr here would
      // make the session keep itself alive, so a weak one is held.
      s->ws.control_callback([weak = std::weak_ptr<Session>(s)](websocket::frame_type kind,
                                                                beast::string_view payload) {
        const auto session = weak.lock();
        if (!session || kind != websocket::frame_type::pong) return;
        session->impl.update([&] {
          session->impl.record(session->number).pongs.emplace_back(payload.begin(), payload.end());
        });
      });
      // Beast is given the bytes already taken from the stream, as it could not read the request a
      // second time.
      co_await s->ws.async_accept(net::buffer(request), net::redirect_error(use_awaitable, ec));
      s->beastOpen = !ec;
      break;
    case UpgradeReply::forbidden:
      switched = false;
      co_await rawWrite(s, bytesOf("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"), 0, ec);
      break;
    case UpgradeReply::noStatus:
      switched = false;
      co_await rawWrite(s, bytesOf("\r\n\r\n"), 0, ec);
      break;
    case UpgradeReply::endlessHeader: {
      // Filled up to 16385 bytes with no closing blank line, and nothing more is written by this
      // branch.
      std::string reply = switchingProtocols(acceptFor(key)) + "X-Filler: ";
      reply.resize(16385, 'a');
      co_await rawWrite(s, bytesOf(reply), 0, ec);
      break;
    }
    case UpgradeReply::limitThenAccept: {
      std::string reply = switchingProtocols(acceptFor(key)) + "X-Filler: ";
      // One byte less than the endless header. The end of the header follows after 100 ms as a
      // separate write, bringing the total to 16388 bytes.
      reply.resize(16384, 'a');
      co_await rawWrite(s, bytesOf(reply), 0, ec);
      if (!ec) {
        s->pause.expires_after(std::chrono::milliseconds(100));
        co_await s->pause.async_wait(net::redirect_error(use_awaitable, ec));
      }
      if (!ec) co_await rawWrite(s, bytesOf("\r\n\r\n"), 0, ec);
      break;
    }
    case UpgradeReply::silent:
      // No reply is written, yet the session still becomes ready below, so queued sends go out
      // over the open TLS link.
      switched = false;
      break;
    case UpgradeReply::acceptWithFrame: {
      auto bytes = bytesOf(switchingProtocols(acceptFor(key)) + "\r\n");
      // Joined to the reply in one write, so the client can receive the frame along with the
      // header.
      bytes.insert(bytes.end(), behaviour.firstFrame.begin(), behaviour.firstFrame.end());
      co_await rawWrite(s, std::move(bytes), 0, ec);
      break;
    }
    case UpgradeReply::wrongAcceptKey:
      // The accept value comes from a fixed key instead of the one the client sent.
      co_await rawWrite(
          s, bytesOf(switchingProtocols(acceptFor("AAAAAAAAAAAAAAAAAAAAAA==")) + "\r\n"), 0, ec);
      break;
  }
  if (ec) {
    finish();
    co_return;
  }
  impl.update([&] { impl.record(s->number).upgraded = switched; });
  // Set only after the reply, or a queued send could overtake it.
  s->ready = true;
  startDrain(s);

  if (s->beastOpen) {
    beast::flat_buffer buffer;
    for (;;) {
      co_await s->ws.async_read(buffer, net::redirect_error(use_awaitable, ec));
      if (ec) break;
      const auto data = buffer.data();
      const auto* begin = static_cast<const std::uint8_t*>(data.data());
      recordMessage(s, s->ws.got_binary(), std::vector<std::uint8_t>(begin, begin + data.size()));
      // async_read() appends to the buffer, so without this the next message would begin with the
      // last one.
      buffer.consume(buffer.size());
    }
  } else {
    // After a hand-written reply the client's bytes are read and dropped, not recorded; the loop
    // serves to notice the end of the connection.
    std::array<char, 4096> sink;
    while (!ec) {
      co_await s->ws.next_layer().async_read_some(net::buffer(sink),
                                                  net::redirect_error(use_awaitable, ec));
    }
  }
  finish();
}

void loadCertificate(net::ssl::context& tls, const FakeCertificate& certificate) {
  tls.use_certificate(net::buffer(certificate.certificatePem), net::ssl::context::pem);
  tls.use_private_key(net::buffer(certificate.privateKeyPem), net::ssl::context::pem);
}

net::awaitable<void> acceptLoop(FakePrinter::Impl& impl) {
  for (;;) {
    error_code ec;
    tcp::socket socket =
        co_await impl.acceptor.async_accept(net::redirect_error(use_awaitable, ec));
    if (ec) co_return;
    socket.set_option(tcp::no_delay(true), ec);
    Behaviour behaviour;
    int number = 0;
    // Settings and number are taken under one lock, and the record exists before the session first
    // writes to it.
    impl.update([&] {
      behaviour = impl.behaviour;
      number = static_cast<int>(impl.records.size()) + 1;
      impl.records.push_back(ConnectionRecord{});
      impl.records.back().number = number;
    });
    if (behaviour.alternate && !impl.alternateLoaded) {
      loadCertificate(impl.alternateTls, alternateCertificate());
      impl.alternateLoaded = true;
    }
    auto session = std::make_shared<Session>(
        impl, number, std::move(socket), behaviour.alternate ? impl.alternateTls : impl.primaryTls);
    // The list holds weak pointers, so it keeps no finished session alive; the destructor uses it
    // to close what is still open.
    impl.sessions.push_back(session);
    net::co_spawn(impl.ioc, runSession(session, std::move(behaviour)), net::detached);
  }
}

}  // namespace

void FakePrinter::Impl::enqueue(Outgoing item) {
  // With no connection, or one that has ended, the item is dropped silently, so a test should wait
  // for the connection before it sends.
  const auto s = newest.lock();
  if (!s || s->ended) return;
  s->queue.push_back(std::move(item));
  startDrain(s);
}

FakePrinter::FakePrinter() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  loadCertificate(impl_->primaryTls, primaryCertificate());
  // Port 0 lets the system choose a free port. It is read back below before the thread starts and
  // does not change later, so port() needs no lock.
  const tcp::endpoint loopback(net::ip::make_address_v4("127.0.0.1"), 0);
  impl_->acceptor.open(loopback.protocol());
  impl_->acceptor.bind(loopback);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  net::co_spawn(impl_->ioc, acceptLoop(*impl_), net::detached);
  impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

// The closing is posted because sockets and sessions belong to the server thread. Once the work
// guard is released and the coroutines have ended, run() returns and the join completes.
FakePrinter::~FakePrinter() {
  // Every pending operation is cancelled so that every coroutine ends before the thread.
  net::post(impl_->ioc, [impl = impl_.get()] {
    error_code ignored;
    impl->acceptor.close(ignored);
    for (auto& weak : impl->sessions) {
      if (auto s = weak.lock()) s->shutdown();
    }
    impl->work.reset();
  });
  impl_->thread.join();
}

std::uint16_t FakePrinter::port() const {
  return impl_->port;
}

std::string FakePrinter::url() const {
  return "wss://127.0.0.1:" + std::to_string(impl_->port) +
         "/websocket?id=" + std::string(sessionId) + "&function=instruction";
}

std::string FakePrinter::keyHash() const {
  // Follows the current setting, which may differ from the certificate of a connection already
  // open.
  std::lock_guard lock(impl_->mutex);
  return impl_->behaviour.alternate ? alternateKeyHash() : primaryKeyHash();
}

std::string FakePrinter::primaryKeyHash() {
  return primaryCertificate().keyHash;
}
std::string FakePrinter::alternateKeyHash() {
  return alternateCertificate().keyHash;
}

void FakePrinter::setUpgradeReply(UpgradeReply reply) {
  impl_->update([&] { impl_->behaviour.reply = reply; });
}

void FakePrinter::setFirstFrame(std::vector<std::uint8_t> frame) {
  impl_->update([&] { impl_->behaviour.firstFrame = std::move(frame); });
}

void FakePrinter::useAlternateCertificate(bool alternate) {
  impl_->update([&] { impl_->behaviour.alternate = alternate; });
}

void FakePrinter::setStallTls(bool stall) {
  impl_->update([&] { impl_->behaviour.stallTls = stall; });
}

// Unlike the connection settings, the handler is read for each message, so a new one also applies
// to open connections.
void FakePrinter::setMessageHandler(MessageHandler handler) {
  impl_->update([&] { impl_->handler = std::move(handler); });
}

void FakePrinter::sendBinary(std::vector<std::uint8_t> payload) {
  net::post(impl_->ioc, [impl = impl_.get(), payload = std::move(payload)]() mutable {
    impl->enqueue(Outgoing{Outgoing::Kind::binary, std::move(payload)});
  });
}

void FakePrinter::sendText(std::string text) {
  net::post(impl_->ioc, [impl = impl_.get(), bytes = bytesOf(text)]() mutable {
    impl->enqueue(Outgoing{Outgoing::Kind::text, std::move(bytes)});
  });
}

void FakePrinter::sendEnvelope(const nlohmann::json& value) {
  sendBinary(fakeEncodeEnvelope(bytesOf(value.dump())));
}

void FakePrinter::sendRaw(std::vector<std::uint8_t> bytes, std::size_t chunkSize) {
  net::post(impl_->ioc, [impl = impl_.get(), bytes = std::move(bytes), chunkSize]() mutable {
    impl->enqueue(Outgoing{Outgoing::Kind::raw, std::move(bytes), chunkSize});
  });
}

void FakePrinter::dropConnection() {
  // Goes through the queue, so sends posted earlier are written first.
  net::post(impl_->ioc, [impl = impl_.get()] {
    impl->enqueue(Outgoing{Outgoing::Kind::drop, {}});
  });
}

int FakePrinter::connectionCount() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->records.size());
}

std::vector<ConnectionRecord> FakePrinter::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->records;
}

ConnectionRecord FakePrinter::connection(int number) const {
  std::lock_guard lock(impl_->mutex);
  // A number not in use gives a default record instead of an error, so a wait can start before the
  // connection exists.
  if (number < 1 || number > static_cast<int>(impl_->records.size())) return {};
  return impl_->records[static_cast<std::size_t>(number - 1)];
}

std::vector<ReceivedMessage> FakePrinter::messages() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->messages;
}

bool FakePrinter::waitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is called unlocked, because helpers such as connection() take the mutex
  // themselves. The short wait makes up for a notification that comes between the check and the
  // wait.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait_for(lock, std::chrono::milliseconds(10));
  }
  return true;
}

bool FakePrinter::waitForConnectionEnded(int number, std::chrono::milliseconds limit) const {
  return waitUntil([&] { return connection(number).ended; }, limit);
}

bool FakePrinter::waitForMessages(std::size_t count, std::chrono::milliseconds limit) const {
  return waitUntil([&] { return messages().size() >= count; }, limit);
}

std::vector<std::uint8_t> serverFrame(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                                      bool fin, bool masked) {
  std::vector<std::uint8_t> frame;
  frame.push_back(static_cast<std::uint8_t>((fin ? 0x80 : 0x00) | (opcode & 0x0F)));
  const std::uint8_t mask = masked ? 0x80 : 0x00;
  const std::uint64_t n = payload.size();
  // The length has three forms: 5 is written as 05, 300 as 7E 01 2C, and 70000 as 7F with eight
  // bytes ending in 01 11 70.
  if (n <= 125) {
    frame.push_back(static_cast<std::uint8_t>(mask | n));
  } else if (n <= 0xFFFF) {
    frame.push_back(mask | 126);
    frame.push_back(static_cast<std::uint8_t>(n >> 8));
    frame.push_back(static_cast<std::uint8_t>(n & 0xFF));
  } else {
    frame.push_back(mask | 127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame.push_back(static_cast<std::uint8_t>(n >> shift));
  }
  const std::array<std::uint8_t, 4> key = {0x37, 0xFA, 0x21, 0x3D};
  // RFC 6455 forbids a server to mask its frames, so the masked form is one that a client has to
  // refuse.
  if (masked) frame.insert(frame.end(), key.begin(), key.end());
  for (std::size_t i = 0; i < payload.size(); ++i) {
    frame.push_back(masked ? static_cast<std::uint8_t>(payload[i] ^ key[i % 4]) : payload[i]);
  }
  return frame;
}

std::vector<std::uint8_t> serverFrame(std::uint8_t opcode, std::string_view payload, bool fin,
                                      bool masked) {
  return serverFrame(opcode, bytesOf(payload), fin, masked);
}

std::vector<std::uint8_t> frameHeaderDeclaring(std::uint8_t opcode, std::uint64_t length) {
  // Takes the eight-byte length form even for small values and adds no payload: a length of 5 is
  // written as 7F, seven zero bytes and 05.
  std::vector<std::uint8_t> header = {static_cast<std::uint8_t>(0x80 | (opcode & 0x0F)), 127};
  for (int shift = 56; shift >= 0; shift -= 8)
    header.push_back(static_cast<std::uint8_t>(length >> shift));
  return header;
}

}  // namespace tintwell::fake
