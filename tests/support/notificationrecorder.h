// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for the desktop's notification service on a private session bus, recording each
// notice. It sits on a connection of its own, as another program's service would.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QTest>

namespace quelbrin::test {

class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries;
    QStringList bodies;
    QList<QStringList> actionLists;

    // Takes the service's name on a connection named connectionName; false when the bus refused.
    bool registerOnBus(const QString& connectionName) {
        connection_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        return connection_.registerObject(path(), this, QDBusConnection::ExportScriptableSlots) &&
               connection_.registerService(service()) &&
               QTest::qWaitFor(
                   [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(service()); },
                   5000);
    }
    void unregister() { connection_.unregisterService(service()); }
    // The connection the service answers on, to send its signals.
    QDBusConnection& connection() { return connection_; }

    static QString service() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString path() { return QStringLiteral("/org/freedesktop/Notifications"); }

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& icon,
                             const QString& summary, const QString& body, const QStringList& actions,
                             const QVariantMap& hints, int timeout) {
        Q_UNUSED(appName);
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        summaries << summary;
        bodies << body;
        actionLists << actions;
        return static_cast<uint>(summaries.size());
    }

private:
    QDBusConnection connection_{QStringLiteral("unset")};
};

} // namespace quelbrin::test
