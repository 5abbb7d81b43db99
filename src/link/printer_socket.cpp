#include "link/printer_socket.hpp"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/ssl.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <deque>
#include <utility>

#include "link/frame_reader.hpp"
#include "link/handshake_response.hpp"
#include "link/o1_socket_error.hpp"
#include "link/upgrade_request.hpp"
#include "link/websocket_frame.hpp"

namespace tintwell {
namespace {

using asio::redirect_error;
using asio::use_awaitable;

constexpr std::size_t receiveChunkSize = 65536;

// Frames waiting for their turn on the stream; the writer wakes the sender through `done`.
struct PendingWrite {
  PendingWrite(const asio::any_io_executor& executor, std::vector<std::uint8_t> frames)
      : bytes(std::move(frames)), done(executor, asio::steady_timer::time_point::max()) {}
  std::vector<std::uint8_t> bytes;
  asio::steady_timer done;
  std::optional<std::error_code> result;
};

std::optional<std::string> publicKeyHash(SSL* ssl) {
  X509* certificate = SSL_get1_peer_certificate(ssl);
  if (certificate == nullptr) return std::nullopt;
  std::optional<std::string> hash;
  X509_PUBKEY* key = X509_get_X509_PUBKEY(certificate);
  const int length = key == nullptr ? 0 : i2d_X509_PUBKEY(key, nullptr);
  if (length > 0) {
    std::vector<unsigned char> der(static_cast<std::size_t>(length));
    unsigned char* out = der.data();
    i2d_X509_PUBKEY(key, &out);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(der.data(), der.size(), digest, &digestLength, EVP_sha256(), nullptr) == 1) {
      static constexpr char hex[] = "0123456789abcdef";
      std::string text;
      for (unsigned int i = 0; i < digestLength; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
      }
      hash = std::move(text);
    }
  }
  X509_free(certificate);
  return hash;
}

}  // namespace

// One connection attempt and, once upgraded, the open link. Every coroutine working on it
// holds it by shared_ptr, so close() can drop it at once while those coroutines still unwind.
//
// Deadline of connect(), one timer for the whole attempt:
//
//   connect() --resolve--TCP (retried while refused)--TLS--pin--upgrade--reply--> open
//   deadline  |<------------------------ connectDeadline ------------------------>| fires:
//             timedOut = true, abort(): the pending step fails and reports `timeout`
//
// close() does the same with `closed`. Both are flags checked after every wait, so a step
// that completed in the same turn as the abort still reports the abort. A name lookup cannot
// be interrupted, so the abort abandons it: connect() ends at once and the answer, whenever
// it comes, is dropped.
struct PrinterSocket::Connection {
  Connection(const asio::any_io_executor& executor, asio::ssl::context& tls)
      : stream(executor, tls), deadline(executor), pause(executor), chunk(receiveChunkSize) {}

  asio::ssl::stream<asio::ip::tcp::socket> stream;
  std::shared_ptr<NameLookup> lookup;  // while a name is being looked up
  asio::steady_timer deadline;
  asio::steady_timer pause;
  std::uint16_t port = 0;
  bool connecting = true;
  bool open = false;
  bool closed = false;
  bool timedOut = false;
  FrameReader reader;
  std::vector<std::uint8_t> chunk;
  std::deque<std::shared_ptr<PendingWrite>> writes;
  bool writing = false;

  // Ends every pending operation on this connection.
  void abort() {
    std::error_code ignored;
    if (lookup) lookup->abandon();
    pause.cancel();
    deadline.cancel();
    stream.lowest_layer().close(ignored);
    for (auto& item : writes) {
      item->result = asio::error::operation_aborted;
      item->done.cancel();
    }
    writes.clear();
  }

  void check() const {
    if (closed) throw O1SocketError::closed();
    if (timedOut) throw O1SocketError::timeout(port);
  }

  // What a failed operation means for its caller.
  [[noreturn]] void fail(const std::error_code& error) const {
    check();
    // No more bytes, with or without TLS's own goodbye: the printer ended the stream.
    if (error == asio::error::eof || error == asio::ssl::error::stream_truncated) {
      throw O1SocketError::closed();
    }
    throw asio::system_error(error);
  }

  void finishConnecting() {
    connecting = false;
    deadline.cancel();
  }
};

