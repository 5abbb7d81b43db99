#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "store/instance_lock.hpp"

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace tintwell::app {

// One running application per history folder. The first start holds the folder's instance
// lock and listens on a local socket; a later start finds the lock taken, asks the first
// over the socket to bring its window forward, and ends.
class SingleInstance final : public QObject {
 public:
  enum class Outcome {
    // This is the only instance: the lock is held (see takeLock).
    first,
    // Another instance holds the folder and was asked to come forward.
    askedRunning,
    // Another instance holds the folder but could not be reached.
    runningUnreachable,
    // The lock could not be taken at all (problem() says why).
    failed,
  };

  struct Options {
    // A client that has not sent its request by then is dropped.
    std::chrono::milliseconds clientTimeout{2000};
    // Clients served at once; later ones wait in the socket's queue.
    int maxClients = 4;
    // How often the socket is checked, and made again when it stopped listening (the server
    // closes it when accepting fails, at the descriptor limit for one).
    std::chrono::milliseconds listenCheck{1000};
  };

  explicit SingleInstance(std::filesystem::path folder, QObject* parent = nullptr);
  SingleInstance(std::filesystem::path folder, Options options, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock or, when another holds it, asks that one to come forward. `onRaise` runs
  // on this thread whenever a later start asks this instance to come forward.
  Outcome acquire(std::function<void()> onRaise);
  // Why acquire() did not give `first`, for the user.
  const std::string& problem() const { return lock_.problem(); }
  // The lock acquire() took, for the store that opens the folder's database.
  store::InstanceLock takeLock() { return std::move(lock_); }

  // The socket a later start reaches this one on; empty when no private place for it exists.
  QString serverName() const;
  bool isListening() const;
  // Clients being served now.
  int clientsServed() const { return served_; }

 private:
  bool listen();
  void takeClients();
  void serve(QLocalSocket* client);
  bool askRunning() const;

  std::filesystem::path folder_;
  Options options_;
  store::InstanceLock lock_;
  bool first_ = false;
  std::unique_ptr<QLocalServer> server_;
  QTimer* listenCheck_ = nullptr;
  int served_ = 0;
  std::function<void()> onRaise_;
};

}  // namespace tintwell::app
