/*
 * Passes session events from the pushing thread to a reader through one deque guarded by a mutex.
 * A push signals in two ways: the condition variable ends a waitPop, and the wake-up callback
 * tells a reader that drains with tryPop. Both signals are given after the mutex is released, so
 * the callback may itself call into the queue.
 */
#include "link/session_event.hpp"

#include <array>
#include <memory>
#include <utility>
#include <variant>

#include "base/enum_texts.hpp"

namespace tintwell {

std::string_view rawValue(SessionEvent::Kind kind) {
  static constexpr std::array<std::string_view, 5> names = {"snapshot", "jobEvent", "completedJobs",
                                                            "pairingToken", "certificatePin"};
  static_assert(names.size() == enumCount(SessionEvent::Kind::certificatePin));
  // kind() reads the kind off the payload's alternative.
  static_assert(std::variant_size_v<SessionEvent::Payload> == names.size());
  // The enumerator serves as the index, so the names must keep the order of Kind; the asserts
  // compare only the counts.
  return names[static_cast<std::size_t>(kind)];
}

void SessionEventQueue::push(SessionEvent event) {
  std::shared_ptr<WakeUp> wake;
  {
    std::lock_guard lock(mutex_);
    const bool wasEmpty = events_.empty();
    events_.push_back(std::move(event));
    // The shared pointer keeps this callback alive after the unlock, even if setWakeUp replaces it
    // meanwhile.
    if (wasEmpty) wake = wakeUp_;
  }
  changed_.notify_all();
  if (wake && *wake) (*wake)();
}

std::optional<SessionEvent> SessionEventQueue::tryPop() {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return std::nullopt;
  SessionEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

std::optional<SessionEvent> SessionEventQueue::waitPop(std::chrono::steady_clock::duration limit) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, limit, [this] { return !events_.empty(); })) return std::nullopt;
  SessionEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

std::size_t SessionEventQueue::size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

void SessionEventQueue::setWakeUp(WakeUp wakeUp) {
  std::shared_ptr<WakeUp> wake;
  {
    std::lock_guard lock(mutex_);
    wakeUp_ = std::make_shared<WakeUp>(std::move(wakeUp));
    // A push onto a non-empty queue calls nothing, so without this the new callback could stay
    // silent about events already queued.
    if (!events_.empty()) wake = wakeUp_;
  }
  if (wake && *wake) (*wake)();
}

}  // namespace tintwell
