// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windowcontrols.h"

#include "shell/avatarpicture.h"
#include "shell/desktopnotifier.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/rateordersbutton.h"
#include "shell/statusstrip.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace quelbrin {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

WindowControls::WindowControls(MainWindow& window) : window_(window) {}

void WindowControls::setStatusText(int part, const std::string& text) {
    window_.statusBar().setPartText(part, fromUtf8(text));
}

void WindowControls::setWindowCaption(const std::string& text) {
    // The caption comes from a page; a doubled placeholder shows the "[*]" itself instead of the
    // modified mark.
    window_.setWindowTitle(fromUtf8(text).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void WindowControls::setButtonEnabled(Button button, bool enabled) {
    switch (button) {
    case Button::bothUnrated:
        window_.bothUnratedButton().setEnabled(enabled);
        break;
    case Button::buyerRated:
        window_.buyerRatedButton().setEnabled(enabled);
        break;
    case Button::ratingManager:
        window_.ratingManagerButton().setEnabled(enabled);
        break;
    case Button::rateOrders:
        window_.rateOrdersButton().setAllowed(enabled);
        break;
    }
}

void WindowControls::setPictureBytes(const Bytes& bytes) {
    window_.avatarPicture().setPictureBytes(bytes);
}

void WindowControls::setTimerPeriod(Timer timer, int milliseconds) {
    timerOf(timer).setPeriod(milliseconds);
}

int WindowControls::timerPeriod(Timer timer) const {
    return timerOf(timer).period();
}

bool WindowControls::copyToClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    const QString value = fromUtf8(text);
    clipboard->setText(value);
    return clipboard->text() == value;
}

void WindowControls::showListSummary(const std::string& text) {
    window_.statusBar().setSummaryText(fromUtf8(text));
}

void WindowControls::showProgress(int done, int total) {
    window_.statusBar().setProgress(done, total);
}

void WindowControls::showMessage(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, fromUtf8(title), QString(), QMessageBox::Ok, &window_);
    // The text holds an order number from a page: markup in it is shown, never rendered.
    box.setTextFormat(Qt::PlainText);
    box.setText(fromUtf8(text));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void WindowControls::announce(const std::string& title, const std::string& text) {
    DesktopNotifier::notify(fromUtf8(title), fromUtf8(text));
    QApplication::alert(&window_);
}

PeriodTimer& WindowControls::timerOf(Timer timer) const {
    return timer == Timer::keepAlive ? window_.keepAliveTimer() : window_.daysLeftTimer();
}

} // namespace quelbrin
