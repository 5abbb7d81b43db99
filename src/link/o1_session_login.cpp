// Login and button pairing.

#include <asio/this_coro.hpp>
#include <chrono>

#include "link/o1_session.hpp"
#include "link/o1_session_support.hpp"
#include "link/time_zone_name.hpp"
#include "printer/printer_endpoints.hpp"

namespace tintwell {

using namespace session_support;

namespace {

constexpr std::string_view waitingForButton = "WAITING_BUTTON_CONFIRM";
constexpr std::string_view denied = "DENIED";

// A string member of an object, compared exactly; nothing for any other kind.
const std::string* stringMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member != nullptr ? member->stringValue() : nullptr;
}

// A result without "authState", or with one that is no string, does not count as waiting, so the
// confirmation loop hands it on as the final answer.
bool saysWaiting(const JSONValue& result) {
  const std::string* state = stringMember(result, "authState");
  return state != nullptr && *state == waitingForButton;
}

}  // namespace

// Failures are kept in an exception_ptr and handled after the try block, because C++ allows no
// co_await inside a catch handler. The other coroutines here do the same.
asio::awaitable<void> O1Session::authenticate() {
  std::exception_ptr failure;
  try {
    co_await login(includeTokenField_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // Some printers refuse an empty token field: one more try without it. Not on a link that a
  // restart has left: a forgetting one may just have turned the field back on.
  const auto error = requestError(failure);
  // codeNeedsPairing is left out because login() has already answered it with the button pairing;
  // when it still arrives here, that pairing was refused, and a login without the field would not
  // change this.
  if (error && error->code() != endpoints::codeNeedsPairing && includeTokenField_ &&
      pairingToken_.empty() && linkIsCurrent()) {
    // Set before the second login and kept whatever its outcome, so later logins leave the field
    // out at once.
    includeTokenField_ = false;
    co_await login(false);
    co_return;
  }
  std::rethrow_exception(failure);
}

// The try block covers both the sending and the applying, so codeNeedsPairing leads to the button
// whether the request was refused with it or applyAuthResult() threw it.
asio::awaitable<void> O1Session::login(bool includeToken) {
  std::exception_ptr failure;
  try {
    JSONValue result = co_await sendLogin(includeToken);
    co_await applyAuthResult(std::move(result));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  const auto error = requestError(failure);
  if (error && error->code() == endpoints::codeNeedsPairing) {
    co_await pairWithButton();
    co_return;
  }
  std::rethrow_exception(failure);
}

asio::awaitable<JSONValue> O1Session::sendLogin(bool includeToken) {
  JSONValue::Object data;
  data.emplace("userID", JSONValue::string("mk-guest"));
  data.emplace("userKey", JSONValue::string(options_.userKey));
  data.emplace("timezone", JSONValue::string(currentTimeZoneName()));
  // An empty pairing token is still sent as an empty field; only `includeToken` decides whether
  // the field is there.
  if (includeToken) data.emplace("token", JSONValue::string(pairingToken_));
  co_return co_await request(endpoints::login, JSONValue::object(std::move(data)),
                             options_.timing.requestTimeout);
}

asio::awaitable<void> O1Session::pairWithButton() {
  // Announced before the wait, which can last the whole pairing window, so that listeners learn of
  // the pairing while the button can still be pressed.
  setLink(LinkPhase::pairing, pairingText);
  yieldSnapshot();
  JSONValue result = co_await waitForButtonConfirmation();
  co_await applyAuthResult(std::move(result));
}

asio::awaitable<void> O1Session::applyAuthResult(JSONValue result) {
  // A link a restart has left keeps none of what its printer said.
  if (!linkIsCurrent()) throwCancelled();
  const std::string* state = stringMember(result, "authState");
  if (state != nullptr && *state == waitingForButton) {
    setLink(LinkPhase::pairing, pairingText);
    yieldSnapshot();
    JSONValue confirmed = co_await waitForButtonConfirmation();
    // The confirmed result passes the same checks, including the one for a restart during the
    // wait. This goes one level deep only, since waitForButtonConfirmation() never returns a
    // result that still says waiting.
    co_await applyAuthResult(std::move(confirmed));
    co_return;
  }
  if (state != nullptr && *state == denied) {
    throw O1RequestError(endpoints::codeNeedsPairing, std::string(pairingDeniedText));
  }
  // A missing or empty token leaves the stored one in place. The session token below differs: an
  // empty string replaces it, and only a missing one keeps the old.
  if (const std::string* token = stringMember(result, "token"); token && !token->empty()) {
    pairingToken_ = *token;
    yield(PairingTokenIssued{pairingToken_});
  }
  if (const std::string* session = stringMember(result, "sessionToken")) sessionToken_ = *session;
}

asio::awaitable<JSONValue> O1Session::waitForButtonConfirmation() {
  using Clock = std::chrono::steady_clock;
  // The steady clock keeps the window's length right when the system time is changed. With a
  // window of 10 s, an interval of 3 s and instant answers, pauses begin at 0, 3, 6 and 9 s, the
  // last request goes out at 12 s, and the next test throws.
  const Clock::time_point deadline = Clock::now() + options_.timing.pairingWindow;
  for (;;) {
    // Tested before each pause, so the last request may go out just after the window.
    if (!(Clock::now() < deadline)) {
      throw O1RequestError(endpoints::codePairingTimedOut, std::string(pairingTimedOutText));
    }
    if (isSet(co_await asio::this_coro::cancellation_state)) throwCancelled();
    co_await sleepFor(options_.timing.pairingPollInterval);

    std::exception_ptr failure;
    JSONValue state;
    try {
      state = co_await request(endpoints::authStatus, JSONValue::object(),
                               options_.timing.pairingStateTimeout);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      if (saysWaiting(state)) continue;
      co_return state;
    }
    const auto error = requestError(failure);
    // Only an error the printer answered with is sorted by code below; any other failure ends the
    // wait unchanged.
    if (!error) std::rethrow_exception(failure);
    switch (error->code()) {
      // Here this code means not confirmed yet, so the for loop goes on to its next deadline test.
      case endpoints::codeNeedsPairing:
        continue;
      case endpoints::codePairingBlocked:
      case endpoints::codePairingUnavailable:
        // The printer's code is kept for the callers, while the text becomes the session's own.
        throw O1RequestError(error->code(), std::string(pairingBlockedText));
      case endpoints::codePairingTimedOut:
        throw O1RequestError(error->code(), std::string(pairingTimedOutText));
      default:
        std::rethrow_exception(failure);
    }
  }
}

}  // namespace tintwell
