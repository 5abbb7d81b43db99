#include "app/platform/keychain_thread.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <deque>
#include <limits>
#include <mutex>

namespace tintwell::platform {

int millisecondsUntil(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() < 1) return 1;
  if (left.count() > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(left.count());
}

struct KeychainThread::State {
  QThread thread;
  QObject* context = nullptr;  // lives on `thread`; queued tasks are invoked through it
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool running = false;  // touched only on `thread`
};

namespace {

std::mutex instanceMutex;
KeychainThread* current = nullptr;
bool stopped = false;

}  // namespace

KeychainThread* KeychainThread::instance() {
  std::lock_guard lock(instanceMutex);
  if (current == nullptr && !stopped && QCoreApplication::instance() != nullptr) {
    current = new KeychainThread;
    qAddPostRoutine(&KeychainThread::stop);
  }
  return current;
}

KeychainThread::KeychainThread() : state_(new State) {
  state_->thread.setObjectName(QStringLiteral("keychain"));
  state_->context = new QObject;
  state_->context->moveToThread(&state_->thread);
  QObject::connect(&state_->thread, &QThread::finished, state_->context, &QObject::deleteLater);
  state_->thread.start();
}

KeychainThread::~KeychainThread() {
  // Ends a wait for a job at once (QThread::quit leaves every event loop of the thread), and
  // makes the tasks still queued fail without waiting.
  state_->thread.quit();
  state_->thread.wait();
  delete state_;
}

void KeychainThread::stop() {
  KeychainThread* instance = nullptr;
  {
    std::lock_guard lock(instanceMutex);
    instance = current;
    current = nullptr;
    stopped = true;
  }
  delete instance;
}

void KeychainThread::post(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
  }
  QMetaObject::invokeMethod(
      state_->context, [this] { runQueued(); }, Qt::QueuedConnection);
}

void KeychainThread::runQueued() {
  // A task waiting for the keyring spins this thread's event loop, which may call this
  // again: the task further up the stack runs the rest when it is done.
  if (state_->running) return;
  state_->running = true;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->tasks.empty()) break;
      task = std::move(state_->tasks.front());
      state_->tasks.pop_front();
    }
    task();
  }
  state_->running = false;
}

std::optional<KeychainJobOutcome> runKeychainJob(QKeychain::Job* job, Deadline deadline) {
  std::optional<KeychainJobOutcome> outcome;
  QEventLoop loop;
  // The loop is the context: once it is gone, a late answer reaches nobody. The job deletes
  // itself when it ends (auto-delete).
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* finished) {
    KeychainJobOutcome result;
    result.error = finished->error();
    result.errorText = finished->errorString();
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
      result.text = read->textData();
    outcome = std::move(result);
    loop.quit();
  });
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(millisecondsUntil(deadline));
  job->start();  // queued: the job cannot end before the loop runs
  loop.exec();
  return outcome;
}

}  // namespace tintwell::platform
