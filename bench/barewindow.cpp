// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of bench/memory.sh: a bare Qt WebEngine window showing one simulator page, the
// size of the program's browser, with the engine's default profile and nothing else.
//   barewindow URL [COOKIE]   COOKIE "name=value" is set for URL's host before the page loads.
#include "app/engineflags.h"
#include "quelbrin/buildconfig.h"

#include <QApplication>
#include <QNetworkCookie>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: barewindow URL [NAME=VALUE]\n", stderr);
        return 2;
    }
    // The simulator's hosts resolve to loopback, as in the program.
    quelbrin::appendOwnEngineFlags();
    QApplication application(argc, argv);
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("barewindow"));
    view.resize(1280, 776);
    // The simulator's own certificate, for its hosts only.
    QObject::connect(view.page(), &QWebEnginePage::certificateError, [](const QWebEngineCertificateError& e) {
        QWebEngineCertificateError answer = e;
        const QString domain =
            QString::fromUtf8(quelbrin::build::simulatorDomain.data(),
                              static_cast<qsizetype>(quelbrin::build::simulatorDomain.size()));
        if (answer.url().host().endsWith(QLatin1Char('.') + domain))
            answer.acceptCertificate();
        else
            answer.rejectCertificate();
    });
    if (argc == 3) {
        const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(QByteArray(argv[2]));
        for (QNetworkCookie cookie : cookies) {
            cookie.setDomain(url.host());
            cookie.setPath(QStringLiteral("/"));
            view.page()->profile()->cookieStore()->setCookie(cookie, url);
        }
    }
    view.load(url);
    view.show();
    return QApplication::exec();
}
