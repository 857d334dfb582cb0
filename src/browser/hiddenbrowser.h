// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page of a browser profile that nobody sees: a shop not on screen is collected in one, so the
// page the seller looks at never moves. Made for a run and deleted after it, taking its renderer
// with it.
#include "browser/pagedocument.h"
#include "flow/ports.h"

#include <QObject>

#include <memory>

class QWebEngineLoadingInfo;
class QWebEngineProfile;

namespace quelbrin {

class BrowserPage;

class HiddenBrowser : public QObject, public BrowserPort {
    Q_OBJECT
public:
    explicit HiddenBrowser(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~HiddenBrowser() override;

    void navigate(const std::string& address) override;
    bool navigateWithPost(const std::string& address, const Bytes& body,
                          const std::string& headerText) override;
    std::string currentAddress() const override;
    std::string pageHtml() const override;
    bool pageLoadSucceeded() const override;
    std::optional<SentRating> sentRating() const override;
    void fillRatingForm(const std::string& order, RatingResult result, const std::string& comment,
                        std::function<void(FormFill)> done) override;

Q_SIGNALS:
    // As the browser on screen raises it: inside the handlers the address and the page are the
    // document just loaded.
    void pageLoaded();

private:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);

    std::unique_ptr<BrowserPage> page_;
    PageDocument document_;
};

} // namespace quelbrin
