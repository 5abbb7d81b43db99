#include "app/windows/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <chrono>
#include <thread>

#include "base/system_log.hpp"

namespace tintwell::app {
namespace {

constexpr std::string_view logCategory = "instance";
constexpr const char* lockName = "instance.lock";
constexpr const char* socketName = "instance.socket";
constexpr QByteArrayView raiseRequest = "raise\n";
// A socket path must fit the kernel's address (108 bytes on Linux, 104 on macOS).
constexpr qsizetype longestSocketPath = 100;

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lockFile_ >= 0) ::close(lockFile_);
}

QString SingleInstance::serverName() const {
  const QString inFolder = QString::fromStdString((folder_ / socketName).string());
  if (inFolder.toUtf8().size() <= longestSocketPath) return inFolder;
  // A folder too deep for a socket path: a name of its own in the temporary folder, the same
  // for every start on this folder.
  const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(folder_.string()),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(24);
  return QDir(QDir::tempPath())
      .filePath(QStringLiteral("tintwell-%1.socket").arg(QString::fromLatin1(hash)));
}

SingleInstance::Outcome SingleInstance::acquire(std::function<void()> onRaise) {
  if (lockFile_ >= 0) return Outcome::first;
  const std::filesystem::path lockPath = folder_ / lockName;
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    writeLog(LogLevel::error, logCategory, "Cannot open the instance lock: ", lockPath.string());
    return Outcome::failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) {
      writeLog(LogLevel::error, logCategory, "Cannot lock the instance lock: ", lockPath.string());
      return Outcome::failed;
    }
    return askRunning() ? Outcome::askedRunning : Outcome::runningUnreachable;
  }
  lockFile_ = fd;
  onRaise_ = std::move(onRaise);

  // Holding the lock, any socket left in place belongs to an instance that is gone.
  const QString name = serverName();
  QLocalServer::removeServer(name);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    writeLog(LogLevel::error, logCategory,
             "Later starts cannot reach this one: ", server_->errorString().toStdString());
    return Outcome::first;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        // A request is one short line; anything else is not one of ours.
        if (client->bytesAvailable() < raiseRequest.size()) return;
        const QByteArray request = client->read(raiseRequest.size());
        client->disconnectFromServer();
        if (request == raiseRequest && onRaise_) onRaise_();
      });
    }
  });
  return Outcome::first;
}

bool SingleInstance::askRunning() const {
  // The first instance may hold the lock a moment before it listens: try for a while.
  using namespace std::chrono_literals;
  for (int attempt = 0; attempt < 20; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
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
