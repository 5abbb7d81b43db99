#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

#include "model/model_environment.hpp"

namespace tintwell::model {

// Runs parse jobs one after the other on a thread of its own, at a lower scheduling priority
// than the windows, so that reading large logs never holds up the main thread. The thread
// shares the worker's state, so a job that does not end when asked to stop can be left
// behind without anything it uses going away under it.
class ThreadParseWorker : public ParseWorker {
 public:
  // How long the destructor waits for the running job before it leaves it behind.
  static constexpr std::chrono::milliseconds defaultQuitWait{1000};

  ThreadParseWorker();
  // finish(defaultQuitWait), unless finish ran already.
  ~ThreadParseWorker() override;
  ThreadParseWorker(const ThreadParseWorker&) = delete;
  ThreadParseWorker& operator=(const ThreadParseWorker&) = delete;

  // Callable from any thread. After stop() the job is dropped.
  void run(std::function<void()> job) override;
  // Drops the jobs still waiting and takes no more; the one running ends on its own. Returns
  // how many were dropped.
  std::size_t stop();
  // Stops, then waits at most `limit` for the running job to end. True when the thread
  // ended and was joined; false when the job was still running and its thread was left to
  // end on its own (the process should then end without waiting for it).
  bool finish(std::chrono::milliseconds limit);

 private:
  struct State;
  static void loop(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
  bool finished_ = false;
};

}  // namespace tintwell::model
