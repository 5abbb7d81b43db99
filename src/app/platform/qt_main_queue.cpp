#include "app/platform/qt_main_queue.hpp"

#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <limits>

namespace tintwell::platform {

QtMainQueue::QtMainQueue() : context_(std::make_unique<QObject>()) {}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(std::function<void()> task) {
  // A queued call is an event in the context's thread's queue: it runs after what was posted
  // before it, from whichever thread it came.
  QMetaObject::invokeMethod(
      context_.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

model::ScheduledTask QtMainQueue::postAfter(Microseconds delay, std::function<void()> task) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  auto wait = std::chrono::ceil<milliseconds>(std::max(delay, microseconds(0)));
  constexpr auto longest = milliseconds(std::numeric_limits<int>::max());
  if (wait > longest) wait = longest;
  QTimer::singleShot(wait, Qt::PreciseTimer, context_.get(), [cancelled, task = std::move(task)] {
    if (!cancelled->load()) task();
  });
  return model::ScheduledTask(cancelled);
}

}  // namespace tintwell::platform
