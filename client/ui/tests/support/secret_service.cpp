/*
 * Reads what a test left behind. secretsInTheStore() opens a plain Secret Service session on the
 * session bus and fetches every item of the default collection through it, and preferenceFile()
 * parses a JSON preference file. When the session cannot be opened, a non-fatal GoogleTest failure
 * is added and the list comes back empty.
 */
#include "secret_service.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace halvane::ui::testing {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");

}  // namespace

QStringList secretsInTheStore() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface service(kService, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), bus);
    // The "plain" algorithm with an empty input needs no key exchange, so secrets come back
    // unencrypted in the replies.
    QDBusMessage opened = service.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                                       QVariant::fromValue(QDBusVariant(QString())));
    if (opened.type() != QDBusMessage::ReplyMessage) {
        ADD_FAILURE() << opened.errorMessage().toStdString();
        return {};
    }
    // The second reply argument is the session's path; every GetSecret call must name it.
    const QDBusObjectPath session = opened.arguments().at(1).value<QDBusObjectPath>();
    QDBusInterface collection(kService, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                              QStringLiteral("org.freedesktop.Secret.Collection"), bus);
    QStringList secrets;
    for (const QDBusObjectPath& item : collection.property("Items").value<QList<QDBusObjectPath>>()) {
        QDBusInterface itemInterface(kService, item.path(), QStringLiteral("org.freedesktop.Secret.Item"), bus);
        QDBusMessage reply = itemInterface.call(QStringLiteral("GetSecret"), QVariant::fromValue(session));
        const QDBusArgument secret = reply.arguments().value(0).value<QDBusArgument>();
        QDBusObjectPath secretSession;
        QByteArray parameters;
        QByteArray value;
        QString contentType;
        secret.beginStructure();
        // A secret is the structure (session, parameters, value, content type); only the value
        // bytes are kept, read as UTF-8.
        secret >> secretSession >> parameters >> value >> contentType;
        secret.endStructure();
        secrets.append(QString::fromUtf8(value));
    }
    return secrets;
}

QJsonObject preferenceFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Text that is not a JSON object also gives an empty object.
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace halvane::ui::testing