namespace {

using Connection = std::shared_ptr<PrinterSocket::Connection>;

// One receive of at most 64 KiB into conn->chunk; returns the count.
asio::awaitable<std::size_t> receiveSome(Connection conn) {
  conn->check();
  std::error_code ec;
  const std::size_t n = co_await conn->stream.async_read_some(asio::buffer(conn->chunk),
                                                              redirect_error(use_awaitable, ec));
  conn->check();
  if (ec) conn->fail(ec);
  if (n == 0) throw O1SocketError::closed();
  co_return n;
}

// Writes queued frames one after the other. It runs detached from any caller, so that a
// cancelled sender never leaves half a frame on the stream.
asio::awaitable<void> drainWrites(Connection conn) {
  while (!conn->writes.empty() && !conn->closed) {
    auto item = conn->writes.front();
    conn->writes.pop_front();
    std::error_code ec;
    co_await asio::async_write(conn->stream, asio::buffer(item->bytes),
                               redirect_error(use_awaitable, ec));
    item->result = ec;
    item->done.cancel();
    if (ec) {
      for (auto& rest : conn->writes) {
        rest->result = ec;
        rest->done.cancel();
      }
      conn->writes.clear();
    }
  }
  conn->writing = false;
}

asio::awaitable<void> writeOn(Connection conn, std::vector<std::uint8_t> frames) {
  conn->check();
  auto item = std::make_shared<PendingWrite>(conn->stream.get_executor(), std::move(frames));
  conn->writes.push_back(item);
  if (!conn->writing) {
    conn->writing = true;
    asio::co_spawn(conn->stream.get_executor(), drainWrites(conn), asio::detached);
  }
  if (!item->result) {
    std::error_code ignored;
    co_await item->done.async_wait(redirect_error(use_awaitable, ignored));
  }
  conn->check();
  // Woken without a result: the caller's own cancellation.
  if (!item->result) throw asio::system_error(asio::error::operation_aborted);
  if (*item->result) conn->fail(*item->result);
}

// Looks the host up (unless it is an address) and opens TCP; reports failure through `error`.
asio::awaitable<void> connectTcp(Connection conn, const WebSocketURL& url, NameLookupStep lookUp,
                                 std::error_code& error) {
  std::vector<asio::ip::tcp::endpoint> endpoints;
  std::error_code ec;
  const auto address = asio::ip::make_address(url.host, ec);
  if (!ec) {
    endpoints.emplace_back(address, url.port);
  } else {
    conn->lookup =
        NameLookup::start(conn->stream.get_executor(), std::move(lookUp), url.host, url.port);
    std::optional<NameLookupResult> answer = co_await conn->lookup->answer();
    conn->lookup.reset();
    // Abandoned: by close(), the deadline or the caller's own cancellation.
    if (!answer) {
      error = asio::error::operation_aborted;
      co_return;
    }
    if (answer->error) {
      error = answer->error;
      co_return;
    }
    endpoints = std::move(answer->endpoints);
  }
  co_await asio::async_connect(conn->stream.next_layer(), endpoints,
                               redirect_error(use_awaitable, ec));
  error = ec;
}

}  // namespace

PrinterSocket::PrinterSocket(asio::any_io_executor executor)
    : PrinterSocket(std::move(executor), Options{}) {}

PrinterSocket::PrinterSocket(asio::any_io_executor executor, Options options)
    : executor_(std::move(executor)),
      options_(std::move(options)),
      tls_(std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client)) {
  if (!options_.lookUp) options_.lookUp = systemNameLookup;
  SSL_CTX_set_min_proto_version(tls_->native_handle(), TLS1_2_VERSION);
  // The printer's certificate is self-signed and reached by address: the key pin stands in
  // for the chain and name checks.
  tls_->set_verify_mode(asio::ssl::verify_none);
}

PrinterSocket::~PrinterSocket() {
  close();
}

bool PrinterSocket::isOpen() const {
  return connection_ && connection_->open && !connection_->closed;
}

void PrinterSocket::close() {
  if (auto conn = std::exchange(connection_, nullptr)) {
    conn->closed = true;
    conn->abort();
  }
}

void PrinterSocket::closeConnection(const std::shared_ptr<Connection>& conn) {
  if (conn == connection_) {
    close();
  } else {
    conn->closed = true;
    conn->abort();
  }
}

