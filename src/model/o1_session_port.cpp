/*
 * Passes the model's commands to the session and turns the futures of the restarting ones into
 * callbacks. Such a command queues its future with its callback and returns at once; the waiter
 * thread takes the entries from the front, blocks on each and reports its generation. The mutex
 * guards the queue and the stop flag, which both threads use.
 */
#include "model/o1_session_port.hpp"

#include <utility>

namespace tintwell::model {

// The waiter starts last because its member is declared last: the mutex, the queue and the flag it
// uses already exist by then.
O1SessionPort::O1SessionPort(std::string host, std::string pairingToken, std::string certificatePin,
                             O1SessionOptions options)
    : session_(std::make_unique<O1Session>(std::move(host), std::move(pairingToken),
                                           std::move(certificatePin), std::move(options))),
      waiter_([this] { waitLoop(); }) {}

O1SessionPort::~O1SessionPort() {
  // The waiter may be blocked on a future that only the session can settle, so joining it before
  // this reset could hang.
  session_.reset();
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the change cannot fall between the waiter's check of the condition
    // and its going to sleep, where the notification would be lost.
    stopping_ = true;
  }
  changed_.notify_all();
  waiter_.join();
}

void O1SessionPort::setWakeUp(std::function<void()> wakeUp) {
  session_->events().setWakeUp(std::move(wakeUp));
}

std::optional<SessionEvent> O1SessionPort::nextEvent() {
  return session_->events().tryPop();
}

void O1SessionPort::start() {
  session_->start();
}

void O1SessionPort::pollNow() {
  session_->pollNow();
}

void O1SessionPort::updateHost(std::string host, Started started) {
  await(session_->updateHost(std::move(host)), std::move(started));
}

void O1SessionPort::reconnect(std::string host, Started started) {
  await(session_->reconnect(std::move(host)), std::move(started));
}

void O1SessionPort::configure(std::string host, std::string pairingToken,
                              std::string certificatePin, Started started) {
  await(session_->configure(std::move(host), std::move(pairingToken), std::move(certificatePin)),
        std::move(started));
}

void O1SessionPort::forget(Started started) {
  await(session_->forget(), std::move(started));
}

void O1SessionPort::await(std::future<ConnectionGeneration> generation, Started started) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back({std::move(generation), std::move(started)});
  }
  changed_.notify_all();
}

void O1SessionPort::waitLoop() {
  for (;;) {
    Pending next;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
      // An empty queue here means the port is stopping. Entries still queued at that point are
      // worked off first, so callbacks can run until the destructor's join returns.
      if (pending_.empty()) return;
      // Moved out so that the lock is released before the wait below; otherwise a new command on
      // the main thread would block until this future is settled.
      next = std::move(pending_.front());
      pending_.pop_front();
    }
    try {
      const ConnectionGeneration generation = next.generation.get();
      // Runs on the waiter thread, not the main one, and holds up the entries behind it until it
      // returns.
      if (next.started) next.started(generation);
    } catch (const std::future_error&) {
      // The session ended before the restart began: there is no generation to report.
    }
  }
}

std::unique_ptr<PrinterSessionPort> O1SessionFactory::makeSession(std::string host,
                                                                  std::string pairingToken,
                                                                  std::string certificatePin) {
  return std::make_unique<O1SessionPort>(std::move(host), std::move(pairingToken),
                                         std::move(certificatePin), options_);
}

}  // namespace tintwell::model
