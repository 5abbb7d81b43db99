// The port on the real session, without an address, so that nothing is ever dialled.

#include "model/o1_session_port.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tintwell::model {
namespace {

using namespace std::chrono_literals;

// Something the session's threads hand over, waited for with a generous limit.
template <class T>
class Handover {
 public:
  void put(T value) {
    {
      std::lock_guard lock(mutex_);
      values_.push_back(std::move(value));
    }
    changed_.notify_all();
  }
  std::optional<T> take() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 30s, [&] { return !values_.empty(); })) return std::nullopt;
    T value = std::move(values_.front());
    values_.pop_front();
    return value;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> values_;
};

TEST(O1SessionPort, WakesTheReaderAndHandsOverTheSessionsEvents) {
  Handover<int> wakeUps;  // outlives the session, whose thread calls into it
  O1SessionFactory factory;
  auto port = factory.makeSession("", "", "");
  port->setWakeUp([&] { wakeUps.put(1); });
  port->start();
  ASSERT_TRUE(wakeUps.take());
  std::optional<SessionEvent> event = port->nextEvent();
  ASSERT_TRUE(event);
  ASSERT_NE(event->snapshot(), nullptr);
  EXPECT_EQ(event->snapshot()->link, LinkPhase::needsAddress);
}

TEST(O1SessionPort, ReportsTheGenerationsOfItsCommandsInOrder) {
  Handover<ConnectionGeneration> generations;
  O1SessionPort port("", "", "");
  port.forget([&](ConnectionGeneration g) { generations.put(g); });
  port.reconnect("", [&](ConnectionGeneration g) { generations.put(g); });
  const auto first = generations.take();
  const auto second = generations.take();
  ASSERT_TRUE(first && second);
  EXPECT_LT(*first, *second);
}

TEST(O1SessionPort, EndsWhileACommandIsStillUnanswered) {
  auto port = std::make_unique<O1SessionPort>("", "", "");
  port->forget([](ConnectionGeneration) {});
  port.reset();  // must neither hang nor call into anything gone
  SUCCEED();
}

}  // namespace
}  // namespace tintwell::model
