#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include "model/model_environment.hpp"

namespace tintwell::model {

// The way back to the main queue for work that may outlive its model (a parse left running at
// quit): it posts only until closed, and closing waits for a post under way, so once close()
// returns nothing reaches the queue through the gate again.
class MainQueueGate {
 public:
  explicit MainQueueGate(MainQueue& queue) : queue_(&queue) {}

  // False when the gate was closed: the task is dropped.
  bool post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (queue_ == nullptr) return false;
    queue_->post(std::move(task));
    return true;
  }

  void close() {
    std::lock_guard lock(mutex_);
    queue_ = nullptr;
  }

 private:
  std::mutex mutex_;
  MainQueue* queue_;
};

}  // namespace tintwell::model
