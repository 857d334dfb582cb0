// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/notices.h"

#include "app/programsettings.h"
#include "app/quietruns.h"
#include "flow/lastday.h"
#include "flow/summaries.h"
#include "shell/trayicon.h"

#include <QApplication>

namespace quelbrin {
namespace {

const QLatin1String recordKey("record:");

} // namespace

Notices::Notices(TrayIcon& tray, QWidget& window, QObject* parent)
    : QObject(parent), tray_(tray), window_(window) {
    connect(&notifier_, &DesktopNotifier::clicked, this, &Notices::onClicked);
}

void Notices::tell(const QString& title, const QString& text, const QString& key) {
    // The tray's own message goes to the same service on most desktops: one or the other.
    const bool sent =
        key.isEmpty() ? DesktopNotifier::notify(title, text) : notifier_.notifyWithClick(title, text, key);
    if (!sent)
        tray_.showMessage(title, text);
}

void Notices::lastDay(int shop, const std::string& label, const std::vector<std::string>& orders) {
    // Off, the orders are still kept as told: turning it on again tells only what comes after.
    if (!lastDayOn() || orders.empty())
        return;
    auto [title, text] = lastDayNotice(orders);
    // With several shops the notice says whose orders they are.
    if (!label.empty())
        text = label + "：" + text;
    tell(QString::fromStdString(title), QString::fromStdString(text),
         QStringLiteral("%1/%2").arg(shop).arg(QString::fromStdString(orders.front())));
    QApplication::alert(&window_);
}

void Notices::shopLapsed(int shop, const std::string& nick, Barrier barrier) {
    const QString title = barrier == Barrier::verification ? QStringLiteral("店铺需要安全验证")
                                                           : QStringLiteral("店铺登录已失效");
    tell(title, QString::fromStdString(shopBarrierText(nick, barrier)), QStringLiteral("%1/").arg(shop));
}

void Notices::shortRun(Barrier barrier) {
    tell(QStringLiteral("自动获取未完成"),
         QStringLiteral("自动获取未完成：") +
             QString::fromStdString(
                 barrierAdvice(barrier == Barrier::verification ? Barrier::verification : Barrier::signIn)));
}

void Notices::guard(const GuardNotice& notice, const std::string& seller) {
    tell(QString::fromStdString(notice.title), QString::fromStdString(notice.text),
         notice.opensRecord ? recordKey + QString::fromStdString(seller) : QString());
    QApplication::alert(&window_);
}

void Notices::batchEnded(int rated, bool stopped, const QString& summary) {
    // The tray's own word, as it always was: the window it stands for is out of sight.
    tray_.showMessage((stopped ? QStringLiteral("批量评价已停止（已评%1单）")
                               : QStringLiteral("批量评价已完成（已评%1单）"))
                          .arg(rated),
                      summary);
}

bool Notices::lastDayOn() {
    return ProgramSettings().value(QLatin1String(DesktopWatchSettings::lastDayNoticeKey), true).toBool();
}

void Notices::chooseLastDay(bool on) {
    ProgramSettings().setValue(QLatin1String(DesktopWatchSettings::lastDayNoticeKey), on);
    Q_EMIT choicesChanged();
}

void Notices::onClicked(const QString& key) {
    if (key.startsWith(recordKey)) {
        Q_EMIT ratingRecordRequested(key.mid(recordKey.size()));
        return;
    }
    // shop/order; a shop's own notice names no order.
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    Q_EMIT shopOrderRequested(key.left(slash).toInt(), key.mid(slash + 1));
}

} // namespace quelbrin
