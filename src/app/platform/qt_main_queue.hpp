#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "model/model_environment.hpp"

namespace tintwell::platform {

// The model's main queue on Qt's event loop of the thread that made it (the GUI thread).
// Tasks posted from any thread run there in the order they were posted; delayed tasks run on
// a timer of that thread. Tasks still waiting when the queue is destroyed never run.
class QtMainQueue final : public model::MainQueue {
 public:
  QtMainQueue();
  ~QtMainQueue() override;
  QtMainQueue(const QtMainQueue&) = delete;
  QtMainQueue& operator=(const QtMainQueue&) = delete;

  void post(std::function<void()> task) override;
  // Main thread only. A delay below a millisecond waits a whole one: the timer counts in
  // milliseconds and rounds up, so a task never runs early.
  model::ScheduledTask postAfter(Microseconds delay, std::function<void()> task) override;

 private:
  // Receives the queued calls; with it gone, nothing posted earlier runs.
  std::unique_ptr<QObject> context_;
};

}  // namespace tintwell::platform
