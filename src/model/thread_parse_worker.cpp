#include "model/thread_parse_worker.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "base/system_log.hpp"

namespace tintwell::model {

struct ThreadParseWorker::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable ended;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  bool done = false;
};

ThreadParseWorker::ThreadParseWorker()
    : state_(std::make_shared<State>()), thread_([state = state_] { loop(state); }) {}

ThreadParseWorker::~ThreadParseWorker() {
  if (!finished_) finish(defaultQuitWait);
}

void ThreadParseWorker::run(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->jobs.push_back(std::move(job));
  }
  state_->wake.notify_one();
}

std::size_t ThreadParseWorker::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->jobs);
  }
  state_->wake.notify_one();
  // Destroyed outside the lock: a job's captures may take their own locks when they go.
  return dropped.size();
}

bool ThreadParseWorker::finish(std::chrono::milliseconds limit) {
  stop();
  finished_ = true;
  if (!thread_.joinable()) return true;
  bool ended = false;
  {
    std::unique_lock lock(state_->mutex);
    ended = state_->ended.wait_for(lock, limit, [this] { return state_->done; });
  }
  if (ended) {
    thread_.join();
    return true;
  }
  writeLog(LogLevel::error, "model", "A Studio log parse did not stop in time; ",
           "it is left to end with the process.");
  thread_.detach();
  return false;
}

void ThreadParseWorker::loop(const std::shared_ptr<State>& state) {
  // This thread only (on Linux a priority belongs to the thread); failing leaves it as it is.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
      if (state->stopping) break;
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    try {
      job();
    } catch (const std::exception& error) {
      // Jobs report their own failures; one that throws must not end the worker.
      writeLog(LogLevel::error, "model", "A parse job failed: ", error.what());
    } catch (...) {
      writeLog(LogLevel::error, "model", "A parse job failed.", "");
    }
    // The job's captures go here, on this thread, before the worker can call it ended.
    job = nullptr;
  }
  {
    std::lock_guard lock(state->mutex);
    state->done = true;
  }
  state->ended.notify_all();
}

}  // namespace tintwell::model
