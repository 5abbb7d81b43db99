#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "model/model_environment.hpp"

namespace tintwell::model {

// Runs parse jobs one after the other on a thread of its own, at a lower scheduling priority
// than the windows, so that reading large logs never holds up the main thread.
class ThreadParseWorker : public ParseWorker {
 public:
  ThreadParseWorker();
  // Stops, then waits for the job that is running.
  ~ThreadParseWorker() override;
  ThreadParseWorker(const ThreadParseWorker&) = delete;
  ThreadParseWorker& operator=(const ThreadParseWorker&) = delete;

  // Callable from any thread. After stop() the job is dropped.
  void run(std::function<void()> job) override;
  // Drops the jobs still waiting and takes no more; the one running ends on its own. Returns
  // how many were dropped.
  std::size_t stop();

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tintwell::model
