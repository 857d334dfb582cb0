// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon on a real session bus: a small StatusNotifierWatcher stands in for the desktop's
// tray and records the item that registers. Runs under dbus-run-session, one case a process: Qt
// decides once per process whether the desktop has a tray.
#include "shell/trayicon.h"
#include "traywatcher.h"

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace quelbrin;

namespace {

// One menu entry: its dbusmenu id, which a click event must carry, and its label.
struct MenuItem {
    int id = 0;
    QString label;
};

// One node of a com.canonical.dbusmenu layout, (ia{sv}av), with its children.
void readLayout(const QDBusArgument& node, QList<MenuItem>& items) {
    // Reads id and properties, recurses into each child wrapped in a variant, and appends the node
    // after its children, so the root with id 0 comes last.
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        readLayout(child.variant().value<QDBusArgument>(), items);
    }
    node.endArray();
    node.endStructure();
    items.append({id, properties.value(QStringLiteral("label")).toString()});
}

// The item answers from this very thread, so every call to it waits with events dispatched.
QDBusMessage callItem(const QDBusMessage& message) {
    // The local loop keeps events running, which the item's reply needs, until the reply arrives
    // or the 5000 ms timeout yields an error reply.
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, 5000);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // The reply may already be in; exec on a loop that no signal will quit would hang.
    if (!watcher.isFinished())
        loop.exec();
    return watcher.reply();
}

// An error reply yields an invalid QVariant, which gives no texts and an empty menu path.
QVariant itemProperty(const QString& service, const QString& path, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = callItem(get);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    // Get wraps its value in a variant, unwrapped here.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// Every text in a D-Bus value, however nested: the tooltip's texts sit inside a structure.
void collectTexts(const QVariant& value, QStringList& texts) {
    // Compound values arrive as an undemarshalled QDBusArgument; structures and arrays are walked
    // field by field, and other compound types are skipped.
    if (value.canConvert<QDBusArgument>() && value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        switch (argument.currentType()) {
        case QDBusArgument::StructureType:
            argument.beginStructure();
            while (!argument.atEnd())
                collectTexts(argument.asVariant(), texts);
            argument.endStructure();
            return;
        case QDBusArgument::ArrayType:
            argument.beginArray();
            while (!argument.atEnd())
                collectTexts(argument.asVariant(), texts);
            argument.endArray();
            return;
        default:
            return;
        }
    }
    // Only strings are kept; numbers and byte arrays inside the tooltip are ignored.
    if (value.userType() == QMetaType::QString)
        texts << value.toString();
}

} // namespace

class TrayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withATrayTheItemRegistersAndItsMenuActs() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        test::TrayWatcher watcher;
        QVERIFY(watcher.registerOnBus());
        // The watcher's name must be on the bus before TrayIcon is made, or the tray would be
        // judged absent for the whole process.
        QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.kde.StatusNotifierWatcher")));

        TrayIcon tray;
        // The other case runs with no watcher and expects false here.
        QVERIFY(TrayIcon::desktopHasTray());
        // The true flag marks the item, which isMarked must then report.
        tray.setStatus(
            QStringLiteral("双方未评价 3 单，24小时内到期 1 单；对方已评价 0 单，24小时内到期 0 单"), true);
        QVERIFY(tray.show());
        // Registration goes through the bus, so the test polls until one item has registered.
        QTRY_COMPARE(watcher.registered().size(), 1);
        // The item names itself by bus name, or by path on the caller's connection.
        QString service = watcher.registered().value(0);
        QString path = QStringLiteral("/StatusNotifierItem");
        // A leading slash means an object path, so the item sits on this process's own unique bus
        // name.
        if (service.startsWith(QLatin1Char('/'))) {
            path = service;
            service = QDBusConnection::sessionBus().baseService();
        }

        QStringList texts;
        // The comma expression clears, refetches and tests on each retry, since the tooltip may
        // lag behind the setStatus call.
        QTRY_VERIFY_WITH_TIMEOUT((texts.clear(),
                                  collectTexts(itemProperty(service, path, QStringLiteral("ToolTip")), texts),
                                  texts.join(QLatin1Char('|')).contains(QStringLiteral("24小时内到期 1 单"))),
                                 5000);
        QVERIFY(tray.isMarked());
        // false must clear the mark as well as replace the text.
        tray.setStatus(QStringLiteral("未登录"), false);
        QTRY_VERIFY_WITH_TIMEOUT((texts.clear(),
                                  collectTexts(itemProperty(service, path, QStringLiteral("ToolTip")), texts),
                                  texts.join(QLatin1Char('|')).contains(QStringLiteral("未登录"))),
                                 5000);
        QVERIFY(!tray.isMarked());

        // The menu as the tray host reads it, and each entry clicked as the host clicks it.
        const QString menuPath =
            itemProperty(service, path, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        QVERIFY2(!menuPath.isEmpty(), "the item exports no menu");
        QDBusMessage getLayout = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        // From root id 0, depth -1 for every level, no property filter; reply argument 1 is the
        // layout, after the revision.
        getLayout << 0 << -1 << QStringList();
        const QDBusMessage layout = callItem(getLayout);
        QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
        QList<MenuItem> items;
        readLayout(layout.arguments().value(1).value<QDBusArgument>(), items);
        QStringList labels;
        for (const MenuItem& item : items)
            labels << item.label;
        // Order and nesting are not checked; on failure the labels found are printed.
        for (const char* label :
             {"显示窗口", "立即获取", "评价记录", "运行记录", "自动获取", "开机启动", "设置…", "退出"})
            QVERIFY2(labels.contains(QString::fromUtf8(label)), qPrintable(labels.join(QLatin1Char('|'))));

        QSignalSpy shown(&tray, &TrayIcon::showWindowRequested);
        QSignalSpy collect(&tray, &TrayIcon::collectNowRequested);
        QSignalSpy record(&tray, &TrayIcon::ratingRecordRequested);
        QSignalSpy log(&tray, &TrayIcon::runLogRequested);
        QSignalSpy settings(&tray, &TrayIcon::settingsRequested);
        QSignalSpy autoCollect(&tray, &TrayIcon::autoCollectToggled);
        QSignalSpy autostart(&tray, &TrayIcon::autostartToggled);
        QSignalSpy quit(&tray, &TrayIcon::quitRequested);
        // Sends a clicked event, with data 0 and timestamp 0, for each entry with that label.
        const auto click = [&](const char* label) {
            for (const MenuItem& item : items) {
                if (item.label != QString::fromUtf8(label))
                    continue;
                QDBusMessage event = QDBusMessage::createMethodCall(
                    service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
                event << item.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0U;
                callItem(event);
            }
        };
        // Each signal is awaited before the next click, tying it to its entry; handling goes
        // through the bus, hence the retries.
        click("显示窗口");
        QTRY_COMPARE(shown.size(), 1);
        click("立即获取");
        QTRY_COMPARE(collect.size(), 1);
        click("评价记录");
        QTRY_COMPARE(record.size(), 1);
        click("运行记录");
        QTRY_COMPARE(log.size(), 1);
        click("自动获取");
        QTRY_COMPARE(autoCollect.size(), 1);
        // The first click on these checkable entries reports true, so they start unchecked.
        QCOMPARE(autoCollect[0][0].toBool(), true);
        click("开机启动");
        QTRY_COMPARE(autostart.size(), 1);
        QCOMPARE(autostart[0][0].toBool(), true);
        click("设置…");
        QTRY_COMPARE(settings.size(), 1);
        click("退出");
        QTRY_COMPARE(quit.size(), 1);

        // Set from the program's side, the checks change without echoing back as the seller's choice.
        tray.setAutoCollectChecked(false);
        tray.setAutostartChecked(false);
        // Still one each, from the clicks.
        QCOMPARE(autoCollect.size(), 1);
        QCOMPARE(autostart.size(), 1);
    }

    // Without a watcher on the bus Qt finds no tray, and this case needs a process of its own.
    void withoutATrayThereIsNoIcon() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        TrayIcon tray;
        QVERIFY(!TrayIcon::desktopHasTray());
        QVERIFY(!tray.show());
        QVERIFY(!tray.isShown());
        // Nothing to show a balloon from; it must not fail either.
        tray.showMessage(QStringLiteral("t"), QStringLiteral("x"));
    }
};

QTEST_MAIN(TrayTest)
#include "tray_test.moc"
