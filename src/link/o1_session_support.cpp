/*
 * Builds the connection status texts and provides the session's cancellable sleep and its reading
 * of errors. Errors travel as exception_ptr, whose type shows only on a rethrow, so each reader
 * rethrows and catches locally. A null pointer gives false, nothing or an empty text.
 */
#include "link/o1_session_support.hpp"

#include <asio/error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <system_error>

#include "base/unicode_text.hpp"
#include "printer/printer_endpoints.hpp"

namespace tintwell::session_support {

std::string connectingText(std::string_view host) {
  std::string text = "Connecting to ";
  text += host;
  text += "…";
  return text;
}

std::string reconnectingText(std::string_view host) {
  std::string text = "Reconnecting to ";
  text += host;
  text += "…";
  return text;
}

asio::awaitable<void> sleepFor(LinkTiming::Duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  // Without an error_code to write to, a cancelled wait throws, and isAborted recognises that
  // error.
  co_await timer.async_wait(asio::use_awaitable);
}

void throwCancelled() {
  throw std::system_error(asio::error::operation_aborted);
}

bool isAborted(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    // Other system errors, such as a refused connection, are not cancellations and give false.
    return e.code() == asio::error::operation_aborted;
  } catch (...) {
    return false;
  }
}

std::optional<O1RequestError> requestError(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const O1RequestError& e) {
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<O1SocketError::Kind> socketErrorKind(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const O1SocketError& e) {
    return e.kind();
  } catch (...) {
    return std::nullopt;
  }
}

std::string describe(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // For an O1SocketError this is the sentence composed by its factory.
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

bool asksToPairAgain(const O1RequestError& error) {
  if (error.code() == endpoints::codeUnauthorized || error.code() == endpoints::codeForbidden) {
    return true;
  }
  // The code alone is not enough here: the message must contain the phrase, lowercased first
  // because find() is case-sensitive.
  return error.code() == endpoints::codeNeedsAuth &&
         lowercased(error.message()).find("need user auth") != std::string::npos;
}

}  // namespace tintwell::session_support
