#include "app/programflow.h"

#include "fetch/fetchpage.h"
#include "fetch/readpage.h"
#include "flow/pageflow.h"

namespace quelbrin {

namespace {

// Detail, account and avatar pages travel outside the browser, with its cookies.
class NetworkPageSource : public PageSource {
public:
    Bytes fetchPage(const std::string& url) override { return quelbrin::fetchPage(url); }
    Bytes readPage(const std::string& url) override { return quelbrin::readPage(url); }
};

class ProgramFlow : public PageFlow {
public:
    ProgramFlow(const ShellParts& parts, std::unique_ptr<PageSource> pages)
        : PageFlow(FlowContext{parts.mainBrowser, parts.controls, parts.pump, *pages, parts.state},
                   parts.bothUnratedList, parts.buyerRatedList),
          pages_(std::move(pages)) {}

private:
    std::unique_ptr<PageSource> pages_;
};

} // namespace

std::unique_ptr<FlowHandlers> makeProgramFlow(const ShellParts& parts) {
    return std::make_unique<ProgramFlow>(parts, std::make_unique<NetworkPageSource>());
}

} // namespace quelbrin
