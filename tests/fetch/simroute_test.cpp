// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator build sends the .test hosts to loopback and trusts the simulator's authority for
// them; these servers stand in for the simulator on its ports.
#include "fetch/fetchpage.h"
#include "fetch/readpage.h"
#include "quelbrin/buildconfig.h"

#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace quelbrin {
namespace {

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The server below would share a port with whatever already listens there, so look first.
bool nobodyListensOn(int port) {
    // Plain connect to the port on loopback: success means something listens there. The probe
    // socket is closed either way.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool answered = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return !answered;
}

// Binds a caller-owned server to a fixed loopback port and serves it on its own thread until
// destroyed. Every path answers with the Host header and the target, so a test sees both the name
// asked for and what was requested.
class Listening {
public:
    Listening(httplib::Server& server, int port) : server_(server) {
        server_.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Host") + " " + req.target, "text/plain");
        });
        // Binding fails if the port is taken. Then no thread starts, the destructor does nothing,
        // and the test checks bound().
        bound_ = server_.bind_to_port("127.0.0.1", port);
        if (bound_) {
            thread_ = std::thread([this] { server_.listen_after_bind(); });
            // Waits until the server listens, so a fetch right after construction is not refused.
            while (!server_.is_running())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Listening() {
        if (bound_) {
            server_.stop();
            thread_.join();
        }
    }
    bool bound() const { return bound_; }

private:
    httplib::Server& server_;
    bool bound_ = false;
    std::thread thread_;
};

TEST(SimulatorRoute, TestHostsReachTheSimulatorPortsOverCheckedHttps) {
    if (!build::simulatorBuild)
        GTEST_SKIP() << "only the simulator build routes the .test hosts";
    // The routed .test hosts always land on these fixed ports, so a foreign server there would
    // answer in place of this one.
    ASSERT_TRUE(nobodyListensOn(build::simulatorHttpPort) && nobodyListensOn(build::simulatorHttpsPort))
        << "another server holds the simulator's ports";
    // Certificate and key come from the test authority's directory, the authority the simulator
    // build trusts.
    httplib::SSLServer secure(QUELBRIN_TESTCA_DIR "/server.pem", QUELBRIN_TESTCA_DIR "/server.key");
    httplib::Server plain;
    ASSERT_TRUE(secure.is_valid());
    Listening https(secure, build::simulatorHttpsPort);
    Listening http(plain, build::simulatorHttpPort);
    ASSERT_TRUE(https.bound() && http.bound());

    // The fragment is dropped, and Host keeps the .test name even though the connection goes to
    // loopback.
    EXPECT_EQ(text(readPage("https://trade.market.test/detail?id=1#x")), "trade.market.test /detail?id=1");
    EXPECT_EQ(text(fetchPage("https://i.market.test/my")), "i.market.test /my");
    // No scheme, so http is put in front and the request goes to the plain port.
    EXPECT_EQ(text(fetchPage("img.market.test/a.png")), "img.market.test /a.png");
    EXPECT_EQ(text(readPage("http://rate.market.test/r")), "rate.market.test /r");
}

TEST(SimulatorRoute, ACertificateFromAnotherAuthorityIsRefused) {
    if (!build::simulatorBuild)
        GTEST_SKIP() << "only the simulator build routes the .test hosts";
    ASSERT_TRUE(nobodyListensOn(build::simulatorHttpsPort)) << "another server holds the simulator's ports";
    // A certificate from another authority: both readers must refuse the connection and return
    // empty, even though the server would answer.
    httplib::SSLServer impostor(QUELBRIN_TESTCA_DIR "/impostor.pem", QUELBRIN_TESTCA_DIR "/impostor.key");
    ASSERT_TRUE(impostor.is_valid());
    Listening https(impostor, build::simulatorHttpsPort);
    ASSERT_TRUE(https.bound());

    // fetchPage and readPage are each checked, since both must refuse this certificate.
    EXPECT_TRUE(fetchPage("https://trade.market.test/detail?id=1").empty());
    EXPECT_TRUE(readPage("https://trade.market.test/detail?id=1").empty());
}

} // namespace
} // namespace quelbrin
