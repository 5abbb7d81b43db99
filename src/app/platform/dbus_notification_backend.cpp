#include "app/platform/dbus_notification_backend.hpp"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace tintwell::platform {
namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

// Bodies may come from the printer or from log files; a server that renders markup would
// otherwise show their tags, links and images.
QString escapedMarkup(const std::string& text) {
  QString escaped;
  escaped.reserve(static_cast<qsizetype>(text.size()));
  for (const QChar c : QString::fromStdString(text)) {
    if (c == u'&') {
      escaped += QStringLiteral("&amp;");
    } else if (c == u'<') {
      escaped += QStringLiteral("&lt;");
    } else if (c == u'>') {
      escaped += QStringLiteral("&gt;");
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

DbusNotificationBackend::DbusNotificationBackend(QDBusConnection bus)
    : bus_(std::move(bus)), calls_(std::make_unique<QObject>()) {}

DbusNotificationBackend::~DbusNotificationBackend() = default;

void DbusNotificationBackend::probe(std::function<void(bool answered)> done) {
  if (!bus_.isConnected()) {
    // A call on no bus at all gives a pending call that never finishes; the answer still
    // comes through the event loop, as every other does.
    QMetaObject::invokeMethod(
        calls_.get(), [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
    return;
  }
  const auto message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                      QStringLiteral("GetCapabilities"));
  // Parented to calls_, so the watcher goes with the backend; its answer comes through this
  // thread's event loop.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), calls_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, calls_.get(),
                   [this, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     const QDBusPendingReply<QStringList> reply = *finished;
                     const bool answered = !reply.isError();
                     if (answered)
                       bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
                     done(answered);
                   });
}

void DbusNotificationBackend::queryAuthorization(
    std::function<void(model::NotificationAuthorization)> done) {
  probe([done = std::move(done)](bool answered) {
    // No server is no refusal: nobody has been asked yet.
    done(answered ? model::NotificationAuthorization::authorized
                  : model::NotificationAuthorization::notDetermined);
  });
}

void DbusNotificationBackend::requestAuthorization(std::function<void(bool granted)> done) {
  probe(std::move(done));
}

void DbusNotificationBackend::post(const std::string& /*identifier*/, const std::string& title,
                                   const std::string& body) {
  if (bodyMarkup_ && waiting_.empty()) {
    send({title, body});
    return;
  }
  // Whether to escape depends on the server, so the first posts wait for its capabilities,
  // and later ones wait behind them.
  waiting_.push_back({title, body});
  if (probing_) return;
  probing_ = true;
  probe([this](bool) {
    probing_ = false;
    for (const Post& waiting : std::exchange(waiting_, {})) send(waiting);
  });
}

void DbusNotificationBackend::send(const Post& post) const {
  // A server that never answered is assumed to render markup: escaped text shown plain is
  // the lesser harm.
  const bool markup = bodyMarkup_.value_or(true);
  auto message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                QStringLiteral("Notify"));
  // The summary is plain text by the protocol; only bodies carry markup.
  message << QStringLiteral("Tintwell") << 0u << QString() << QString::fromStdString(post.title)
          << (markup ? escapedMarkup(post.body) : QString::fromStdString(post.body))
          << QStringList() << QVariantMap() << -1;
  // Delivery is not awaited; a refused one changes nothing here.
  bus_.send(message);
}

}  // namespace tintwell::platform
