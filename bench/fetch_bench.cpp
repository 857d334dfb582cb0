// SPDX-License-Identifier: GPL-3.0-or-later
// fetchPage of a 300 KB page from a loopback server, against one plain libcurl transfer of the same
// page in the same process: what the worker thread, the exchange and the event-loop wait cost.
#include "fetch/fetchpage.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr std::size_t pageSize = 300 * 1024;

class PageServer {
public:
    PageServer() : page_(pageSize, 'x') {
        for (std::size_t i = 0; i < page_.size(); i += 80)
            page_[i] = '\n';
        server_.Get("/page", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(page_, "text/html; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PageServer() {
        server_.stop();
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page"; }

private:
    std::string page_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

PageServer* server = nullptr;

void BM_FetchPage(benchmark::State& state) {
    const std::string address = server->address();
    for (auto _ : state) {
        const quelbrin::Bytes body = quelbrin::fetchPage(address);
        if (body.size() != pageSize)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pageSize));
}
BENCHMARK(BM_FetchPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same request and transfer without the worker thread and the wait, to split the cost.
void BM_FetchWorkerOnCallingThread(benchmark::State& state) {
    quelbrin::FetchRequest request;
    request.url = server->address();
    request.method = "GET";
    for (auto _ : state) {
        quelbrin::FetchExchange exchange;
        exchange.writeRequest(request);
        if (quelbrin::fetchWorker(&exchange, {}) != 1 || exchange.readResult().body.size() != pageSize)
            state.SkipWithError("short page");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pageSize));
}
BENCHMARK(BM_FetchWorkerOnCallingThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_PlainCurlTransfer(benchmark::State& state) {
    const std::string address = server->address();
    for (auto _ : state) {
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (body.size() != pageSize)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pageSize));
}
BENCHMARK(BM_PlainCurlTransfer)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    PageServer pages;
    server = &pages;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
