/*
 * Parses and checks the wss addresses under which the link reaches a printer, and writes the path
 * and query back as a request target. parse drops the fragment, splits off the authority, then
 * takes host, port, path and query in turn; a failed check ends it with nothing. isValid applies
 * matching rules to a URL whose fields were set directly, and both rely on isValidPrinterHost.
 * Text is held to visible ASCII because these fields become lines of the upgrade request.
 */
#include "link/websocket_url.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace tintwell {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Visible ASCII only: no space, no control character, nothing that could end a header line.
bool isVisibleASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool parseAddress(int family, std::string_view text) {
  // inet_pton needs a terminated string; addresses are short.
  if (text.size() > 64) return false;
  char copy[65];
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = '\0';
  // Sixteen bytes hold an IPv6 address, the larger of the two families; only inet_pton's verdict
  // is used.
  unsigned char address[16];
  return inet_pton(family, copy, address) == 1;
}

}  // namespace

bool isIPv6Literal(std::string_view host) {
  return host.find(':') != std::string_view::npos && parseAddress(AF_INET6, host);
}

bool isValidPrinterHost(std::string_view host) {
  if (host.empty()) return false;
  // Neither a DNS name nor a dotted IPv4 address holds a colon, so only IPv6 is left to try.
  if (host.find(':') != std::string_view::npos) return parseAddress(AF_INET6, host);
  const bool allowed = std::all_of(host.begin(), host.end(), [](char c) {
    return isLetter(c) || isDigit(c) || c == '-' || c == '.';
  });
  if (!allowed) return false;
  // Digits and dots alone are meant as an IPv4 address, so they must form one.
  const bool numeric =
      std::all_of(host.begin(), host.end(), [](char c) { return isDigit(c) || c == '.'; });
  return !numeric || parseAddress(AF_INET, host);
}

std::optional<WebSocketURL> WebSocketURL::parse(std::string_view text) {
  constexpr std::string_view scheme = "wss://";
  if (text.size() < scheme.size() || !isVisibleASCII(text)) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != scheme[i]) return std::nullopt;
  }
  std::string_view rest = text.substr(scheme.size());
  // This comes before the search for the authority's end, so a '/' or '?' inside the fragment
  // cannot be mistaken for it.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    rest = rest.substr(0, hash);  // a fragment never reaches the printer
  }

  // npos is the largest size_t, so min picks whichever delimiter comes first and gives npos only
  // when both are absent.
  const std::size_t authorityEnd = std::min(rest.find('/'), rest.find('?'));
  const std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view afterAuthority =
      authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);

  WebSocketURL url;
  std::string_view portText;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    url.host = std::string(authority.substr(1, close - 1));
    if (!isIPv6Literal(url.host)) return std::nullopt;
    const std::string_view tail = authority.substr(close + 1);
    // The port is required: "[::1]" alone is refused, and defaultPrinterPort is not filled in.
    if (tail.empty() || tail.front() != ':') return std::nullopt;
    portText = tail.substr(1);
  } else {
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    url.host = std::string(authority.substr(0, colon));
    // The split is at the last colon, so "::1:28900" leaves "::1" as host and is refused here.
    if (url.host.find(':') != std::string::npos) return std::nullopt;  // IPv6 needs brackets
    portText = authority.substr(colon + 1);
  }
  if (!isValidPrinterHost(url.host)) return std::nullopt;

  if (portText.empty() || !std::all_of(portText.begin(), portText.end(), isDigit)) {
    return std::nullopt;
  }
  unsigned long port = 0;
  const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // A number too large for unsigned long shows up in ec. Leading zeros pass: "00443" gives 443.
  if (ec != std::errc{} || end != portText.data() + portText.size() || port < 1 || port > 65535) {
    return std::nullopt;
  }
  url.port = static_cast<std::uint16_t>(port);

  const std::size_t question = afterAuthority.find('?');
  url.path = std::string(afterAuthority.substr(0, question));
  // A bare '?' gives a query that is present but empty, so requestTarget writes the '?' again.
  if (question != std::string_view::npos) {
    url.query = std::string(afterAuthority.substr(question + 1));
  }
  return url;
}

std::string WebSocketURL::requestTarget() const {
  std::string target = path.empty() ? std::string("/") : path;
  if (query) {
    target += '?';
    target += *query;
  }
  return target;
}

bool WebSocketURL::isValid() const {
  if (port == 0 || !isValidPrinterHost(host)) return false;
  if (!path.empty() && (path.front() != '/' || !isVisibleASCII(path))) return false;
  // parse ends the path at the first '?', so one inside it would be read back as the start of a
  // query. The query itself may hold further '?' characters.
  if (path.find_first_of("?#") != std::string::npos) return false;
  if (query &&
      (query->find('#') != std::string::npos || (!query->empty() && !isVisibleASCII(*query)))) {
    return false;
  }
  return true;
}

}  // namespace tintwell
