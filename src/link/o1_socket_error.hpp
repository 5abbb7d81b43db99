#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "link/websocket_url.hpp"

namespace tintwell {

// A failure of the link to the printer itself. `what()` is the text the user sees.
class O1SocketError : public std::runtime_error {
 public:
  enum class Kind { handshake, closed, timeout, invalidAddress, certificateChanged };

  // The printer refused the WebSocket upgrade; `reason` says how.
  static O1SocketError handshake(std::string reason);
  static O1SocketError closed();
  // The printer did not answer in time on `port`, the port the link was opened on.
  static O1SocketError timeout(std::uint16_t port = defaultPrinterPort);
  static O1SocketError invalidAddress();
  // The printer presented another public key than the one it was paired with.
  static O1SocketError certificateChanged();

  Kind kind() const noexcept { return kind_; }
  // The reason of a handshake failure; empty for the other kinds.
  const std::string& reason() const noexcept { return reason_; }
  // The port named by a time-out.
  std::uint16_t port() const noexcept { return port_; }
  std::string_view description() const noexcept { return what(); }

  bool operator==(const O1SocketError& other) const noexcept {
    return kind_ == other.kind_ && reason_ == other.reason_ && port_ == other.port_;
  }

 private:
  O1SocketError(Kind kind, std::string text, std::string reason, std::uint16_t port);

  Kind kind_;
  std::string reason_;
  std::uint16_t port_;
};

}  // namespace tintwell
