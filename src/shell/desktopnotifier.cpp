#include "shell/desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace quelbrin {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

bool DesktopNotifier::notify(const QString& title, const QString& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asked first, so a desktop without the service neither waits nor starts one.
    if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(service))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // The body is plain text: servers that read markup in it would render a nick's tags.
    QString body = text.toHtmlEscaped();
    call << QStringLiteral("Quelbrin") << 0U << QStringLiteral("quelbrin") << title << body << QStringList()
         << QVariantMap() << -1;
    return bus.send(call);
}

} // namespace quelbrin
