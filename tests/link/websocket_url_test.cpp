/*
 * Exercises the path from URL text to a request target: parse splits and checks the text, isValid
 * judges a value however it was built, and requestTarget joins path and query. Most cases are
 * tables, with the failing input printed beside each check. isValidPrinterHost is tested
 * separately on bare host names and addresses.
 */
#include "link/websocket_url.hpp"

#include <gtest/gtest.h>

namespace tintwell {
namespace {

TEST(WebSocketURL, Parses) {
  struct Case {
    std::string text;
    std::optional<WebSocketURL> expected;
  };
  const std::string query = "id=0f8fad5b-d9cb-469f-a165-70867728950e&function=instruction";
  // The accepted cases fix the normal form: the scheme may be in capitals, IPv6 brackets are taken
  // off the host, a missing path stays empty and a fragment is dropped. Ports run from 1 to 65535,
  // and there is no default when the port is missing.
  const Case cases[] = {
      {"wss://192.168.1.20:28900/websocket?" + query,
       WebSocketURL{"192.168.1.20", 28900, "/websocket", query}},
      {"wss://printer.local:8443/websocket", WebSocketURL{"printer.local", 8443, "/websocket", {}}},
      {"wss://[fe80::1]:8443/websocket?a", WebSocketURL{"fe80::1", 8443, "/websocket", "a"}},
      {"WSS://h:1", WebSocketURL{"h", 1, "", {}}},
      {"wss://h:1?q", WebSocketURL{"h", 1, "", "q"}},
      {"wss://h:1/p?", WebSocketURL{"h", 1, "/p", ""}},
      {"wss://h:65535/p#frag", WebSocketURL{"h", 65535, "/p", {}}},
      // No port, a bad port, or not a printer host.
      {"wss://h/websocket", std::nullopt},
      {"wss://h:/websocket", std::nullopt},
      {"wss://h:0/websocket", std::nullopt},
      {"wss://h:65536/websocket", std::nullopt},
      {"wss://h:+1/websocket", std::nullopt},
      {"wss://h:99999999999999999999/websocket", std::nullopt},
      {"wss://:28900/websocket", std::nullopt},
      {"wss://fe80::1:28900/websocket", std::nullopt},
      {"wss://[fe80::1]/websocket", std::nullopt},
      {"wss://[nothex]:1/websocket", std::nullopt},
      {"wss://user@h:1/websocket", std::nullopt},
      {"wss://h_x:1/websocket", std::nullopt},
      {"wss://192.168.1.300:1/websocket", std::nullopt},
      {"wss://h:1/web socket", std::nullopt},
      {"wss://h:1/websocket\r\nX-Injected: 1", std::nullopt},
      {"wss://h\xC3\xA9:1/", std::nullopt},
      {"ws://h:1/websocket", std::nullopt},
      {"https://h:1/websocket", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WebSocketURL::parse(c.text), c.expected) << c.text;
    // Whatever parse accepts must also satisfy isValid, so a change to the rules of one has to be
    // matched in the other.
    if (c.expected) {
      EXPECT_TRUE(c.expected->isValid()) << c.text;
    }
  }
}

TEST(WebSocketURL, RequestTarget) {
  // An empty path is sent as "/", since an HTTP request target can't be empty; with the query q it
  // becomes "/?q".
  EXPECT_EQ((WebSocketURL{"h", 1, "", {}}.requestTarget()), "/");
  EXPECT_EQ((WebSocketURL{"h", 1, "/websocket", {}}.requestTarget()), "/websocket");
  EXPECT_EQ((WebSocketURL{"h", 1, "/websocket", "a=1&b"}.requestTarget()), "/websocket?a=1&b");
  EXPECT_EQ((WebSocketURL{"h", 1, "", "q"}.requestTarget()), "/?q");
}

TEST(WebSocketURL, ValidityOfBuiltValues) {
  // Fields can be filled in without parse, so isValid has to catch a zero port, line breaks and
  // spaces by itself.
  EXPECT_FALSE(WebSocketURL{}.isValid());
  EXPECT_FALSE((WebSocketURL{"h", 0, "/", {}}.isValid()));
  EXPECT_FALSE((WebSocketURL{"h\r\n", 1, "/", {}}.isValid()));
  EXPECT_FALSE((WebSocketURL{"h", 1, "no-slash", {}}.isValid()));
  EXPECT_FALSE((WebSocketURL{"h", 1, "/a b", {}}.isValid()));
  EXPECT_FALSE((WebSocketURL{"h", 1, "/", "a\nb"}.isValid()));
  EXPECT_TRUE((WebSocketURL{"::1", 1, "/", {}}.isValid()));
}

TEST(WebSocketURL, PrinterHosts) {
  for (const char* host :
       {"192.168.1.20", "127.0.0.1", "::1", "fe80::1", "printer", "o1-omni.lan", "a.b-c.d"}) {
    EXPECT_TRUE(isValidPrinterHost(host)) << host;
  }
  // Brackets belong to the URL, not to the host, so "[::1]" fails here although parse accepts a
  // bracketed address. "1.2.3" must not pass as a name just because it is no full IPv4 address.
  for (const char* host : {"", " 1.2.3.4", "1.2.3", "256.1.1.1", "a b", "fe80::1%eth0", "[::1]",
                           "a/b", "a@b", "host\t"}) {
    EXPECT_FALSE(isValidPrinterHost(host)) << host;
  }
}

}  // namespace
}  // namespace tintwell
