// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/singleinstance.h"

#include "quelbrin/buildconfig.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace quelbrin {

namespace {

// The whole message; a later start sends nothing else, so anything else is ignored.
constexpr char activateMessage[] = "activate\n";
constexpr char answerMessage[] = "ok\n";
constexpr int connectTries = 3;
constexpr int waitMs = 1000;

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), socketPath_(folder + QStringLiteral("/quelbrin.socket")),
      lock_(folder + QStringLiteral("/quelbrin.lock")) {
    // The user's alone: no one else may take the lock or talk to the socket.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Never stale by age: only a holder that is gone frees it.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (listening_ != nullptr)
        QMetaObject::invokeMethod(
            listening_, [this] { delete listening_; }, Qt::BlockingQueuedConnection);
    listener_.quit();
    listener_.wait();
}

QString SingleInstance::defaultFolder() {
    // The simulator build is a program of its own: it neither waits for nor wakes the real one.
    const QString name =
        build::simulatorBuild ? QStringLiteral("quelbrin-simulator") : QStringLiteral("quelbrin");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime) + u'/' + name;
    // /tmp is no place for it: cleaners remove what looks old there.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/instance");
}

SingleInstance::Claim SingleInstance::claim() {
    if (!lock_.tryLock(0)) {
        if (lock_.error() != QLockFile::LockFailedError) {
            // No lock can be made here at all: better a second window than none.
            return Claim::first;
        }
        return askFirstToComeForward() ? Claim::forwarded : Claim::unanswered;
    }
    // A socket left by a process that was killed would refuse the listen.
    QLocalServer::removeServer(socketPath_);
    listener_.start();
    listening_ = new QObject;
    listening_->moveToThread(&listener_);
    QMetaObject::invokeMethod(
        listening_, [this] { listen(); }, Qt::BlockingQueuedConnection);
    return Claim::first;
}

void SingleInstance::listen() {
    auto* server = new QLocalServer(listening_);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, listening_, [this, server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, listening_, [this, socket] { answer(socket); });
            if (socket->bytesAvailable() > 0)
                answer(socket);
        }
    });
    server->listen(socketPath_);
}

void SingleInstance::answer(QLocalSocket* socket) {
    if (!socket->canReadLine())
        return;
    if (socket->readLine(64) == activateMessage) {
        socket->write(answerMessage);
        socket->flush();
        Q_EMIT activationRequested();
    }
    socket->disconnectFromServer();
}

bool SingleInstance::askFirstToComeForward() {
    for (int attempt = 0; attempt < connectTries; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (!socket.waitForConnected(waitMs))
            continue;
        socket.write(activateMessage);
        if (!socket.waitForBytesWritten(waitMs))
            continue;
        while (!socket.canReadLine() && socket.waitForReadyRead(waitMs)) {
        }
        if (socket.canReadLine() && socket.readLine(64) == answerMessage)
            return true;
    }
    return false;
}

void bringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace quelbrin
