/*
 * Asks the session bus two things: whether a keyring service exists, and how many items it holds
 * for one entry. The presence check talks only to the bus daemon, so it gets an answer without
 * calling the keyring; the item search calls the keyring itself. Both block the calling thread,
 * but no longer than the caller's deadline, and report failures in the returned struct.
 */
#include "app/platform/secret_service.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QStringList>

namespace tintwell::platform {
namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");

// The wait is worked out anew for each call, so calls given the same deadline share one budget: if
// the first takes 300 ms of 1000, the second gets about 700.
QDBusMessage callBus(const QDBusConnection& bus, const QString& method,
                     const QVariantList& arguments, Deadline deadline) {
  auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"), method);
  message.setArguments(arguments);
  return bus.call(message, QDBus::Block, millisecondsUntil(deadline));
}

QString describe(const QDBusMessage& reply) {
  return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

// qdbus_cast takes the list both as a ready Qt value and as a still packed QDBusArgument, the form
// in which container types can arrive.
int countPaths(const QVariant& value) {
  return static_cast<int>(qdbus_cast<QList<QDBusObjectPath>>(value).size());
}

}  // namespace

SecretServiceAnswer querySecretServicePresence(Deadline deadline) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return {SecretServicePresence::absent, bus.lastError().message()};

  const QDBusMessage owned = callBus(bus, QStringLiteral("NameHasOwner"), {secretsName}, deadline);
  // The type is checked before front() is used, because an error reply has no boolean to read. A
  // failed call proves nothing about the service, hence unknown and not absent.
  if (owned.type() != QDBusMessage::ReplyMessage || owned.arguments().size() != 1) {
    return {SecretServicePresence::unknown, describe(owned)};
  }
  if (owned.arguments().front().toBool()) return {SecretServicePresence::present, {}};

  // Not running yet: a keyring the bus starts on the first call counts as one.
  const QDBusMessage activatable =
      callBus(bus, QStringLiteral("ListActivatableNames"), {}, deadline);
  if (activatable.type() != QDBusMessage::ReplyMessage || activatable.arguments().size() != 1) {
    return {SecretServicePresence::unknown, describe(activatable)};
  }
  if (activatable.arguments().front().toStringList().contains(secretsName)) {
    return {SecretServicePresence::present, {}};
  }
  // Both questions were answered with no, so the error stays empty, while a missing bus puts the
  // connection's message there.
  return {SecretServicePresence::absent, {}};
}

SecretServiceItems findSecretServiceItems(const QString& service, const QString& key,
                                          Deadline deadline) {
  using Attributes = QMap<QString, QString>;
  // Qt can only send a map type it has been told how to marshal, so this must run before the
  // message is sent. The static makes it happen once.
  static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
  (void)registered;

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return {false, bus.lastError().message(), 0, 0};
  auto message = QDBusMessage::createMethodCall(
      secretsName, QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
  const Attributes attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), key}};
  message.setArguments({QVariant::fromValue(attributes)});
  const QDBusMessage reply = bus.call(message, QDBus::Block, millisecondsUntil(deadline));
  // SearchItems replies with two lists of paths, unlocked items first and locked ones second, the
  // order in which they are counted below.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
    // The zeros mean nothing here; only with answered set do two zeros say that no item matched.
    return {false, describe(reply), 0, 0};
  }
  return {true, {}, countPaths(reply.arguments().at(0)), countPaths(reply.arguments().at(1))};
}

}  // namespace tintwell::platform
