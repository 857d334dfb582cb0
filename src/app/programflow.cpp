// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/programflow.h"

#include "fetch/fetchpage.h"
#include "fetch/readpage.h"
#include "flow/pageflow.h"

namespace quelbrin {

namespace {

// Detail, account and avatar pages travel outside the browser, with its cookies.
class NetworkPageSource : public PageSource {
public:
    explicit NetworkPageSource(std::shared_ptr<CookieJar> jar) : jar_(std::move(jar)) {}

    PageReply fetchPage(const std::string& url) override { return fetch(url, 0); }
    PageReply fetchPicture(const std::string& url) override { return fetch(url, maxPictureBytes); }
    PageReply readPage(const std::string& url) override {
        PageReply reply;
        ReadOutcome outcome;
        reply.body = quelbrin::readPage(url, &outcome, jar_.get());
        reply.status = outcome.status;
        reply.address = std::move(outcome.address);
        return reply;
    }

private:
    PageReply fetch(const std::string& url, std::size_t maxBodyBytes) const {
        PageReply reply;
        FetchOptions options;
        options.jar = jar_;
        options.statusOut = &reply.status;
        options.addressOut = &reply.address;
        options.maxBodyBytes = maxBodyBytes;
        reply.body = quelbrin::fetchPage(url, options);
        return reply;
    }

    std::shared_ptr<CookieJar> jar_;
};

class ProgramFlow : public PageFlow {
public:
    ProgramFlow(const ShellParts& parts, std::unique_ptr<PageSource> pages)
        : PageFlow(contextOf(parts, *pages), parts.bothUnratedList, parts.buyerRatedList),
          pages_(std::move(pages)) {}

private:
    static FlowContext contextOf(const ShellParts& parts, PageSource& pages) {
        FlowContext context{parts.mainBrowser, parts.controls, parts.pump, pages, parts.state};
        context.recorder = parts.recorder;
        return context;
    }

    std::unique_ptr<PageSource> pages_;
};

} // namespace

std::unique_ptr<FlowHandlers> makeProgramFlow(const ShellParts& parts) {
    return std::make_unique<ProgramFlow>(parts, networkPages());
}

std::unique_ptr<PageSource> networkPages(std::shared_ptr<CookieJar> jar) {
    return std::make_unique<NetworkPageSource>(std::move(jar));
}

} // namespace quelbrin
