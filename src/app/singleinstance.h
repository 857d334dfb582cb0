// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One program per user: the first start holds a lock file and listens on a local socket in a
// folder of the user's own; a second start finds the lock held, asks the first to come forward
// through the socket, and ends.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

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
    // A later start asked for the window.
    void activationRequested();

private:
    bool askFirstToComeForward();
    void answer(class QLocalSocket* socket);

    QString socketPath_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

// Shows the window un-minimized, raised and active.
void bringToFront(QWidget& window);

} // namespace quelbrin
