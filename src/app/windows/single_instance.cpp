#include "app/windows/single_instance.hpp"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/system_log.hpp"
#include "store/private_folder.hpp"

namespace tintwell::app {
namespace {

constexpr std::string_view logCategory = "instance";
constexpr const char* socketName = "instance.socket";
constexpr QByteArrayView raiseRequest = "raise\n";
// A socket path must fit the kernel's address (108 bytes on Linux, 104 on macOS).
constexpr qsizetype longestSocketPath = 100;

bool fits(const QString& path) {
  return path.toUtf8().size() <= longestSocketPath;
}

// A folder only this user can use, for sockets whose history folder lies too deep: the
// session's runtime folder, else one of our own in the temporary folder. Another user may
// have made the latter first; then it is not used.
QString privateSocketFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && runtime[0] == '/') {
    if (store::claimPrivateFolder(runtime).own()) return QString::fromLocal8Bit(runtime);
  }
  const QString own =
      QDir(QDir::tempPath()).filePath(QStringLiteral("tintwell-%1").arg(::geteuid()));
  const store::FolderClaim claim = store::claimPrivateFolder(own.toStdString());
  if (claim.own()) return own;
  writeLog(LogLevel::error, logCategory,
           "No private folder for the instance socket: ", claim.problem);
  return {};
}

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path folder, QObject* parent)
    : SingleInstance(std::move(folder), Options{}, parent) {}

SingleInstance::SingleInstance(std::filesystem::path folder, Options options, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), options_(options) {}

SingleInstance::~SingleInstance() {
  // Clients go first, quietly: their last signals must not reach a half-destroyed instance.
  for (QLocalSocket* client : findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
    client->disconnect(this);
    delete client;
  }
  if (server_) server_->close();
}

QString SingleInstance::serverName() const {
  const QString inFolder = QString::fromStdString((folder_ / socketName).string());
  if (fits(inFolder)) return inFolder;
  // A folder too deep for a socket path: a name of its own, the same for every start on
  // this folder, in a folder no other user can put a socket in first.
  const QString folder = privateSocketFolder();
  if (folder.isEmpty()) return {};
  const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(folder_.string()),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(24);
  const QString name =
      QDir(folder).filePath(QStringLiteral("tintwell-%1.socket").arg(QString::fromLatin1(hash)));
  return fits(name) ? name : QString();
}

SingleInstance::Outcome SingleInstance::acquire(std::function<void()> onRaise) {
  if (first_) return Outcome::first;
  lock_ = store::InstanceLock::take(folder_);
  switch (lock_.outcome()) {
    case store::InstanceLock::Outcome::held:
      break;
    case store::InstanceLock::Outcome::heldByAnother:
      return askRunning() ? Outcome::askedRunning : Outcome::runningUnreachable;
    default:
      writeLog(LogLevel::error, logCategory, "No instance lock: ", lock_.problem());
      return Outcome::failed;
  }
  first_ = true;
  onRaise_ = std::move(onRaise);
  listen();
  listenCheck_ = new QTimer(this);
  connect(listenCheck_, &QTimer::timeout, this, [this] {
    if (!isListening()) listen();
  });
  listenCheck_->start(options_.listenCheck);
  return Outcome::first;
}

bool SingleInstance::isListening() const {
  return server_ && server_->isListening();
}

bool SingleInstance::listen() {
  const QString name = serverName();
  if (name.isEmpty()) return false;
  // Holding the lock, any socket left in place belongs to an instance that is gone.
  QLocalServer::removeServer(name);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Beyond the clients served, the kernel's queue holds the rest.
  server_->setMaxPendingConnections(options_.maxClients);
  if (!server_->listen(name)) {
    writeLog(LogLevel::error, logCategory,
             "Later starts cannot reach this one: ", server_->errorString().toStdString());
    return false;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::takeClients);
  return true;
}

void SingleInstance::takeClients() {
  while (served_ < options_.maxClients && server_ && server_->hasPendingConnections()) {
    serve(server_->nextPendingConnection());
  }
}

void SingleInstance::serve(QLocalSocket* client) {
  if (client == nullptr) return;
  // Ours, not the server's: a server made again after a listening error leaves it alone.
  client->setParent(this);
  ++served_;
  // Served until it disconnects, sends its request or runs out of time, whichever is first.
  connect(client, &QLocalSocket::disconnected, this, [this, client] {
    --served_;
    client->deleteLater();
    takeClients();
  });
  QTimer::singleShot(options_.clientTimeout, client, [client] { client->abort(); });
  const auto readRequest = [this, client] {
    // A request is one short line; anything else is not one of ours.
    if (client->bytesAvailable() < raiseRequest.size()) return;
    const QByteArray request = client->read(raiseRequest.size());
    client->disconnectFromServer();
    if (request == raiseRequest && onRaise_) onRaise_();
  };
  connect(client, &QLocalSocket::readyRead, this, readRequest);
  // A client that waited its turn may have sent its request already.
  readRequest();
}

bool SingleInstance::askRunning() const {
  const QString name = serverName();
  if (name.isEmpty()) return false;
  // The first instance may hold the lock a moment before it listens: try for a while.
  using namespace std::chrono_literals;
  for (int attempt = 0; attempt < 20; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(500)) {
      socket.write(raiseRequest.data(), raiseRequest.size());
      const bool sent = socket.waitForBytesWritten(2000);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
      return sent;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

}  // namespace tintwell::app
