// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small http server on loopback serving the pages a browser test needs, recording what each
// POST brought.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace quelbrin::test {

struct ReceivedPost {
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> headers;
};

class PageServer {
public:
    PageServer() {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            if (request.path == stallPath_) {
                // Held until released, as a page that stalls.
                stalled_.wait(lock, [this] { return released_; });
                response.set_content("<html><body>late</body></html>", "text/html; charset=utf-8");
                return;
            }
            const auto page = pages_.find(request.path);
            if (page == pages_.end()) {
                response.status = 404;
                response.set_content("<html><body>missing</body></html>", "text/html");
                return;
            }
            response.set_content(page->second, "text/html; charset=utf-8");
        });
        server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            posts_.push_back({request.path, request.body, {request.headers.begin(), request.headers.end()}});
            response.set_content("<html><head><title>posted</title></head><body><p id=\"echo\">" +
                                     request.body + "</p></body></html>",
                                 "text/html; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~PageServer() {
        release();
        server_.stop();
        thread_.join();
    }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    void setPage(const std::string& path, const std::string& html) {
        std::lock_guard lock(mutex_);
        pages_[path] = html;
    }
    // Requests for path are answered only once release() is called.
    void stallAt(const std::string& path) {
        std::lock_guard lock(mutex_);
        stallPath_ = path;
        released_ = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        stalled_.notify_all();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<ReceivedPost> posts() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable stalled_;
    std::string stallPath_;
    bool released_ = true;
    std::map<std::string, std::string> pages_;
    std::vector<ReceivedPost> posts_;
};

} // namespace quelbrin::test
