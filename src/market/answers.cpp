#include "market/answers.h"

#include "market/addresses.h"
#include "market/readers.h"
#include "quelbrin/buildconfig.h"

namespace quelbrin {
namespace {

// The marketplace's human check lives under this path on every host it guards.
constexpr std::string_view verifyMarker = "/_____tmd_____/";

std::string_view hostOf(std::string_view schemeless) {
    const std::size_t end = schemeless.find_first_of("/?#:");
    return schemeless.substr(0, end);
}

} // namespace

Barrier barrierOf(std::string_view address, std::string_view html) {
    const std::string key = stripScheme(address);
    if (hostOf(key) == build::signInHost)
        return Barrier::signIn;
    const std::string_view path = std::string_view(key).substr(hostOf(key).size());
    if (path.find(verifyMarker) != std::string_view::npos ||
        html.find(verifyMarker) != std::string_view::npos)
        return Barrier::verification;
    return Barrier::none;
}

bool mayAnswerQuery(std::string_view address, std::string_view html) {
    const std::string key = stripScheme(address);
    const std::string soldOrders = soldOrdersKey();
    if (key.compare(0, soldOrders.size(), soldOrders) == 0 &&
        (key.size() == soldOrders.size() || key[soldOrders.size()] == '?' || key[soldOrders.size()] == '#'))
        return true;
    return barrierOf(address, html) != Barrier::none;
}

QueryAnswer classifyQueryAnswer(std::string_view address, std::string_view html, bool loaded) {
    switch (barrierOf(address, html)) {
    case Barrier::signIn:
        return QueryAnswer::signIn;
    case Barrier::verification:
        return QueryAnswer::verification;
    case Barrier::none:
        break;
    }
    if (loaded && readOrderPairs(html))
        return QueryAnswer::result;
    return QueryAnswer::failed;
}

DetailAnswer classifyDetailAnswer(std::string_view address, int status, std::string_view text) {
    switch (barrierOf(address, text)) {
    case Barrier::signIn:
        return DetailAnswer::signIn;
    case Barrier::verification:
        return DetailAnswer::verification;
    case Barrier::none:
        break;
    }
    if (status < 200 || status >= 400 || text.empty())
        return DetailAnswer::failed;
    return readDealTime(text) ? DetailAnswer::dealTime : DetailAnswer::noDealTime;
}

} // namespace quelbrin
