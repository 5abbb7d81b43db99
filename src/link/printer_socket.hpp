#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/name_lookup.hpp"
#include "link/websocket_url.hpp"

namespace asio::ssl {
class context;
}

namespace tintwell {

// The one connection of a printer session to the printer: TLS over TCP, the WebSocket
// upgrade, then whole messages in and complete frames out.
//
// Every member is called on the executor given to the constructor, which must be a single
// thread (the link thread); the socket keeps no locks. One coroutine reads (receiveMessage);
// any number may write: their frames go out one after the other, never interleaved. close()
// may be called at any moment, also while other coroutines wait inside connect(),
// receiveMessage() or write(): they then end with O1SocketError::closed. A coroutine whose
// own cancellation slot fires ends with asio's operation_aborted instead; the socket is then
// unusable until the next connect(). The socket must be closed or destroyed before its
// executor's io_context.
//
// Errors: O1SocketError for the link's own failures, asio::system_error for other platform
// failures (a TLS alert, a reset connection), passed through.
class PrinterSocket {
 public:
  struct Options {
    // One deadline over resolving, TCP, TLS and the upgrade reply.
    std::chrono::steady_clock::duration connectDeadline = std::chrono::seconds(15);
    // While the printer refuses or cannot be reached, the next attempt waits this long.
    std::chrono::steady_clock::duration connectRetryPause = std::chrono::seconds(1);
    // How a printer name (not an address) becomes addresses; empty is the system's resolver.
    // A lookup still running when connect() gives up is abandoned, not waited for.
    NameLookupStep lookUp = systemNameLookup;
  };

  explicit PrinterSocket(asio::any_io_executor executor);
  PrinterSocket(asio::any_io_executor executor, Options options);
  ~PrinterSocket();
  PrinterSocket(const PrinterSocket&) = delete;
  PrinterSocket& operator=(const PrinterSocket&) = delete;

  // Closes any previous connection, then opens a TLS connection to the URL's host and port
  // (TLS 1.2 at least; the printer's certificate is self-signed, so the chain and name are
  // not checked) and performs the WebSocket upgrade. After the TLS handshake the peer's key
  // hash is known (peerKeyHash()); when `expectedKeyHash` is given and differs, it throws
  // O1SocketError::certificateChanged before anything is sent. Throws invalidAddress for an
  // invalid URL, timeout when the deadline passes first (also while the printer refuses the
  // TCP connection), handshake when the upgrade is refused.
  asio::awaitable<void> connect(WebSocketURL url,
                                std::optional<std::string> expectedKeyHash = std::nullopt);

  // The next complete text or binary message, fragments joined. Pings are answered on the
  // way. Throws O1SocketError::closed when the printer closes the WebSocket, ends the stream
  // or breaks the frame bounds; the connection is then dropped.
  asio::awaitable<std::vector<std::uint8_t>> receiveMessage();

  // Sends the bytes of one or more complete frames (or anything that must go out whole) and
  // returns once they are written.
  asio::awaitable<void> write(std::vector<std::uint8_t> frames);

  // Forgets the connection and its unread bytes. Never fails, never waits.
  void close();

  // The SHA-256 of the DER SubjectPublicKeyInfo of the certificate the printer presented on
  // the latest connection, as 64 lower-case hexadecimal digits; nothing before a TLS
  // handshake. Kept after close() until the next connect().
  const std::optional<std::string>& peerKeyHash() const { return peerKeyHash_; }

  // Whether the upgrade has succeeded and the connection has not been closed since.
  bool isOpen() const;

  // One connection attempt and its open link (defined with the implementation).
  struct Connection;

 private:
  asio::awaitable<void> openTls(std::shared_ptr<Connection> conn, WebSocketURL url);
  void closeConnection(const std::shared_ptr<Connection>& conn);

  asio::any_io_executor executor_;
  Options options_;
  std::unique_ptr<asio::ssl::context> tls_;
  std::shared_ptr<Connection> connection_;
  std::optional<std::string> peerKeyHash_;
};

}  // namespace tintwell
