#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/websocket_url.hpp"

namespace tintwell {

// The printer expects the identity of the vendor's own clients in these two headers, so they
// stay exactly as the printer knows them.
inline constexpr std::string_view upgradeOrigin = "atomm://renderer";
inline constexpr std::string_view upgradeUserAgent =
    "HomeAssistant xtool_omni (compatible; xToolStudio/1.9.11)";

// A fresh Sec-WebSocket-Key: 16 secure random bytes in Base64.
std::string makeHandshakeKey();

// The value a server must put in Sec-WebSocket-Accept for `key`.
std::string webSocketAcceptKey(std::string_view key);

// The complete opening request for `url`, ending with its blank line, with a fresh key.
std::vector<std::uint8_t> makeUpgradeRequest(const WebSocketURL& url);
// The same with a given key (the socket keeps the key to check the reply).
std::vector<std::uint8_t> makeUpgradeRequest(const WebSocketURL& url, std::string_view key);

// Standard Base64 with padding and no line breaks.
std::string base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace tintwell
