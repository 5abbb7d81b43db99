#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;

namespace tintwell::app {

// One running application per history folder. The first start holds a lock file in the
// folder and listens on a local socket; a later start finds the lock taken, asks the first
// over the socket to bring its window forward, and ends.
class SingleInstance final : public QObject {
 public:
  enum class Outcome {
    // This is the only instance: the lock is held for the object's life.
    first,
    // Another instance holds the folder and was asked to come forward.
    askedRunning,
    // Another instance holds the folder but could not be reached.
    runningUnreachable,
    // The lock file could not be made or locked at all.
    failed,
  };

  explicit SingleInstance(std::filesystem::path folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock or, when another holds it, asks that one to come forward. `onRaise` runs
  // on this thread whenever a later start asks this instance to come forward.
  Outcome acquire(std::function<void()> onRaise);

  // The socket a later start reaches this one on.
  QString serverName() const;

 private:
  bool askRunning() const;

  std::filesystem::path folder_;
  int lockFile_ = -1;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> onRaise_;
};

}  // namespace tintwell::app
