#pragma once

// Helpers shared by the source files of O1Session; not for use outside the session.

#include <asio/awaitable.hpp>
#include <asio/cancellation_state.hpp>
#include <asio/cancellation_type.hpp>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "link/link_timing.hpp"
#include "link/o1_request_error.hpp"
#include "link/o1_socket_error.hpp"

namespace tintwell::session_support {

// Texts the session shows as the snapshot's status.
inline constexpr std::string_view enterAddressText =
    "Enter the printer address to set up Tintwell.";
inline constexpr std::string_view stoppedAnsweringText =
    "The printer stopped answering. Tintwell will try again.";
inline constexpr std::string_view pairingText = "Press the button on the printer to pair Tintwell.";
inline constexpr std::string_view pairingDeniedText = "The printer denied pairing.";
inline constexpr std::string_view pairingBlockedText = "Pairing is blocked on the printer.";
inline constexpr std::string_view pairingTimedOutText =
    "Pairing timed out. Press the button on the printer, then tap Retry.";
inline constexpr std::string_view pairAgainText = "The printer asked Tintwell to pair again.";

std::string connectingText(std::string_view host);
std::string reconnectingText(std::string_view host);

// Sleeps; a cancelled sleep throws asio's operation_aborted. Awaited as a coroutine of its own,
// it also throws at once when the caller was cancelled before.
asio::awaitable<void> sleepFor(LinkTiming::Duration duration);

// Whether the coroutine's own cancellation state is set; read with
// `isSet(co_await asio::this_coro::cancellation_state)`, which never throws.
inline bool isSet(const asio::cancellation_state& state) {
  return state.cancelled() != asio::cancellation_type::none;
}

// A cancellation error, as every wait of the session reports one.
[[noreturn]] void throwCancelled();
bool isAborted(const std::exception_ptr& error);

std::optional<O1RequestError> requestError(const std::exception_ptr& error);
std::optional<O1SocketError::Kind> socketErrorKind(const std::exception_ptr& error);
// The user-facing text of any error that ends a link.
std::string describe(const std::exception_ptr& error);

// 401, 403, or -2 with "need user auth" in any mix of capitals.
bool asksToPairAgain(const O1RequestError& error);

}  // namespace tintwell::session_support
