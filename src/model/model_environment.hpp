#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/instant.hpp"
#include "link/session_event.hpp"
#include "studio_import/omni_log_import_result.hpp"

namespace tintwell::model {

// A delayed task that can still be called off.
class ScheduledTask {
 public:
  ScheduledTask() = default;
  explicit ScheduledTask(std::shared_ptr<std::atomic<bool>> cancelled)
      : cancelled_(std::move(cancelled)) {}

  void cancel() {
    if (cancelled_) cancelled_->store(true);
  }
  bool isCancelled() const { return cancelled_ && cancelled_->load(); }
  bool isValid() const { return cancelled_ != nullptr; }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

// The main thread's queue: Qt's event loop in the application, a hand-run queue in tests.
class MainQueue {
 public:
  virtual ~MainQueue() = default;
  // Runs `task` on the main thread after what was posted before it. Callable from any thread.
  virtual void post(std::function<void()> task) = 0;
  // Runs `task` on the main thread once `delay` has passed, unless it was cancelled first.
  // Main thread only.
  virtual ScheduledTask postAfter(Microseconds delay, std::function<void()> task) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

class SystemClock : public Clock {
 public:
  Instant now() const override;
};

// The model's view of the printer session. The application's one drives `O1Session`; tests
// record the commands and hand in events themselves.
class PrinterSessionPort {
 public:
  // The connection generation a restarting command began; may run on any thread.
  using Started = std::function<void(ConnectionGeneration)>;

  virtual ~PrinterSessionPort() = default;

  // Called on the session's thread whenever events wait and nobody was told yet; the reader
  // then takes them with `nextEvent` until it gives nothing.
  virtual void setWakeUp(std::function<void()> wakeUp) = 0;
  virtual std::optional<SessionEvent> nextEvent() = 0;

  // Starts the connect loop unless one runs.
  virtual void start() = 0;
  virtual void pollNow() = 0;
  virtual void updateHost(std::string host, Started started) = 0;
  virtual void reconnect(std::string host, Started started) = 0;
  virtual void configure(std::string host, std::string pairingToken, std::string certificatePin,
                         Started started) = 0;
  // No address, no pairing token, no pin.
  virtual void forget(Started started) = 0;
};

class PrinterSessionFactory {
 public:
  virtual ~PrinterSessionFactory() = default;
  // A session that connects nothing until it is started.
  virtual std::unique_ptr<PrinterSessionPort> makeSession(std::string host,
                                                          std::string pairingToken,
                                                          std::string certificatePin) = 0;
};

// Runs work that must stay off the main thread (parsing Studio logs). The job brings its own
// result back through the main queue.
class ParseWorker {
 public:
  virtual ~ParseWorker() = default;
  virtual void run(std::function<void()> job) = 0;
};

// Reads and parses Studio logs and archives; runs on the parse worker. Throws what the import
// throws (OmniLogImportError, LogFileReadError). Once `stop` is requested the result is
// dropped, so the importer may end early.
using StudioLogImporter = std::function<OmniLogImportResult(
    const std::vector<std::filesystem::path>& files, std::stop_token stop)>;

// What the model is given besides its storage.
struct ModelEnvironment {
  MainQueue& mainQueue;
  Clock& clock;
  PrinterSessionFactory& sessions;
  ParseWorker& parseWorker;
  // Empty: the Studio log import itself.
  StudioLogImporter studioLogImporter = {};
};

}  // namespace tintwell::model
