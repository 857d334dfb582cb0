// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's policy hooks for every page the program shows: no windows of the engine's own,
// no script dialogs, and certificate errors answered by the build's trust rule.
#include <QList>
#include <QSslCertificate>
#include <QWebEnginePage>

namespace quelbrin {

// The simulator build trusts the simulator's own server certificate for its domain and nothing
// else; the seller build never overrides a certificate error.
bool certificateErrorAcceptable(const QString& host, const QList<QSslCertificate>& chain);

class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit BrowserPage(QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    // Null: the request comes back as newWindowRequested with the address asked for.
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
};

} // namespace quelbrin
