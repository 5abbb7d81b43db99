#pragma once

// A name lookup step for tests that never asks a real resolver.

#include <asio/ip/address_v4.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "link/name_lookup.hpp"

namespace tintwell::lookup_testing {

using namespace std::chrono_literals;

// Every name stands for 127.0.0.1, but a lookup of one of the `hanging` names does not return
// until the test lets it go. The state lives apart from this object and the step shares it, so
// a lookup thread that outlives the test still finds it.
class ScriptedLookups {
 public:
  explicit ScriptedLookups(std::set<std::string> hanging) : state_(std::make_shared<State>()) {
    state_->hanging = std::move(hanging);
  }
  ScriptedLookups(const ScriptedLookups&) = delete;
  ScriptedLookups& operator=(const ScriptedLookups&) = delete;
  // A test that forgot to let its lookups go must not leave them hanging.
  ~ScriptedLookups() { releaseAll(); }

  NameLookupStep step() const {
    return [state = state_](const std::string& host, std::uint16_t port) {
      std::unique_lock lock(state->mutex);
      state->asked.push_back(host);
      state->changed.notify_all();
      if (state->hanging.contains(host)) {
        state->changed.wait(lock, [&] { return state->releaseAll || state->permits > 0; });
        if (!state->releaseAll) --state->permits;
      }
      ++state->returned;
      return NameLookupResult{{},
                              {asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port)}};
    };
  }

  // The names looked up so far, in the order the lookups began.
  std::vector<std::string> asked() const {
    std::lock_guard lock(state_->mutex);
    return state_->asked;
  }
  // How many lookups have returned.
  std::size_t returned() const {
    std::lock_guard lock(state_->mutex);
    return state_->returned;
  }
  // Whether `count` lookups have begun within a generous limit.
  bool waitForAsked(std::size_t count) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, 20s, [&] { return state_->asked.size() >= count; });
  }

  // One hanging lookup returns.
  void releaseOne() {
    std::lock_guard lock(state_->mutex);
    ++state_->permits;
    state_->changed.notify_all();
  }
  // Every hanging lookup returns, and any later one does not hang.
  void releaseAll() {
    std::lock_guard lock(state_->mutex);
    state_->releaseAll = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> hanging;
    std::vector<std::string> asked;
    std::size_t returned = 0;
    std::size_t permits = 0;
    bool releaseAll = false;
  };
  std::shared_ptr<State> state_;
};

// Whether every lookup thread of the process has ended within a generous limit.
inline bool waitForNoLookupRunning() {
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (runningNameLookups() != 0) {
    if (std::chrono::steady_clock::now() >= limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace tintwell::lookup_testing
