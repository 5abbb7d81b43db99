// Requests and responses: the URL, the request text, transaction ids, waiting for a response,
// and the receive path that routes every message to its request or to the push handling.

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <charconv>
#include <utility>

#include "base/unicode_text.hpp"
#include "link/message_envelope.hpp"
#include "link/o1_session.hpp"
#include "link/o1_session_support.hpp"
#include "link/printer_response.hpp"
#include "link/websocket_frame.hpp"
#include "printer/printer_endpoints.hpp"

namespace tintwell {

using namespace session_support;

namespace {

// An optional sign, then digits only; nothing for anything else or an overflow.
std::optional<std::int64_t> signedDecimal(std::string_view text) {
  // The sign is taken off by hand because std::from_chars rejects a leading '+'. Requiring a digit
  // next stops a second sign, so "+-5" gives nothing instead of -5.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Besides overflow, this refuses trailing characters: "80a" parses as 80 but stops before the
  // end of the text.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

// Accepts 1 to 65535, which keeps the narrowing cast lossless; "0" and "65536" give nothing. A
// sign is allowed, so "+3030" is 3030.
std::optional<std::uint16_t> portNumber(std::string_view text) {
  const auto value = signedDecimal(text);
  if (!value || *value < 1 || *value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

// Only A to Z are changed, so digits and hyphens pass through and the result does not depend on
// the locale.
std::string lowercaseUUID(const UUID& id) {
  std::string text = id.uuidString();
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

// A request waiting for its outcome. Whoever resolves it first (the response, a failed
// write, failAllWaiters) takes it out of `waiters_`, stores the outcome and wakes it by
// cancelling its timer; the timer running out on its own is the time-out. The outcome is
// looked at before anything else, so a response that lands in the same turn as the deadline
// or a cancellation still counts: each request gets exactly one outcome.
struct O1Session::Waiter {
  explicit Waiter(const asio::any_io_executor& executor) : wake(executor) {}
  asio::steady_timer wake;
  // Tells a wake by a resolver from a time-out or a cancellation, which both leave it false.
  bool resolved = false;
  // Once resolved, either this or `error` is set, and sendAndWait looks at `error` first.
  std::optional<JSONValue> value;
  std::exception_ptr error;
};

// Splits an optional port off the host, then builds the whole URL as text and lets
// WebSocketURL::parse judge it. If the part after the colon is not a valid port, the host text
// stays whole and the default port is used.
WebSocketURL O1Session::makeURL(std::string_view host, const UUID& sessionID) {
  std::string hostPart(host);
  std::uint16_t port = endpoints::defaultPort;
  // Brackets are looked for first because the colons inside an IPv6 literal are not port
  // separators. For "[fe80::1]:3030" the text after the bracket is ":3030", so the port becomes
  // 3030 and the host keeps its brackets.
  if (const auto bracket = host.rfind(']'); bracket != std::string_view::npos) {
    // A bracketed IPv6 literal, with or without a port after it.
    const std::string_view after = host.substr(bracket + 1);
    if (after.size() > 1 && after.front() == ':') {
      if (const auto p = portNumber(after.substr(1))) {
        port = *p;
        hostPart = std::string(host.substr(0, bracket + 1));
      }
    }
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    if (const auto p = portNumber(host.substr(colon + 1))) {
      port = *p;
      hostPart = std::string(host.substr(0, colon));
    }
  }
  // A 16-bit port has at most five digits, so the conversion cannot run out of room and its error
  // code is not looked at.
  char portText[8];
  const auto portEnd = std::to_chars(portText, portText + sizeof portText, port).ptr;

  std::string text = "wss://";
  text += hostPart;
  text += ':';
  text.append(portText, portEnd);
  text += endpoints::websocketPath;
  text += "?id=";
  text += lowercaseUUID(sessionID);
  text += "&function=instruction";
  auto url = WebSocketURL::parse(text);
  if (!url) throw O1SocketError::invalidAddress();
  return std::move(*url);
}

// Takes the token and the time as arguments, so the text depends on nothing else; the overload
// below fills them in from the session. Eight members is the most a request has, and an empty
// token leaves out "sessionToken" altogether.
std::string O1Session::makeRequest(std::int64_t id, std::string_view url, const JSONValue& data,
                                   std::string_view sessionToken, Instant now) {
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::vector<std::pair<std::string, JSONValue>> pairs;
  pairs.reserve(8);
  pairs.emplace_back("type", JSONValue::string("request"));
  pairs.emplace_back("method", JSONValue::string("GET"));
  pairs.emplace_back("url", JSONValue::string(std::string(url)));
  pairs.emplace_back("params", JSONValue::object());
  pairs.emplace_back("data", data);
  pairs.emplace_back("timestamp", JSONValue::number(static_cast<double>(milliseconds)));
  pairs.emplace_back("transactionId", JSONValue::number(static_cast<double>(id)));
  if (!sessionToken.empty()) {
    pairs.emplace_back("sessionToken", JSONValue::string(std::string(sessionToken)));
  }
  return JSONValue::objectData(pairs);
}

// Wraps to 1 after maxTransactionID, so 0 never follows a positive id.
std::int64_t O1Session::transactionAfter(std::int64_t id) {
  return id >= maxTransactionID ? 1 : id + 1;
}

std::int64_t O1Session::takeTransaction() {
  const std::int64_t id = nextTransaction_;
  nextTransaction_ = transactionAfter(id);
  return id;
}

std::string O1Session::makeRequest(std::int64_t id, std::string_view url,
                                   const JSONValue& data) const {
  return makeRequest(id, url, data, sessionToken_, now());
}

// The same id goes into the text and into `waiters_`, since that is how the response finds its way
// back. The body runs only once awaited, so the text behind `url` must live until then.
asio::awaitable<JSONValue> O1Session::request(std::string_view url, JSONValue data,
                                              Duration timeout) {
  const std::int64_t id = takeTransaction();
  co_return co_await sendAndWait(id, makeRequest(id, url, data), timeout);
}

// Registers a waiter, starts the write and sleeps on the waiter's timer until someone resolves it,
// the time runs out or the caller is cancelled.
asio::awaitable<JSONValue> O1Session::sendAndWait(std::int64_t id, std::string payload,
                                                  Duration timeout) {
  const std::vector<std::uint8_t> envelope = encodeEnvelope(
      std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()),
      envelopeTypeJSON, true);

  // The waiter lives in this coroutine's frame and `waiters_` holds a bare pointer to it. The
  // registration is declared later, so it is destroyed first and removes the entry while the
  // waiter still exists.
  Waiter waiter(io_.get_executor());
  // The clock starts before the write is spawned, so time spent sending counts towards the
  // time-out.
  waiter.wake.expires_after(timeout);
  waiters_[id] = &waiter;
  // However the wait ends, the entry must not outlive the waiter.
  struct Registration {
    std::unordered_map<std::int64_t, Waiter*>& waiters;
    std::int64_t id;
    Waiter* waiter;
    // A resolver may have removed the entry already, and the id may since belong to another
    // request. Comparing the pointer keeps this from erasing that other waiter.
    ~Registration() {
      const auto it = waiters.find(id);
      if (it != waiters.end() && it->second == waiter) waiters.erase(it);
    }
  } registration{waiters_, id, &waiter};

  // Spawned apart from this coroutine, so cancelling the request does not cancel the write, and a
  // slow write cannot hold up the time-out.
  asio::co_spawn(io_, writeRequest(id, webSocketFrame(opcode::binary, envelope)), asio::detached);

  std::error_code ignored;
  // The error code says only that the wait ended, not why, so it is ignored and the waiter's own
  // state decides.
  co_await waiter.wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  if (!waiter.resolved) {
    if (isSet(co_await asio::this_coro::cancellation_state)) throwCancelled();
    throw O1SocketError::timeout(linkPort_ != 0 ? linkPort_ : endpoints::defaultPort);
  }
  if (waiter.error) std::rethrow_exception(waiter.error);
  co_return std::move(*waiter.value);
}

// It is spawned detached, where an escaping exception would reach nobody, so a failure is handed
// to the waiter. Otherwise the request would sit until its time-out and report that instead of the
// real error.
asio::awaitable<void> O1Session::writeRequest(std::int64_t id, std::vector<std::uint8_t> frame) {
  std::exception_ptr failure;
  try {
    co_await socket_.write(std::move(frame));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) resumeWaiter(id, std::nullopt, failure);
}

// Posts the work to the session's io context and returns at once. Blocking on the future on the
// link thread would stall the very loop that has to fulfil it.
std::future<JSONValue> O1Session::requestForTesting(std::string url, JSONValue data,
                                                    LinkTiming::Duration timeout) {
  auto outcome = std::make_shared<std::promise<JSONValue>>();
  auto result = outcome->get_future();
  asio::post(io_, [this, url = std::move(url), data = std::move(data), timeout, outcome] {
    asio::co_spawn(io_, testRequest(url, data, timeout, outcome), asio::detached);
  });
  return result;
}

// Holds `url` by value so that the view passed to request() stays valid throughout.
asio::awaitable<void> O1Session::testRequest(std::string url, JSONValue data, Duration timeout,
                                             std::shared_ptr<std::promise<JSONValue>> outcome) {
  try {
    outcome->set_value(co_await request(url, std::move(data), timeout));
  } catch (...) {
    outcome->set_exception(std::current_exception());
  }
}

// Returns false when no request waits under this id. Erasing the entry first makes a second
// resolver find nothing, so the first outcome stands.
bool O1Session::resumeWaiter(std::int64_t id, std::optional<JSONValue> value,
                             std::exception_ptr error) {
  const auto it = waiters_.find(id);
  if (it == waiters_.end()) return false;
  Waiter* waiter = it->second;
  waiters_.erase(it);
  waiter->resolved = true;
  waiter->value = std::move(value);
  waiter->error = std::move(error);
  // Cancelling only queues the wake-up; the sender resumes later, so its waiter is still alive
  // here.
  waiter->wake.cancel();
  return true;
}

void O1Session::receive(std::span<const std::uint8_t> message) {
  std::vector<JSONValue> values;
  try {
    values = receiveBuffer_.receive(message);
  } catch (const JSONBudgetExceeded&) {
    // A message too large to decode ends the link as an oversized frame does.
    throw O1SocketError::closed();
  }
  for (const JSONValue& value : values) handleMessage(value);
}

void O1Session::handleMessage(const JSONValue& message) {
  std::optional<PrinterResponse> response = PrinterResponse::from(message);
  // A "response" without a usable transaction id also ends up here, as PrinterResponse::from
  // returns nothing for it.
  if (!response) {
    handlePush(message);
    return;
  }
  // A response nobody waits for (late, after a restart, never asked for) is dropped.
  if (response->error) {
    // Wrapped with its own type, so that the rethrow in sendAndWait gives callers an
    // O1RequestError they can pick out with requestError().
    resumeWaiter(response->transactionID, std::nullopt, std::make_exception_ptr(*response->error));
  } else {
    resumeWaiter(response->transactionID, std::move(response->data), nullptr);
  }
}

void O1Session::failAllWaiters(const std::exception_ptr& error) {
  // The map is emptied before anyone is woken, so requests started afterwards register in a fresh
  // map and are not failed with these.
  auto taken = std::exchange(waiters_, {});
  for (auto& [id, waiter] : taken) {
    waiter->resolved = true;
    waiter->error = error;
    waiter->wake.cancel();
  }
}

}  // namespace tintwell
