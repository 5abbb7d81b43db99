#include "model/thread_parse_worker.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <exception>
#include <utility>

#include "base/system_log.hpp"

namespace tintwell::model {

ThreadParseWorker::ThreadParseWorker() : thread_([this] { loop(); }) {}

ThreadParseWorker::~ThreadParseWorker() {
  stop();
  if (thread_.joinable()) thread_.join();
}

void ThreadParseWorker::run(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::size_t ThreadParseWorker::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_one();
  // Destroyed outside the lock: a job's captures may take their own locks when they go.
  return dropped.size();
}

void ThreadParseWorker::loop() {
  // This thread only (on Linux a priority belongs to the thread); failing leaves it as it is.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (const std::exception& error) {
      // Jobs report their own failures; one that throws must not end the worker.
      writeLog(LogLevel::error, "model", "A parse job failed: ", error.what());
    } catch (...) {
      writeLog(LogLevel::error, "model", "A parse job failed.", "");
    }
  }
}

}  // namespace tintwell::model
