// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An HTTP server on a free loopback port, on its own thread, that remembers every request it got.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quelbrin::test {

struct SeenRequest {
    std::string method;
    std::string target;
    std::string version;
    std::multimap<std::string, std::string> headers; // as sent, without the server's own entries
    std::string body;
};

class LocalServer {
public:
    explicit LocalServer(const std::function<void(httplib::Server&)>& routes)
        : LocalServer([&routes](httplib::Server& server, LocalServer&) { routes(server); }) {}

    explicit LocalServer(const std::function<void(httplib::Server&, LocalServer&)>& routes) {
        server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            SeenRequest seen{request.method, request.target, request.version, {}, request.body};
            for (const auto& [name, value] : request.headers)
                if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
                    name != "LOCAL_PORT")
                    seen.headers.emplace(name, value);
            std::lock_guard guard(mutex_);
            seen_.push_back(std::move(seen));
            return httplib::Server::HandlerResponse::Unhandled;
        });
        routes(server_, *this);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LocalServer() {
        releaseStalls();
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

    std::vector<SeenRequest> seen() {
        std::lock_guard guard(mutex_);
        return seen_;
    }

    // The body is read after the request was noted: a handler that wants it seen passes it on.
    void noteBody(const httplib::Request& request) {
        std::lock_guard guard(mutex_);
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (it->target == request.target && it->method == request.method) {
                it->body = request.body;
                break;
            }
    }

    // For a handler that must not answer until the test is done with it.
    void stallAtMost(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        stallCv_.wait_for(lock, limit, [this] { return released_; });
    }
    void releaseStalls() {
        std::lock_guard guard(mutex_);
        released_ = true;
        stallCv_.notify_all();
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    std::condition_variable stallCv_;
    bool released_ = false;
};

} // namespace quelbrin::test
