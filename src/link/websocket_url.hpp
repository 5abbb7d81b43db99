#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// The printer's port when its address names none.
inline constexpr std::uint16_t defaultPrinterPort = 28900;

// A parsed "wss://host:port/path?query" URL, the form in which the link addresses a printer.
struct WebSocketURL {
  std::string host;  // IPv6 literals without their brackets
  std::uint16_t port = 0;
  std::string path;                  // empty, or starting with "/"
  std::optional<std::string> query;  // the text after "?", when the URL has one

  // Parses URL text. Nothing when it is not a wss URL with a valid host and an explicit port
  // from 1 to 65535, or when it holds spaces, control characters or non-ASCII bytes.
  static std::optional<WebSocketURL> parse(std::string_view text);

  // The path (or "/") and the query, as the request line names them.
  std::string requestTarget() const;

  // Whether every field could have come from `parse`.
  bool isValid() const;

  bool operator==(const WebSocketURL&) const = default;
};

// Whether `host` names a printer: an IPv4 address in dotted form, an IPv6 literal (without
// brackets), or a DNS name of letters, digits, '-' and '.'. Anything else would end up in the
// Host line of the upgrade request, so it is refused.
bool isValidPrinterHost(std::string_view host);

// Whether the host is an IPv6 literal (it then needs brackets next to a port).
bool isIPv6Literal(std::string_view host);

}  // namespace tintwell
