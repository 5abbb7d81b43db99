/*
 * Gives test processes a Qt application object, an event loop that can be run until a condition
 * holds, a record of logged lines and a way to run another program. The log record lives in a
 * state object shared between the capture and the installed sink, and its mutex guards every
 * access to the lines.
 */
#include "qt_support.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>

#include "base/system_log.hpp"

namespace tintwell::test {

TestApplication::TestApplication()
    : application_(std::make_unique<QCoreApplication>(argc_, argv_)) {}

TestApplication::~TestApplication() = default;

bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.hasExpired(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()))
      return false;
    // Waits at most 50 ms for events, so the condition and the limit are looked at again even when
    // no event arrives.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  // The sink owns a share of the state rather than pointing at the capture, so the lines and their
  // mutex last as long as either of them.
  setLogSink([state = state_](LogLevel, std::string_view, std::string_view line) {
    std::lock_guard lock(state->mutex);
    state->lines.emplace_back(line);
  });
}

LogCapture::~LogCapture() {
  setLogSink({});
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

std::size_t LogCapture::count(const std::string& text) const {
  std::size_t found = 0;
  // Searches a copy taken under the lock; a line holding the text twice still counts once.
  for (const auto& line : lines()) found += line.find(text) != std::string::npos ? 1 : 0;
  return found;
}

std::string runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const auto& argument : arguments) args << QString::fromStdString(argument);
  QProcess process;
  process.start(QString::fromStdString(program), args);
  // A failed start, a timeout after 60 seconds, a crash and a non-zero exit code all end in the
  // same empty text, which a caller cannot tell from a program that printed nothing.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    process.kill();
    process.waitForFinished(10000);
    return {};
  }
  return process.readAllStandardOutput().toStdString();
}

}  // namespace tintwell::test
