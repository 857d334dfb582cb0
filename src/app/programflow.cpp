// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/programflow.h"

#include "app/shopdesk.h"
#include "fetch/fetchpage.h"
#include "fetch/readpage.h"
#include "flow/pageflow.h"

#include <functional>

namespace quelbrin {

namespace {

// Detail, account and avatar pages travel outside the browser, with its cookies: each read holds
// the jar it started with to its end, so whatever its answer sets reaches that shop alone.
class NetworkPageSource : public PageSource {
public:
    using JarOf = std::function<std::shared_ptr<CookieJar>()>;
    // The jar function is asked afresh at every read, so with makeProgramFlow's function a read
    // begun after a shop switch goes out with the newly shown shop's jar.
    explicit NetworkPageSource(JarOf jar) : jar_(std::move(jar)) {}

    // Pages and pictures share fetch and differ only in the body limit they pass: 0 for pages,
    // maxPictureBytes for pictures.
    PageReply fetchPage(const std::string& url) override { return fetch(url, 0); }
    PageReply fetchPicture(const std::string& url) override { return fetch(url, maxPictureBytes); }
    PageReply readPage(const std::string& url) override {
        PageReply reply;
        ReadOutcome outcome;
        const std::shared_ptr<CookieJar> jar = jar_();
        // readPage reports status and final address through outcome rather than the reply, so both
        // are copied into the reply after the body is read.
        reply.body = quelbrin::readPage(url, &outcome, jar.get());
        reply.status = outcome.status;
        reply.address = std::move(outcome.address);
        return reply;
    }

private:
    PageReply fetch(const std::string& url, std::size_t maxBodyBytes) const {
        PageReply reply;
        FetchOptions options;
        options.jar = jar_();
        // The fetch writes status and address straight into the reply through these pointers, so
        // the reply it returns carries them without a copy step.
        options.statusOut = &reply.status;
        options.addressOut = &reply.address;
        options.maxBodyBytes = maxBodyBytes;
        reply.body = quelbrin::fetchPage(url, options);
        return reply;
    }

    JarOf jar_;
};

class ProgramFlow : public PageFlow {
public:
    // The context is built from *pages before pages_ takes ownership; the move hands over the
    // pointer, not the object, so the reference the base keeps stays valid as long as pages_
    // lives.
    ProgramFlow(const ShellParts& parts, std::unique_ptr<PageSource> pages)
        : PageFlow(contextOf(parts, *pages), parts.bothUnratedList, parts.buyerRatedList),
          pages_(std::move(pages)) {}

private:
    static FlowContext contextOf(const ShellParts& parts, PageSource& pages) {
        FlowContext context{parts.mainBrowser, parts.controls, parts.pump, pages, parts.state};
        context.recorder = parts.recorder;
        return context;
    }

    // Owns the source the base's context refers to, so it lasts exactly as long as the flow.
    std::unique_ptr<PageSource> pages_;
};

} // namespace

std::unique_ptr<FlowHandlers> makeProgramFlow(const ShellParts& parts) {
    ShopDesk* shops = parts.shops;
    // The desk is captured by pointer; with no desk every read goes out with a null jar.
    auto pages = std::make_unique<NetworkPageSource>([shops]() -> std::shared_ptr<CookieJar> {
        return shops != nullptr ? shops->jarFor(shops->shops().shown()) : nullptr;
    });
    return std::make_unique<ProgramFlow>(parts, std::move(pages));
}

// A fixed jar: every read from this source uses that one shop's cookies, whichever shop is on
// screen.
std::unique_ptr<PageSource> networkPages(std::shared_ptr<CookieJar> jar) {
    return std::make_unique<NetworkPageSource>([jar = std::move(jar)] { return jar; });
}

} // namespace quelbrin
