// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Desktop notifications through the freedesktop notification service on the session bus.
#include <QObject>
#include <QString>
#include <map>

namespace quelbrin {

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Sends without waiting for an answer; false, quietly, when no bus or no service is there.
    static bool notify(const QString& title, const QString& text);
    // As notify, with the notice's default action: where the server offers actions, clicking the
    // notice raises clicked with key. Servers without actions show it as a plain notice.
    bool notifyWithClick(const QString& title, const QString& text, const QString& key);

Q_SIGNALS:
    void clicked(const QString& key);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);

private:
    static bool send(const QString& title, const QString& text, const QStringList& actions,
                     DesktopNotifier* owner, const QString& key);

    std::map<uint, QString> keys_;
};

} // namespace quelbrin
