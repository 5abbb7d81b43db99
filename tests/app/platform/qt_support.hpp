#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QCoreApplication;

namespace tintwell::test {

// The QCoreApplication a test child needs; one per process.
class TestApplication {
 public:
  TestApplication();
  ~TestApplication();

 private:
  int argc_ = 1;
  char name_[16] = "platform-test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> application_;
};

// Runs the event loop until `done` holds; false when it did not within `limit`.
bool spinUntil(const std::function<bool()>& done,
               std::chrono::seconds limit = std::chrono::seconds(60));

// Everything the system log receives while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  // Lines that contain `text`.
  std::size_t count(const std::string& text) const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<State> state_;
};

// Runs a program in this process's environment; its standard output, or an empty text when it
// failed.
std::string runProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace tintwell::test
