// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/browserpage.h"

#include "browser/pagescripts.h"
#include "quelbrin/buildconfig.h"

#include <QWebEngineCertificateError>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace quelbrin {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool underSimulatorDomain(const QString& host) {
    const QString domain = fromView(build::simulatorDomain);
    return host.compare(domain, Qt::CaseInsensitive) == 0 ||
           host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive);
}

} // namespace

bool certificateErrorAcceptable(const QString& host, const QList<QSslCertificate>& chain) {
    if (!build::simulatorBuild || chain.isEmpty() || !underSimulatorDomain(host))
        return false;
    const auto trusted = QSslCertificate::fromData(fromView(build::simulatorServerPem).toLatin1(), QSsl::Pem);
    return !trusted.isEmpty() && !trusted.first().isNull() && chain.first() == trusted.first();
}

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // The seller's own rating forms, as they are sent: the record keeps the rating chosen.
    QWebEngineScript watch;
    watch.setName(QStringLiteral("quelbrin-sent-rating"));
    watch.setSourceCode(pagescripts::watchSentRating());
    watch.setInjectionPoint(QWebEngineScript::DocumentReady);
    watch.setWorldId(QWebEngineScript::ApplicationWorld);
    watch.setRunsOnSubFrames(false);
    scripts().insert(watch);
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        QWebEngineCertificateError answer = error;
        if (certificateErrorAcceptable(answer.url().host(), answer.certificateChain()))
            answer.acceptCertificate();
        else
            answer.rejectCertificate();
    });
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType) {
    return nullptr;
}

void BrowserPage::javaScriptAlert(const QUrl&, const QString&) {}

bool BrowserPage::javaScriptConfirm(const QUrl&, const QString&) {
    return false;
}

bool BrowserPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                           const QString&) {}

} // namespace quelbrin
