#include "link/name_lookup.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace tintwell {
namespace {

std::error_code lookupError(int status, int savedErrno) {
  switch (status) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return asio::error::host_not_found;
    case EAI_AGAIN:
      return asio::error::host_not_found_try_again;
    case EAI_MEMORY:
      return asio::error::no_memory;
    case EAI_FAMILY:
      return asio::error::address_family_not_supported;
    case EAI_SERVICE:
      return asio::error::service_not_found;
    case EAI_SOCKTYPE:
      return asio::error::socket_type_not_supported;
    case EAI_SYSTEM:
      return {savedErrno, std::system_category()};
    default:
      return asio::error::no_recovery;
  }
}

}  // namespace

NameLookupResult systemNameLookup(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
  char service[8] = {};
  std::to_chars(service, service + sizeof service - 1, port);

  NameLookupResult result;
  addrinfo* list = nullptr;
  const int status = ::getaddrinfo(host.c_str(), service, &hints, &list);
  if (status != 0) {
    result.error = lookupError(status, errno);
    return result;
  }
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    asio::ip::tcp::endpoint endpoint;
    if (entry->ai_addrlen > endpoint.capacity()) continue;
    std::memcpy(endpoint.data(), entry->ai_addr, entry->ai_addrlen);
    endpoint.resize(entry->ai_addrlen);
    result.endpoints.push_back(endpoint);
  }
  ::freeaddrinfo(list);
  if (result.endpoints.empty()) result.error = asio::error::host_not_found;
  return result;
}

// What one lookup's thread shares with its caller.
struct NameLookup::Job {
  Job(NameLookupStep s, std::string h, std::uint16_t p)
      : step(std::move(s)), host(std::move(h)), port(p) {}
  const NameLookupStep step;
  const std::string host;
  const std::uint16_t port;

  std::mutex mutex;
  // Posts the answer to the caller's executor; emptied when the caller abandons the lookup.
  // The lookup thread reaches the caller only through it, under `mutex`, so once abandon() has
  // emptied it nothing of the caller's is touched any more.
  std::function<void(NameLookupResult)> reply;
};

namespace {

using Job = NameLookup::Job;

// The lookup threads of the process and the lookups waiting for one.
struct LookupThreads {
  std::mutex mutex;
  std::size_t running = 0;
  std::deque<std::shared_ptr<Job>> waiting;
};

LookupThreads& lookupThreads() {
  // Never destroyed: a detached lookup thread may still be ending while the process exits.
  static LookupThreads* threads = new LookupThreads;
  return *threads;
}

NameLookupResult runStep(const Job& job) {
  try {
    return job.step(job.host, job.port);
  } catch (const std::system_error& e) {
    return {e.code(), {}};
  } catch (...) {
    return {asio::error::no_recovery, {}};
  }
}

// One lookup thread: runs its lookup, then any that waited for a thread, then ends.
void lookUpAll(std::shared_ptr<Job> job) {
  LookupThreads& threads = lookupThreads();
  while (job) {
    NameLookupResult result = runStep(*job);
    {
      std::lock_guard lock(job->mutex);
      if (job->reply) {
        job->reply(std::move(result));
        job->reply = nullptr;
      }
    }
    job.reset();
    std::lock_guard lock(threads.mutex);
    if (threads.waiting.empty()) {
      --threads.running;
    } else {
      job = std::move(threads.waiting.front());
      threads.waiting.pop_front();
    }
  }
}

// Runs `job` on a new thread, or queues it while every lookup thread is taken. Fails only
// when no thread can be made.
std::error_code submit(const std::shared_ptr<Job>& job) {
  LookupThreads& threads = lookupThreads();
  std::lock_guard lock(threads.mutex);
  if (threads.running >= maxRunningNameLookups) {
    threads.waiting.push_back(job);
    return {};
  }
  try {
    std::thread(lookUpAll, job).detach();
  } catch (const std::system_error& e) {
    return e.code();
  }
  ++threads.running;
  return {};
}

void withdraw(const std::shared_ptr<Job>& job) {
  LookupThreads& threads = lookupThreads();
  std::lock_guard lock(threads.mutex);
  std::erase(threads.waiting, job);
}

}  // namespace

std::size_t runningNameLookups() {
  LookupThreads& threads = lookupThreads();
  std::lock_guard lock(threads.mutex);
  return threads.running;
}

NameLookup::NameLookup(const asio::any_io_executor& executor)
    : wake_(executor, asio::steady_timer::time_point::max()) {}

std::shared_ptr<NameLookup> NameLookup::start(const asio::any_io_executor& executor,
                                              NameLookupStep step, std::string host,
                                              std::uint16_t port) {
  std::shared_ptr<NameLookup> lookup(new NameLookup(executor));
  auto job = std::make_shared<Job>(std::move(step), std::move(host), port);
  // The wait in answer() keeps the caller's io_context busy; the lookup itself must not, or a
  // hanging one could hold up the context's end.
  auto untracked = asio::prefer(executor, asio::execution::outstanding_work.untracked);
  job->reply = [untracked, weak = std::weak_ptr<NameLookup>(lookup)](NameLookupResult result) {
    asio::post(untracked, [weak, result = std::move(result)]() mutable {
      if (const auto self = weak.lock()) self->deliver(std::move(result));
    });
  };
  lookup->job_ = job;
  if (const std::error_code error = submit(job)) {
    job->reply = nullptr;
    lookup->result_ = NameLookupResult{error, {}};
  }
  return lookup;
}

NameLookup::~NameLookup() {
  abandon();
}

asio::awaitable<std::optional<NameLookupResult>> NameLookup::answer() {
  const auto self = shared_from_this();
  if (!result_ && !abandoned_) {
    std::error_code ignored;
    co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  // Woken without an answer: the waiting coroutine was cancelled.
  if (abandoned_ || !result_) {
    abandon();
    co_return std::nullopt;
  }
  co_return std::move(result_);
}

void NameLookup::abandon() {
  if (abandoned_) return;
  abandoned_ = true;
  {
    std::lock_guard lock(job_->mutex);
    job_->reply = nullptr;
  }
  withdraw(job_);
  result_.reset();
  wake_.cancel();
}

void NameLookup::deliver(NameLookupResult result) {
  if (abandoned_) return;
  result_ = std::move(result);
  wake_.cancel();
}

}  // namespace tintwell
