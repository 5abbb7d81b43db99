// The session's pure parts: the URL of an address, the request text, transaction ids, the
// receive buffer, reading responses, scaled timing and the event queue.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/incoming_message_buffer.hpp"
#include "link/message_envelope.hpp"
#include "link/o1_session.hpp"
#include "link/o1_socket_error.hpp"
#include "link/printer_response.hpp"
#include "link/session_event.hpp"

namespace tintwell {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Mixed-case on purpose: the same id appears in lower case in the request target below, so the URL
// test would notice an id copied through as printed. The dereference relies on this text parsing.
const UUID sessionID = *UUID::fromString("0F8FAD5B-D9CB-469F-A165-70867728950E");
const std::string query = "/websocket?id=0f8fad5b-d9cb-469f-a165-70867728950e&function=instruction";

Bytes bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Wraps text as one complete envelope. The type can be overridden so that a test can build an
// envelope the buffer has to pass over even though its payload is valid JSON.
Bytes envelope(std::string_view json, std::uint8_t type = envelopeTypeJSON) {
  return encodeEnvelope(bytes(json), type, true);
}

TEST(SessionURL, AddressesAndPorts) {
  struct Case {
    std::string host;
    // Without brackets even for IPv6: "[fe80::1]:8443" gives the host "fe80::1" and the port 8443.
    std::optional<std::string> urlHost;  // nothing: invalid address
    std::uint16_t port = 28900;
  };
  // A port must lie in 1 to 65535, so 0 and 70000 fail, as does a colon with nothing after it. A
  // leading plus is accepted and a minus is not. The twenty-digit port is too large even for 64
  // bits, so it checks that overflow is rejected rather than wrapped into range. Spaces, line
  // breaks and a user part make the whole address invalid; nothing is trimmed or cut off.
  const std::vector<Case> cases = {
      {"192.168.1.20", "192.168.1.20", 28900},
      {"192.168.1.20:8443", "192.168.1.20", 8443},
      {"192.168.1.20:+8443", "192.168.1.20", 8443},
      {"192.168.1.20:0", std::nullopt},
      {"192.168.1.20:70000", std::nullopt},
      {"192.168.1.20:", std::nullopt},
      {"192.168.1.20:abc", std::nullopt},
      {"192.168.1.20:-8443", std::nullopt},
      {"192.168.1.20:99999999999999999999", std::nullopt},
      {"[fe80::1]", "fe80::1", 28900},
      {"[fe80::1]:8443", "fe80::1", 8443},
      {"[fe80::1]:abc", std::nullopt},
      {"printer.local", "printer.local", 28900},
      {"printer.local:1", "printer.local", 1},
      {"printer local", std::nullopt},
      {"printer\r\nHost: x", std::nullopt},
      {"user@printer", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    if (!c.urlHost) {
      try {
        O1Session::makeURL(c.host, sessionID);
        // Reached only when makeURL returns instead of throwing. The failure is not fatal, so the
        // remaining rows still run.
        ADD_FAILURE() << "accepted";
      } catch (const O1SocketError& e) {
        EXPECT_EQ(e.kind(), O1SocketError::Kind::invalidAddress);
        EXPECT_STREQ(e.what(), "The printer address is not valid.");
      }
      continue;
    }
    const WebSocketURL url = O1Session::makeURL(c.host, sessionID);
    EXPECT_EQ(url.host, *c.urlHost);
    EXPECT_EQ(url.port, c.port);
    // The id is written in lower case, though UUIDs print in upper case.
    EXPECT_EQ(url.requestTarget(), query);
  }
}

TEST(SessionRequest, MembersInOrder) {
  // The request carries milliseconds: the trailing 999 microseconds are cut off, not rounded, so
  // the timestamp ends in 123 and not 124.
  const Instant at = instantFromUnixMicroseconds(1'700'000'000'123'999);
  EXPECT_EQ(O1Session::makeRequest(7, "/v1/user/ping", JSONValue::object(), "", at),
            R"({"type":"request","method":"GET","url":"/v1/user/ping","params":{},"data":{},)"
            R"("timestamp":1700000000123,"transactionId":7})");
  // With a token, sessionToken is added as the last member; with the empty token above, the member
  // is left out altogether rather than sent as an empty string.
  EXPECT_EQ(O1Session::makeRequest(65499, "/v1/user/ping", JSONValue::object(), "S1", at),
            R"({"type":"request","method":"GET","url":"/v1/user/ping","params":{},"data":{},)"
            R"("timestamp":1700000000123,"transactionId":65499,"sessionToken":"S1"})");
  // Data keys sorted at every depth, the request's own order untouched.
  const JSONValue data = JSONValue::parse(R"({"b":1,"a":{"z":true,"y":"\n"}})");
  // The parsed "y" holds a real line feed, so this also checks that it is escaped again when
  // written.
  EXPECT_EQ(
      O1Session::makeRequest(1, "/x", data, "", at),
      R"({"type":"request","method":"GET","url":"/x","params":{},)"
      R"("data":{"a":{"y":"\n","z":true},"b":1},"timestamp":1700000000123,"transactionId":1})");
}

// Ids run from 1 to 65499 and start over at 1, so the wrap does not pass through 0.
TEST(SessionRequest, TransactionIdsWrapAfter65499) {
  EXPECT_EQ(O1Session::transactionAfter(1), 2);
  EXPECT_EQ(O1Session::transactionAfter(65498), 65499);
  EXPECT_EQ(O1Session::transactionAfter(65499), 1);
}

TEST(IncomingMessages, EnvelopesBareJSONAndLimits) {
  IncomingMessageBuffer buffer;
  EXPECT_TRUE(buffer.receive({}).empty());

  // Two envelopes in one message, one spread over two messages.
  Bytes two = envelope(R"({"a":1})");
  const Bytes second = envelope(R"({"b":2})");
  two.insert(two.end(), second.begin(), second.end());
  EXPECT_EQ(buffer.receive(two).size(), 2u);
  const Bytes whole = envelope(R"({"c":3})");
  // Five bytes do not complete the envelope, so nothing comes out yet and they must be kept: the
  // next call supplies only the remainder.
  EXPECT_TRUE(buffer.receive(Bytes(whole.begin(), whole.begin() + 5)).empty());
  const auto completed = buffer.receive(Bytes(whole.begin() + 5, whole.end()));
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0], JSONValue::parse(R"({"c":3})"));
  EXPECT_EQ(buffer.bufferedBytes(), 0u);

  // A payload that is not JSON and an envelope of another type are skipped; what follows counts.
  Bytes mixed = envelope("not json");
  // The payload is valid JSON, so only the envelope's type can cause it to be skipped.
  const Bytes other = envelope(R"({"t":3})", 3);
  const Bytes good = envelope(R"({"ok":true})");
  mixed.insert(mixed.end(), other.begin(), other.end());
  mixed.insert(mixed.end(), good.begin(), good.end());
  const auto fromMixed = buffer.receive(mixed);
  ASSERT_EQ(fromMixed.size(), 1u);
  EXPECT_EQ(fromMixed[0], JSONValue::parse(R"({"ok":true})"));

  // Bare JSON, whole or split over two messages.
  const auto bare = buffer.receive(bytes(R"({"type":"response","transactionId":4})"));
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_TRUE(buffer.receive(bytes(R"({"type":"resp)")).empty());
  // The unfinished text {"type":"resp is 13 bytes long and is held in full until the rest arrives.
  EXPECT_EQ(buffer.bufferedBytes(), 13u);
  const auto joined = buffer.receive(bytes(R"(onse"})"));
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0], JSONValue::parse(R"({"type":"response"})"));
  EXPECT_EQ(buffer.bufferedBytes(), 0u);
}

TEST(IncomingMessages, UndecodableRestIsBounded) {
  // The two sizes sit on either side of the limit of 1,048,576 bytes for data that cannot be
  // decoded yet.
  for (const std::size_t size : {std::size_t{1'048'576}, std::size_t{1'048'577}}) {
    SCOPED_TRACE(size);
    IncomingMessageBuffer buffer;
    // The start of an envelope far larger than what has come so far.
    const Bytes large = encodeEnvelope(Bytes(2'000'000, 'a'), envelopeTypeJSON, true);
    EXPECT_TRUE(
        buffer.receive(Bytes(large.begin(), large.begin() + static_cast<long>(size))).empty());
    // At the limit everything is kept. One byte more and the buffer is emptied completely, not
    // trimmed to the limit.
    EXPECT_EQ(buffer.bufferedBytes(), size == 1'048'576 ? size : 0u);
  }
  // An envelope that arrives whole within one message is decoded whatever its size.
  IncomingMessageBuffer buffer;
  // At about 1.2 million bytes this is over the limit tested above, which applies only to what is
  // left undecoded after a message.
  const std::string big = R"({"pad":")" + std::string(1'200'000, 'p') + R"("})";
  EXPECT_EQ(buffer.receive(envelope(big)).size(), 1u);
}

TEST(IncomingMessages, AMessageOverItsDecodingBudgetEndsTheLink) {
  // Builds an array of about four million zeros in 8 MB of text. The number of values is what
  // matters here, since each one costs far more decoded than its two characters.
  std::string tiny = R"({"x":[)";
  while (tiny.size() < 8'000'000) tiny += "0,";
  tiny += "0]}";
  IncomingMessageBuffer buffer;
  // Unlike a payload that is not JSON, which is skipped quietly, an exceeded budget must reach the
  // caller as an exception.
  EXPECT_THROW(buffer.receive(envelope(tiny)), JSONBudgetExceeded);
  // As bare text too, and nothing of it is kept for the next message.
  EXPECT_THROW(buffer.receive(Bytes(tiny.begin(), tiny.end())), JSONBudgetExceeded);
  EXPECT_EQ(buffer.bufferedBytes(), 0u);
  // The same buffer goes on working after the throw, with no leftover bytes in front of the new
  // envelope.
  const auto next = buffer.receive(envelope(R"({"a":1})"));
  ASSERT_EQ(next.size(), 1u);
}

TEST(PrinterResponseReading, Table) {
  struct Case {
    const char* message;
    std::optional<std::int64_t> id;  // nothing: not a response
    // The expected code and message. When this is set, the row's data is not compared.
    std::optional<std::pair<std::int64_t, std::string>> error;
    const char* data = "{}";
  };
  // An id must be a number with an integral value: 7.0 counts as 7, "7" does not. Without one at
  // the top level, the id inside data is used. Only a non-zero integer code makes an error,
  // negative ones included; "401" and 1.5 are ignored. The error text is msg if that is a string,
  // else message, else "Request failed". Missing data reads as an empty object, while an explicit
  // null stays null.
  const std::vector<Case> cases = {
      {R"({"type":"response","transactionId":7,"data":{"x":1}})", 7, std::nullopt, R"({"x":1})"},
      {R"({"type":"response","transactionId":7.0,"code":0,"data":null})", 7, std::nullopt, "null"},
      {R"({"type":"response","transactionId":7})", 7, std::nullopt, "{}"},
      {R"({"type":"response","data":{"transactionId":9,"v":2}})", 9, std::nullopt,
       R"({"transactionId":9,"v":2})"},
      {R"({"type":"response","transactionId":"7"})", std::nullopt, std::nullopt},
      {R"({"type":"Response","transactionId":7})", std::nullopt, std::nullopt},
      {R"({"method":"REPORT","transactionId":7})", std::nullopt, std::nullopt},
      {R"([1])", std::nullopt, std::nullopt},
      {R"({"type":"response","transactionId":3,"code":401})", 3,
       std::pair<std::int64_t, std::string>{401, "Request failed"}},
      {R"({"type":"response","transactionId":3,"code":-2,"msg":"Need user auth","message":"m"})", 3,
       std::pair<std::int64_t, std::string>{-2, "Need user auth"}},
      {R"({"type":"response","transactionId":3,"code":5,"msg":1,"message":"second"})", 3,
       std::pair<std::int64_t, std::string>{5, "second"}},
      {R"({"type":"response","transactionId":3,"code":"401","data":[]})", 3, std::nullopt, "[]"},
      {R"({"type":"response","transactionId":3,"code":1.5})", 3, std::nullopt, "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto response = PrinterResponse::from(JSONValue::parse(c.message));
    // Fatal, because the id is dereferenced below; a mismatch here also leaves the later rows
    // unchecked.
    ASSERT_EQ(response.has_value(), c.id.has_value());
    if (!response) continue;
    EXPECT_EQ(response->transactionID, *c.id);
    if (c.error) {
      ASSERT_TRUE(response->error);
      EXPECT_EQ(response->error->code(), c.error->first);
      EXPECT_EQ(response->error->message(), c.error->second);
    } else {
      EXPECT_FALSE(response->error);
      EXPECT_EQ(response->data, JSONValue::parse(c.data));
    }
  }
}

TEST(LinkTimingTest, ScalesEveryDuration) {
  const LinkTiming normal;
  EXPECT_EQ(normal.keepAliveInterval, 5s);
  EXPECT_EQ(normal.pairingWindow, 60s);
  // Each duration is multiplied by the factor: 5 s × 0.02 = 100 ms.
  const LinkTiming fast = normal.scaled(0.02);
  EXPECT_EQ(fast.keepAliveInterval, 100ms);
  EXPECT_EQ(fast.addressRecheck, 10ms);
  EXPECT_EQ(fast.pairingStateTimeout, 400ms);
  EXPECT_EQ(fast.pausedEventDelay, 40ms);
  // A factor of zero still yields one microsecond, not a zero duration.
  EXPECT_EQ(normal.scaled(0).pollStep, 1us);
}

TEST(SessionEventQueueTest, InOrderWithOneWakeUpPerEmptyQueue) {
  SessionEventQueue queue;
  std::atomic<int> wakeUps = 0;
  queue.setWakeUp([&] { ++wakeUps; });
  for (ConnectionGeneration g = 1; g <= 3; ++g)
    queue.push(SessionEvent{g, PairingTokenIssued{"t"}});
  // Only the first push found the queue empty, so three events cause one wake-up. A reader must
  // therefore drain the queue each time it is woken, since events added to a non-empty queue are
  // not announced.
  EXPECT_EQ(wakeUps, 1);
  EXPECT_EQ(queue.size(), 3u);
  for (ConnectionGeneration g = 1; g <= 3; ++g) EXPECT_EQ(queue.tryPop()->generation, g);
  EXPECT_FALSE(queue.tryPop());
  // The queue was drained above, so this push counts as the first again and raises the count to 2.
  queue.push(SessionEvent{4, CertificatePinned{"p"}});
  EXPECT_EQ(wakeUps, 2);
  const auto e = queue.waitPop(1s);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind(), SessionEvent::Kind::certificatePin);
  EXPECT_EQ(*e->certificatePin(), "p");
  // With nothing queued, the wait ends at its timeout and returns no event.
  EXPECT_FALSE(queue.waitPop(1ms));

  // A reader on another thread wakes for an event pushed later.
  std::thread reader([&] { EXPECT_TRUE(queue.waitPop(10s)); });
  queue.push(SessionEvent{5, PrinterSnapshot{}});
  // Joining first makes sure event 5 has been taken, so the next push meets an empty queue.
  reader.join();

  // A callback set while events wait is woken at once.
  queue.push(SessionEvent{6, PrinterSnapshot{}});
  std::atomic<int> late = 0;
  // Event 6 was announced to the earlier callback only. Without this immediate call the new one
  // would hear nothing until the queue had been emptied and filled again.
  queue.setWakeUp([&] { ++late; });
  EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace tintwell
