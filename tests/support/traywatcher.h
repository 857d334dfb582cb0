// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for the desktop's tray on a private session bus: a StatusNotifierWatcher with a host,
// recording the items that register. It answers from a thread and a connection of its own, as the
// desktop's would: Qt asks it with calls that wait for the answer.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

namespace quelbrin::test {

class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered SCRIPTABLE true)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion SCRIPTABLE true)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registered SCRIPTABLE true)
public:
    TrayWatcher() { thread_.start(); }
    ~TrayWatcher() override {
        // Off the bus and back on the main thread before the thread ends, so nothing of the bus
        // refers to the object while it is destroyed.
        if (thread() == &thread_)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QDBusConnection desktop(connectionName);
                    desktop.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
                    desktop.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
                    moveToThread(QCoreApplication::instance()->thread());
                },
                Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        QDBusConnection::disconnectFromBus(connectionName);
    }

    // Registers on the session bus; false when the bus or the name refused.
    bool registerOnBus() {
        QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        moveToThread(&thread_);
        bool registered = false;
        QMetaObject::invokeMethod(
            this,
            [&] {
                registered = desktop.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                                    QDBusConnection::ExportScriptableContents) &&
                             desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            },
            Qt::BlockingQueuedConnection);
        return registered;
    }

    // Bus name or path of each item, as the item gave it.
    QStringList registered() const {
        const QMutexLocker lock(&mutex_);
        return registered_;
    }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        const QMutexLocker lock(&mutex_);
        registered_ << service;
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& service) { Q_UNUSED(service); }

private:
    inline static const QString connectionName = QStringLiteral("tray-watcher");
    QThread thread_;
    mutable QMutex mutex_;
    QStringList registered_;
};

} // namespace quelbrin::test
