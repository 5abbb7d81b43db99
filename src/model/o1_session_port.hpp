#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/o1_session.hpp"
#include "model/model_environment.hpp"

namespace tintwell::model {

// The model's session port on the real printer session.
//
// The session's restarting commands hand back a future of the generation they began; the
// main thread must never wait on one, so a small waiter thread of this port does, and hands
// each generation to its callback in command order.
class O1SessionPort : public PrinterSessionPort {
 public:
  O1SessionPort(std::string host, std::string pairingToken, std::string certificatePin,
                O1SessionOptions options = {});
  // Stops the session first, which settles every future still waited on, then the waiter.
  ~O1SessionPort() override;

  void setWakeUp(std::function<void()> wakeUp) override;
  std::optional<SessionEvent> nextEvent() override;
  void start() override;
  void pollNow() override;
  void updateHost(std::string host, Started started) override;
  void reconnect(std::string host, Started started) override;
  void configure(std::string host, std::string pairingToken, std::string certificatePin,
                 Started started) override;
  void forget(Started started) override;

 private:
  struct Pending {
    std::future<ConnectionGeneration> generation;
    Started started;
  };
  void await(std::future<ConnectionGeneration> generation, Started started);
  void waitLoop();

  std::unique_ptr<O1Session> session_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Pending> pending_;
  bool stopping_ = false;
  std::thread waiter_;
};

class O1SessionFactory : public PrinterSessionFactory {
 public:
  explicit O1SessionFactory(O1SessionOptions options = {}) : options_(std::move(options)) {}
  std::unique_ptr<PrinterSessionPort> makeSession(std::string host, std::string pairingToken,
                                                  std::string certificatePin) override;

 private:
  O1SessionOptions options_;
};

}  // namespace tintwell::model
