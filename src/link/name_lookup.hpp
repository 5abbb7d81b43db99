#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tintwell {

// The addresses a host name stands for, or why there are none.
struct NameLookupResult {
  std::error_code error;
  std::vector<asio::ip::tcp::endpoint> endpoints;
};

// Looks up a host name for a TCP connection to `port`. It may block for as long as the
// resolver takes, so it is only ever called on a lookup thread, never on the link thread.
using NameLookupStep = std::function<NameLookupResult(const std::string& host, std::uint16_t port)>;

// The system's resolver (getaddrinfo), for the address families this machine has configured.
NameLookupResult systemNameLookup(const std::string& host, std::uint16_t port);

// How many lookups may run at once in the whole process. getaddrinfo cannot be interrupted, so
// an abandoned lookup keeps its thread until the resolver gives up on its own; the bound keeps
// a hanging resolver from gathering threads. A further lookup waits for a thread to come free,
// for as long as its caller is willing to wait.
inline constexpr std::size_t maxRunningNameLookups = 4;

// The lookup threads running now, abandoned lookups included.
std::size_t runningNameLookups();

// One name lookup, run on a detached thread so that its caller can walk away from it at any
// moment. The caller's side (answer(), abandon(), the destructor) lives on one executor's
// thread. Abandoning, on whatever path, is final: the answer is dropped when it comes, and the
// lookup thread no longer touches the executor, which may then go away before it ends.
class NameLookup : public std::enable_shared_from_this<NameLookup> {
 public:
  // Begins looking `host` up with `step`, at once or once a lookup thread comes free.
  static std::shared_ptr<NameLookup> start(const asio::any_io_executor& executor,
                                           NameLookupStep step, std::string host,
                                           std::uint16_t port);
  ~NameLookup();
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // The answer; nothing when the lookup was abandoned first, by abandon() or by the cancellation
  // of the waiting coroutine (which abandons it too).
  asio::awaitable<std::optional<NameLookupResult>> answer();

  // Ends a pending answer() with nothing. Never waits for the lookup.
  void abandon();

  struct Job;  // what the lookup thread shares (defined with the implementation)

 private:
  explicit NameLookup(const asio::any_io_executor& executor);
  void deliver(NameLookupResult result);

  asio::steady_timer wake_;  // never expires; cancelled to end the wait
  std::optional<NameLookupResult> result_;
  std::shared_ptr<Job> job_;
  bool abandoned_ = false;
};

}  // namespace tintwell
