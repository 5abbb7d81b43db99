/*
 * Asks the Secret Service on the session bus with blocking D-Bus calls and turns the replies into
 * standard C++ types. keyringContents() opens a session, searches the items by their "server"
 * attribute, reads each unlocked one within that session and closes it. lockKeyring() looks up the
 * default collection and locks it. Both check a reply with failed() before they take values out of
 * it.
 */
#include "keyring_inspector.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMap>

namespace tintwell::test {
namespace {

using Attributes = QMap<QString, QString>;

const QString secrets = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");

// Waits up to 60 seconds without running the event loop. An error or a timeout comes back as a
// message of another type, not as an exception.
QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
  auto message = QDBusMessage::createMethodCall(secrets, path, interface, method);
  message.setArguments(arguments);
  return QDBusConnection::sessionBus().call(message, QDBus::Block, 60000);
}

// A reply with too few values counts as failed too, so after failed(reply, 2) is false both at(0)
// and at(1) exist.
bool failed(const QDBusMessage& reply, int arguments) {
  return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < arguments;
}

}  // namespace

KeyringContents keyringContents(const std::string& service) {
  // Qt must know the map type before it can be sent as an argument. Registering it again on a
  // later call does no harm.
  qDBusRegisterMetaType<Attributes>();
  KeyringContents contents;
  // A plain session: the secrets travel unencrypted, which is fine on a private test bus.
  const QDBusMessage opened =
      call(servicePath, serviceInterface, QStringLiteral("OpenSession"),
           {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
  if (failed(opened, 2)) return contents;
  // The reply holds the output of the key negotiation first and the session's path second.
  const auto session = opened.arguments().at(1).value<QDBusObjectPath>();

  const QDBusMessage found =
      call(servicePath, serviceInterface, QStringLiteral("SearchItems"),
           {QVariant::fromValue(
               Attributes{{QStringLiteral("server"), QString::fromStdString(service)}})});
  if (failed(found, 2)) return contents;
  // The service answers with two lists, unlocked items first and locked ones second. Locked items
  // are only counted, since their secrets cannot be read.
  const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
  contents.lockedItems =
      static_cast<int>(qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1)).size());

  for (const QDBusObjectPath& item : unlocked) {
    const QDBusMessage attributes =
        call(item.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Attributes")});
    const QDBusMessage secret = call(item.path(), QStringLiteral("org.freedesktop.Secret.Item"),
                                     QStringLiteral("GetSecret"), {QVariant::fromValue(session)});
    // Leaves `answered` false, though items read so far are already in the result.
    if (failed(attributes, 1) || failed(secret, 1)) return contents;
    // The property comes wrapped in a variant, which has to be opened before the map inside can be
    // converted.
    const auto names =
        qdbus_cast<Attributes>(attributes.arguments().at(0).value<QDBusVariant>().variant());
    const auto value = secret.arguments().at(0).value<QDBusArgument>();
    QDBusObjectPath itsSession;
    QByteArray parameters;
    QByteArray bytes;
    QString contentType;
    value.beginStructure();
    // The fields must be read in the order of the Secret structure: session, parameters, value,
    // content type.
    value >> itsSession >> parameters >> bytes >> contentType;
    value.endStructure();
    contents.secrets[names.value(QStringLiteral("user")).toStdString()] = bytes.toStdString();
  }
  call(session.path(), QStringLiteral("org.freedesktop.Secret.Session"), QStringLiteral("Close"));
  // Set only after every unlocked item was read, so an empty result with this flag means an empty
  // keyring and not a failed call.
  contents.answered = true;
  return contents;
}

bool lockKeyring() {
  const QDBusMessage alias =
      call(servicePath, serviceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
  if (failed(alias, 1)) return false;
  const auto collection = alias.arguments().at(0).value<QDBusObjectPath>();
  // The reply lists what was locked at once, then the path of a prompt for the rest.
  const QDBusMessage locked = call(servicePath, serviceInterface, QStringLiteral("Lock"),
                                   {QVariant::fromValue(QList<QDBusObjectPath>{collection})});
  if (failed(locked, 2)) return false;
  // Locking needs no prompt; "/" says none was wanted.
  return locked.arguments().at(1).value<QDBusObjectPath>().path() == QStringLiteral("/") &&
         qdbus_cast<QList<QDBusObjectPath>>(locked.arguments().at(0)).contains(collection);
}

}  // namespace tintwell::test
