/*
 * Builds link errors through one factory per kind, each pairing the kind with a finished sentence
 * for the user. The private constructor hands that sentence to std::runtime_error, so what()
 * returns it, while reason and port stay readable separately.
 */
#include "link/o1_socket_error.hpp"

#include <charconv>
#include <utility>

namespace tintwell {

O1SocketError::O1SocketError(Kind kind, std::string text, std::string reason, std::uint16_t port)
    : std::runtime_error(std::move(text)), kind_(kind), reason_(std::move(reason)), port_(port) {}

O1SocketError O1SocketError::handshake(std::string reason) {
  // Composed before `reason` is moved into the error; "HTTP 403" gives "The printer refused the
  // connection (HTTP 403)."
  std::string text = "The printer refused the connection (" + reason + ").";
  return O1SocketError(Kind::handshake, std::move(text), std::move(reason), 0);
}

O1SocketError O1SocketError::closed() {
  return O1SocketError(Kind::closed, "The printer closed the connection.", {}, 0);
}

O1SocketError O1SocketError::timeout(std::uint16_t port) {
  // Five digits at most, as in 65535, so the buffer is large enough.
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, port).ptr;
  std::string text = "The printer did not answer on port ";
  text.append(digits, end);
  text += '.';
  return O1SocketError(Kind::timeout, std::move(text), {}, port);
}

O1SocketError O1SocketError::invalidAddress() {
  return O1SocketError(Kind::invalidAddress, "The printer address is not valid.", {}, 0);
}

O1SocketError O1SocketError::certificateChanged() {
  return O1SocketError(Kind::certificateChanged,
                       "The printer's certificate has changed. Disconnect the printer in "
                       "Settings and pair it again.",
                       {}, 0);
}

}  // namespace tintwell
