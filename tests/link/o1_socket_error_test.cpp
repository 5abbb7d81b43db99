/*
 * Pins down the texts and values of the two link error types. Socket errors are made by one
 * factory per kind and build their sentence from the kind and its detail, such as a port or a
 * reason, while request errors hand on the printer's code and message as they came. Both are also
 * compared by value.
 */
#include "link/o1_socket_error.hpp"

#include <gtest/gtest.h>

#include "link/o1_request_error.hpp"

namespace tintwell {
namespace {

TEST(O1SocketError, UserTexts) {
  struct Case {
    O1SocketError error;
    O1SocketError::Kind kind;
    std::string text;
  };
  // The time-out without an argument names port 28900; the others show that a given port replaces
  // it, down to 1.
  const Case cases[] = {
      {O1SocketError::handshake("HTTP/1.1 403 Forbidden"), O1SocketError::Kind::handshake,
       "The printer refused the connection (HTTP/1.1 403 Forbidden)."},
      {O1SocketError::closed(), O1SocketError::Kind::closed, "The printer closed the connection."},
      {O1SocketError::timeout(), O1SocketError::Kind::timeout,
       "The printer did not answer on port 28900."},
      {O1SocketError::timeout(8443), O1SocketError::Kind::timeout,
       "The printer did not answer on port 8443."},
      {O1SocketError::timeout(1), O1SocketError::Kind::timeout,
       "The printer did not answer on port 1."},
      {O1SocketError::invalidAddress(), O1SocketError::Kind::invalidAddress,
       "The printer address is not valid."},
      {O1SocketError::certificateChanged(), O1SocketError::Kind::certificateChanged,
       "The printer's certificate has changed. Disconnect the printer in Settings and pair it "
       "again."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(std::string(c.error.what()), c.text);
    EXPECT_EQ(c.error.description(), c.text);
  }
  EXPECT_EQ(O1SocketError::handshake("no status").reason(), "no status");
  EXPECT_EQ(O1SocketError::timeout(8443).port(), 8443);
  // Equality covers the details too: two time-outs with different ports are different errors.
  EXPECT_EQ(O1SocketError::closed(), O1SocketError::closed());
  EXPECT_FALSE(O1SocketError::timeout(1) == O1SocketError::timeout(2));
}

TEST(O1RequestError, DescriptionIsTheMessageUnchanged) {
  // A negative code and a trailing line break must both survive, so nothing may trim or reword the
  // message.
  const O1RequestError error(-2, "Need USER auth\n");
  EXPECT_EQ(error.code(), -2);
  EXPECT_EQ(error.message(), "Need USER auth\n");
  EXPECT_STREQ(error.what(), "Need USER auth\n");
  EXPECT_EQ(error.description(), "Need USER auth\n");
  EXPECT_EQ(O1RequestError(406, "x"), O1RequestError(406, "x"));
}

}  // namespace
}  // namespace tintwell
