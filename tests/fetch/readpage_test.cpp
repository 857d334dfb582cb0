// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/readpage.h"

#include "localserver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace quelbrin {
namespace {

using namespace std::chrono_literals;
using Headers = std::multimap<std::string, std::string>;
using test::LocalServer;

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// One catch-all route that echoes the path, so the body shows which path arrived. /missing also
// gets a 404, still with a body.
void pages(httplib::Server& server) {
    server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/missing")
            res.status = 404;
        res.set_content("page " + req.path, "text/html");
    });
}

TEST(ReadPage, SendsHttp10WithItsUserAgentAndAcceptAllButNoFragment) {
    LocalServer server(pages);
    // The fragment #rate is dropped and the query stays in the target. req.path has no query,
    // which is why the body is "page /detail".
    EXPECT_EQ(text(readPage(server.base() + "/detail?id=7#rate")), "page /detail");

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    // readPage sends its request line as HTTP/1.0.
    EXPECT_EQ(seen[0].version, "HTTP/1.0");
    EXPECT_EQ(seen[0].target, "/detail?id=7");
    // Exactly these three headers and no others.
    EXPECT_EQ(seen[0].headers, (Headers{{"Host", server.hostPort()},
                                        {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"},
                                        {"Accept", "*/*"}}));
}

TEST(ReadPage, ErrorStatusBodyIsReturned) {
    LocalServer server(pages);
    // A 404 body is returned rather than treated as a failure.
    EXPECT_EQ(text(readPage(server.base() + "/missing")), "page /missing");
}

TEST(ReadPage, AddressesOutsideTheLimitsSendNothing) {
    LocalServer server(pages);
    const std::string base = server.base();
    const std::string host = server.hostPort();
    struct Case {
        std::string address;
        bool sent;
    };
    // Each case sits at a limit. A slash plus 2047 characters passes and plus 2048 is refused;
    // /list? plus 2042 passes and plus 2043 is refused; a 128-character user passes and 129 is
    // refused, as is a 129-character password. An empty address and the ftp scheme send nothing.
    const Case cases[] = {
        {"", false},
        {base + "/" + std::string(2047, 'p'), true},
        {base + "/" + std::string(2048, 'p'), false},
        {base + "/list?" + std::string(2042, 'q'), true},
        {base + "/list?" + std::string(2043, 'q'), false},
        {"http://" + std::string(128, 'u') + "@" + host + "/", true},
        {"http://" + std::string(129, 'u') + "@" + host + "/", false},
        {"http://u:" + std::string(129, 'w') + "@" + host + "/", false},
        {"ftp://" + host + "/", false},
    };
    for (const auto& [address, sent] : cases) {
        // The request count before and after shows whether this address reached the server. A
        // refused address must also return an empty body.
        const std::size_t before = server.seen().size();
        const Bytes body = readPage(address);
        EXPECT_EQ(server.seen().size(), before + (sent ? 1 : 0))
            << address.size() << " " << address.substr(0, 40);
        EXPECT_EQ(body.empty(), !sent) << address.size() << " " << address.substr(0, 40);
    }
}

// Announces a long body, sends a part of it, and resets the connection.
class BreakingServer {
public:
    explicit BreakingServer(std::string reply) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        // Zero-initialised, so the port is 0 and the system picks a free one; getsockname reads
        // the chosen port back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Serves one connection only: it accepts, reads until the blank line that ends the
        // headers, then sends the reply as given.
        thread_ = std::thread([this, reply = std::move(reply)] {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(300ms); // let the client take the part in before the reset
            // SO_LINGER with a zero timeout makes close send a reset instead of closing in order,
            // so the client sees an error, not the end of the stream.
            const linger reset{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(client);
        });
    }
    ~BreakingServer() {
        // Shutting down the listener makes a blocked accept return an error. The thread then exits
        // and join finishes even if no client came.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(ReadPage, BrokenConnectionGivesTheBytesReadBeforeIt) {
    const std::string part(5000, 'x');
    // The reply announces 100000 bytes but carries 5000. readPage returns those 5000 instead of
    // failing.
    BreakingServer server("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n" +
                          part);
    EXPECT_EQ(text(readPage("http://127.0.0.1:" + std::to_string(server.port()) + "/detail")), part);
}

TEST(ReadPage, AddressTextIsSentPercentEncodedAsUtf8) {
    LocalServer server(pages);
    readPage(server.base() + "/rate?nick=小店 1");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    // The nick goes out as percent-encoded UTF-8 bytes and the space as %20.
    EXPECT_EQ(seen[0].target, "/rate?nick=%E5%B0%8F%E5%BA%97%201");
}

} // namespace
} // namespace quelbrin
