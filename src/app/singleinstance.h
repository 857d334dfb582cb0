// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One program per user: the first start holds a lock file and listens on a local socket in a
// folder of the user's own; a second start finds the lock held, asks the first to come forward
// through the socket, and ends. The first answers from a thread of its own, from the moment it
// holds the lock, however long its window takes to come up.
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QThread>

class QLocalSocket;
class QWidget;

namespace quelbrin {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: where the lock and the socket live; it should be the user's alone.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,      // this process is the one; it listens for later starts
        forwarded,  // another one runs and was asked to come forward
        unanswered, // another one holds the lock but did not answer
    };
    // Takes the lock, or hands over to the process holding it. A lock left by a process that is
    // gone is taken over.
    Claim claim();

    // The user's runtime folder where there is one, else the application data folder.
    static QString defaultFolder();

Q_SIGNALS:
    // A later start asked for the window. Raised on the listening thread, so it reaches receivers
    // on the window's thread queued: a request that came while the first start was still busy is
    // delivered when its event loop runs.
    void activationRequested();

private:
    bool askFirstToComeForward();
    void listen();
    void answer(QLocalSocket* socket);

    QString socketPath_;
    QLockFile lock_;
    QThread listener_;
    QObject* listening_ = nullptr; // lives on listener_, with the server under it
};

// Shows the window un-minimized, raised and active.
void bringToFront(QWidget& window);

} // namespace quelbrin