asio::awaitable<void> PrinterSocket::openTls(std::shared_ptr<Connection> conn, WebSocketURL url) {
  for (;;) {
    std::error_code ec;
    co_await connectTcp(conn, url, options_.lookUp, ec);
    conn->check();
    if (!ec) break;
    if (ec == asio::error::operation_aborted) throw asio::system_error(ec);
    // A printer that refuses or cannot be reached yet may still come up before the deadline.
    conn->pause.expires_after(options_.connectRetryPause);
    co_await conn->pause.async_wait(redirect_error(use_awaitable, ec));
    conn->check();
    if (ec) throw asio::system_error(ec);
  }

  std::error_code ec;
  asio::ip::make_address(url.host, ec);
  if (ec) {
    // Server name indication only for names; an address is not a valid server name.
    SSL_set_tlsext_host_name(conn->stream.native_handle(), url.host.c_str());
  }
  co_await conn->stream.async_handshake(asio::ssl::stream_base::client,
                                        redirect_error(use_awaitable, ec));
  conn->check();
  if (ec) conn->fail(ec);
}

asio::awaitable<void> PrinterSocket::connect(WebSocketURL url,
                                             std::optional<std::string> expectedKeyHash) {
  close();
  peerKeyHash_.reset();
  if (!url.isValid()) throw O1SocketError::invalidAddress();

  auto conn = std::make_shared<Connection>(executor_, *tls_);
  conn->port = url.port;
  connection_ = conn;
  conn->deadline.expires_after(options_.connectDeadline);
  conn->deadline.async_wait([weak = std::weak_ptr<Connection>(conn)](std::error_code ec) {
    if (ec) return;
    const auto c = weak.lock();
    if (!c || !c->connecting || c->closed) return;
    c->timedOut = true;
    c->abort();
  });

  try {
    co_await openTls(conn, url);
    peerKeyHash_ = publicKeyHash(conn->stream.native_handle());
    if (expectedKeyHash && peerKeyHash_ != expectedKeyHash) {
      throw O1SocketError::certificateChanged();
    }

    const std::string key = makeHandshakeKey();
    const std::vector<std::uint8_t> request = makeUpgradeRequest(url, key);
    std::error_code ec;
    co_await asio::async_write(conn->stream, asio::buffer(request),
                               redirect_error(use_awaitable, ec));
    conn->check();
    if (ec) conn->fail(ec);

    std::vector<std::uint8_t> reply;
    for (;;) {
      if (const auto used = readHandshakeResponse(reply, key)) {
        // Whatever followed the blank line is the start of the frame stream.
        conn->reader.append(std::span(reply).subspan(*used));
        break;
      }
      const std::size_t n = co_await receiveSome(conn);
      reply.insert(reply.end(), conn->chunk.begin(),
                   conn->chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
  } catch (...) {
    conn->finishConnecting();
    throw;
  }
  conn->finishConnecting();
  conn->open = true;
}

asio::awaitable<std::vector<std::uint8_t>> PrinterSocket::receiveMessage() {
  const auto conn = connection_;
  if (!conn || !conn->open) throw O1SocketError::closed();
  try {
    for (;;) {
      conn->check();
      FrameReader::Event event = conn->reader.next();
      if (event.kind == FrameReader::Event::Kind::message) {
        co_return std::move(event.bytes);
      }
      if (event.kind == FrameReader::Event::Kind::ping) {
        // Answered before the next frame is read.
        co_await writeOn(conn, webSocketFrame(opcode::pong, event.bytes));
      } else if (event.kind == FrameReader::Event::Kind::closed) {
        throw O1SocketError::closed();
      } else {
        const std::size_t n = co_await receiveSome(conn);
        conn->reader.append(std::span(conn->chunk.data(), n));
      }
    }
  } catch (const O1SocketError& e) {
    // The printer closed the link, ended the stream or broke the frame bounds: nothing more
    // is read or written on it.
    if (e.kind() == O1SocketError::Kind::closed) closeConnection(conn);
    throw;
  }
}

asio::awaitable<void> PrinterSocket::write(std::vector<std::uint8_t> frames) {
  const auto conn = connection_;
  if (!conn || !conn->open) throw O1SocketError::closed();
  co_await writeOn(conn, std::move(frames));
}

}  // namespace tintwell
