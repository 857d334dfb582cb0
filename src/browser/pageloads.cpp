// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/pageloads.h"

#include "browser/pagescripts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace quelbrin {

std::string addressText(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded).toUtf8().toStdString();
}

QUrl addressUrl(const std::string& address) {
    return QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
}

std::optional<QWebEngineHttpRequest> postRequest(const std::string& address, const Bytes& body,
                                                 const std::string& headerText) {
    const QUrl url = addressUrl(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setPostData(
        QByteArray(reinterpret_cast<const char*>(body.data()), static_cast<qsizetype>(body.size())));
    // Header text is "Name: value" lines, as a raw request would carry them.
    const QByteArray headers = QByteArray::fromStdString(headerText);
    for (const QByteArray& rawLine : headers.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.setHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return request;
}

void readCompletedLoad(QWebEnginePage& page, const QWebEngineLoadingInfo& info, QObject* context,
                       std::function<void(PageDocument)> done) {
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus &&
        info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    const std::string address = addressText(info.url());
    // The engine reports the server's status in its own domain, success included.
    const bool errorStatus =
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400;
    const bool loaded =
        info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage() && !errorStatus;
    const QPointer<QObject> alive(context);
    page.runJavaScript(pagescripts::documentAndSentRating(), QWebEngineScript::ApplicationWorld,
                       [alive, address, loaded, done = std::move(done)](const QVariant& answer) {
                           if (!alive)
                               return;
                           const QVariantList parts = answer.toList();
                           const auto part = [&parts](qsizetype i) {
                               return i < parts.size() ? parts[i].toString().toUtf8().toStdString()
                                                       : std::string();
                           };
                           done(PageDocument{address, part(0), loaded, part(1)});
                       });
}

std::optional<SentRating> sentRatingOf(const PageDocument& document) {
    if (document.sentRating.empty())
        return std::nullopt;
    const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(document.sentRating)).object();
    const std::string order = sent.value(QLatin1String("order")).toString().toStdString();
    if (order.empty())
        return std::nullopt;
    const QString result = sent.value(QLatin1String("result")).toString();
    SentRating rating;
    rating.order = order;
    if (result == QLatin1String("good"))
        rating.result = RatingResult::good;
    else if (result == QLatin1String("neutral"))
        rating.result = RatingResult::neutral;
    else if (result == QLatin1String("bad"))
        rating.result = RatingResult::bad;
    rating.words = sent.value(QLatin1String("words")).toString().toStdString();
    return rating;
}

void fillRatingFormIn(QWebEnginePage& page, const std::string& order, RatingResult result,
                      const std::string& comment, std::function<void(FormFill)> done) {
    const QString choice = result == RatingResult::good      ? QStringLiteral("good")
                           : result == RatingResult::neutral ? QStringLiteral("neutral")
                                                             : QStringLiteral("bad");
    const QString script = pagescripts::fillRatingForm(
        QString::fromUtf8(order.data(), static_cast<qsizetype>(order.size())), choice,
        QString::fromUtf8(comment.data(), static_cast<qsizetype>(comment.size())));
    // Apart from the page's own scripts, which share the document but not our variables.
    page.runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [done = std::move(done)](const QVariant& answer) {
                           const QString text = answer.toString();
                           done(text == QLatin1String("submitted")    ? FormFill::submitted
                                : text == QLatin1String("noform")     ? FormFill::noForm
                                : text == QLatin1String("otherorder") ? FormFill::otherOrder
                                                                      : FormFill::unrecognised);
                       });
}

} // namespace quelbrin
