// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/hiddenbrowser.h"

#include "browser/browserpage.h"
#include "browser/pageloads.h"

#include <QWebEngineLoadingInfo>

namespace quelbrin {

HiddenBrowser::HiddenBrowser(QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), page_(std::make_unique<BrowserPage>(profile)) {
    document_.loaded = false;
    connect(page_.get(), &QWebEnginePage::loadingChanged, this, &HiddenBrowser::onLoadingChanged);
}

HiddenBrowser::~HiddenBrowser() = default;

void HiddenBrowser::navigate(const std::string& address) {
    page_->load(addressUrl(address));
}

bool HiddenBrowser::navigateWithPost(const std::string& address, const Bytes& body,
                                     const std::string& headerText) {
    std::optional<QWebEngineHttpRequest> request = postRequest(address, body, headerText);
    if (!request)
        return false;
    page_->load(*request);
    return true;
}

std::string HiddenBrowser::currentAddress() const {
    return document_.address;
}

std::optional<SentRating> HiddenBrowser::sentRating() const {
    return sentRatingOf(document_);
}

std::string HiddenBrowser::pageHtml() const {
    return document_.html;
}

bool HiddenBrowser::pageLoadSucceeded() const {
    return document_.loaded;
}

void HiddenBrowser::fillRatingForm(const std::string& order, RatingResult result, const std::string& comment,
                                   std::function<void(FormFill)> done) {
    fillRatingFormIn(*page_, order, result, comment, std::move(done));
}

void HiddenBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    readCompletedLoad(*page_, info, this, [this](PageDocument document) {
        document_ = std::move(document);
        Q_EMIT pageLoaded();
    });
}

} // namespace quelbrin
