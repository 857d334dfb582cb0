// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace quelbrin {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString defaultAction = QStringLiteral("default");

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {
    QDBusConnection::sessionBus().connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                                          SLOT(onActionInvoked(uint, QString)));
}

bool DesktopNotifier::notify(const QString& title, const QString& text) {
    return send(title, text, {}, nullptr, {});
}

bool DesktopNotifier::notifyWithClick(const QString& title, const QString& text, const QString& key) {
    return send(title, text, {defaultAction, QStringLiteral("查看")}, this, key);
}

bool DesktopNotifier::send(const QString& title, const QString& text, const QStringList& actions,
                           DesktopNotifier* owner, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asked first, so a desktop without the service neither waits nor starts one.
    if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(service))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // The body is plain text: servers that read markup in it would render a nick's tags.
    QString body = text.toHtmlEscaped();
    call << QStringLiteral("Quelbrin") << 0U << QStringLiteral("quelbrin") << title << body << actions
         << QVariantMap() << -1;
    if (owner == nullptr)
        return bus.send(call);
    // The server names the notice in its answer; a click later comes back under that id.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [owner, key](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<uint> reply = *w;
                         if (reply.isValid())
                             owner->keys_[reply.value()] = key;
                         w->deleteLater();
                     });
    return true;
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action) {
    const auto found = keys_.find(id);
    if (found == keys_.end() || action != defaultAction)
        return;
    const QString key = found->second;
    keys_.erase(found);
    Q_EMIT clicked(key);
}

} // namespace quelbrin
