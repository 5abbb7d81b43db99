/*
 * Runs the system lookup directly on address text, and drives failing steps through the
 * asynchronous lookup. A helper spawns a coroutine that waits for the lookup's answer while the
 * test thread runs the io_context, and returns an optional that stays empty when no answer
 * arrived. A step that reports an error and one that throws must both end as an error code with no
 * endpoints.
 */
#include "link/name_lookup.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace tintwell {
namespace {

using namespace std::chrono_literals;

TEST(SystemNameLookup, AddressTextComesBackWithItsPort) {
  // Address text is answered by the resolver itself, without asking any name server.
  for (const std::uint16_t port : {std::uint16_t{28900}, std::uint16_t{8443}}) {
    const NameLookupResult result = systemNameLookup("127.0.0.1", port);
    EXPECT_FALSE(result.error) << result.error.message();
    EXPECT_EQ(result.endpoints, std::vector<asio::ip::tcp::endpoint>{asio::ip::tcp::endpoint(
                                    asio::ip::make_address("127.0.0.1"), port)});
  }
}

// The answer of a lookup run to its end on `context`.
std::optional<NameLookupResult> lookUp(asio::io_context& context, NameLookupStep step) {
  std::optional<NameLookupResult> answer;
  bool done = false;
  asio::co_spawn(
      context,
      [](std::shared_ptr<NameLookup> lookup,
         std::optional<NameLookupResult>& out) -> asio::awaitable<void> {
        out = co_await lookup->answer();
      }(NameLookup::start(context.get_executor(), std::move(step), "printer.test", 28900), answer),
      [&](std::exception_ptr) { done = true; });
  // The cases share one context, which stops when it runs out of work. Without the restart a later
  // case would run no handlers and wait out its limit.
  context.restart();
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!done && std::chrono::steady_clock::now() < limit) context.run_one_for(10ms);
  // The flag is also set when the coroutine ends by an exception, so it shows only that the
  // coroutine ended; callers check the optional for an answer.
  EXPECT_TRUE(done);
  return answer;
}

TEST(NameLookup, FailingStepGivesAnError) {
  asio::io_context context;
  const struct {
    const char* what;
    NameLookupStep step;
    std::error_code error;
  } cases[] = {
      {"reported",
       [](const std::string&, std::uint16_t) {
         return NameLookupResult{asio::error::host_not_found, {}};
       },
       asio::error::host_not_found},
      // A throwing step must not end the process from its thread.
      {"thrown",
       [](const std::string&, std::uint16_t) -> NameLookupResult {
         throw std::runtime_error("resolver broke");
       },
       asio::error::no_recovery},
  };
  for (const auto& c : cases) {
    const auto answer = lookUp(context, c.step);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->error, c.error) << c.what;
    EXPECT_TRUE(answer->endpoints.empty()) << c.what;
  }
}

}  // namespace
}  // namespace tintwell
