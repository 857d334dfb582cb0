// SPDX-License-Identifier: GPL-3.0-or-later
// marketsim: a local stand-in for the marketplace, for the demo and the end-to-end tests.
#include "market.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

struct Options {
    marketsim::Ports ports;
    std::string certDir;
    std::string bind = "127.0.0.1";
    marketsim::ScenarioCounts counts;
    int accounts = 3;
    bool quiet = false;
    bool exitWithParent = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: marketsim --cert DIR [--http PORT] [--https PORT] [--control PORT] [--bind ADDR]\n"
                 "                 [--seed N] [--both-unrated N] [--buyer-rated N] [--seller-rated N]\n"
                 "                 [--no-deal-time N] [--several-items N] [--accounts N] [--quiet]\n"
                 "                 [--exit-with-parent]\n"
                 "DIR holds server.pem and server.key for *.market.test.\n"
                 "--accounts: how many seller accounts (1 to 9, default 3), each with its own orders.\n"
                 "--exit-with-parent: stop as soon as the process that started it is gone.\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (a == "--exit-with-parent") {
            o.exitWithParent = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        std::string v = argv[++i];
        try {
            if (a == "--cert")
                o.certDir = v;
            else if (a == "--bind")
                o.bind = v;
            else if (a == "--http")
                o.ports.http = std::stoi(v);
            else if (a == "--https")
                o.ports.https = std::stoi(v);
            else if (a == "--control")
                o.ports.control = std::stoi(v);
            else if (a == "--seed")
                o.counts.seed = std::stoull(v);
            else if (a == "--both-unrated")
                o.counts.bothUnrated = std::stoi(v);
            else if (a == "--buyer-rated")
                o.counts.buyerRated = std::stoi(v);
            else if (a == "--seller-rated")
                o.counts.sellerRated = std::stoi(v);
            else if (a == "--no-deal-time")
                o.counts.noDealTime = std::stoi(v);
            else if (a == "--several-items")
                o.counts.severalItems = std::stoi(v);
            else if (a == "--accounts")
                o.accounts = std::stoi(v);
            else
                return false;
        } catch (...) {
            return false;
        }
    }
    return !o.certDir.empty() && o.accounts >= 1 && o.accounts <= marketsim::maxAccounts;
}

// Stalled requests hold their worker, so keep plenty of them.
void configure(httplib::Server& s) {
    s.new_task_queue = [] { return new httplib::ThreadPool(48); };
    s.set_read_timeout(30, 0);
    s.set_write_timeout(30, 0);
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage();
        return 2;
    }

    // Signals are taken by sigwait below; block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    if (opt.exitWithParent) {
        // A parent killed outright runs no clean-up; the ports must not stay taken after it.
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent || parent == 1)
            return 1;
        std::thread([parent] {
            while (getppid() == parent)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            kill(getpid(), SIGTERM);
        }).detach();
    }

    marketsim::Market market;
    market.shops = marketsim::makeShops(opt.accounts);
    market.ports = opt.ports;
    market.reset(opt.counts);

    std::string cert = opt.certDir + "/server.pem";
    std::string key = opt.certDir + "/server.key";
    httplib::Server http;
    httplib::SSLServer https(cert.c_str(), key.c_str());
    httplib::Server control;
    if (!https.is_valid()) {
        std::fprintf(stderr, "marketsim: cannot use %s and %s\n", cert.c_str(), key.c_str());
        return 1;
    }
    for (httplib::Server* s : {&http, static_cast<httplib::Server*>(&https), &control})
        configure(*s);
    marketsim::installMarketRoutes(http, market, false);
    marketsim::installMarketRoutes(https, market, true);
    marketsim::installControlRoutes(control, market);

    struct Listener {
        httplib::Server* server;
        int port;
        const char* what;
    };
    const Listener listeners[] = {{&http, opt.ports.http, "http"},
                                  {&https, opt.ports.https, "https"},
                                  {&control, opt.ports.control, "control"}};
    for (const auto& l : listeners) {
        if (!l.server->bind_to_port(opt.bind.c_str(), l.port)) {
            std::fprintf(stderr, "marketsim: cannot listen on %s:%d (%s): %s\n", opt.bind.c_str(), l.port,
                         l.what, std::strerror(errno));
            return 1;
        }
    }
    std::vector<std::thread> threads;
    for (const auto& l : listeners)
        threads.emplace_back([s = l.server] { s->listen_after_bind(); });

    std::printf("marketsim listening on %s: http %d, https %d, control %d (seed %llu)\n", opt.bind.c_str(),
                opt.ports.http, opt.ports.https, opt.ports.control,
                static_cast<unsigned long long>(opt.counts.seed));
    if (!opt.quiet) {
        std::printf("  start page  https://trade.market.test/trade/itemlist/list_sold_items.htm\n"
                    "  sign in as  demo_seller / demo123 (GET /accounts for the others)\n"
                    "  control     http://%s:%d/health, /orders, /log, /reset, /faults\n",
                    opt.bind.c_str(), opt.ports.control);
    }
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    market.waker.wakeAll(true);
    for (const auto& l : listeners)
        l.server->stop();
    for (auto& t : threads)
        t.join();
    return 0;
}
