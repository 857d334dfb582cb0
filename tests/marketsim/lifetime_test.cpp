// SPDX-License-Identifier: GPL-3.0-or-later
// A test that dies, even by SIGKILL, takes its simulator with it, and a test that finds the ports
// taken says at once who holds them.
#include "simulator.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quelbrin::test;

namespace {

// The simulator's pid as its control port reports it; 0 when nothing answers.
long simulatorPid() {
    httplib::Client control("127.0.0.1", Simulator::controlPort());
    control.set_connection_timeout(1);
    const auto res = control.Get("/health");
    if (!res || res->status != 200)
        return 0;
    const auto at = res->body.find("\"pid\":");
    return at == std::string::npos ? 0 : std::stol(res->body.substr(at + 6));
}

// Gone, or a zombie nobody has reaped yet: either way it holds nothing.
bool processGone(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

template <typename Done> bool waitFor(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string self;

} // namespace

TEST(SimulatorLifetime, ATestKilledOutrightTakesItsSimulatorWithIt) {
    const pid_t test = fork();
    if (test == 0) {
        execl(self.c_str(), self.c_str(), "--hold-simulator", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(test, 0);
    long sim = 0;
    ASSERT_TRUE(waitFor([&] { return (sim = simulatorPid()) > 0; }, std::chrono::seconds(20)));

    kill(test, SIGKILL);
    int status = 0;
    waitpid(test, &status, 0);
    EXPECT_TRUE(waitFor([&] { return processGone(sim); }, std::chrono::seconds(5))) << "simulator " << sim;
    EXPECT_TRUE(waitFor([] { return simulatorPid() == 0; }, std::chrono::seconds(5)));

    // The next test starts its own as usual.
    const Simulator next;
    EXPECT_TRUE(next.running()) << next.startError();
}

TEST(SimulatorLifetime, TakenPortsAreNamedAtOnce) {
    const Simulator first;
    ASSERT_TRUE(first.running()) << first.startError();
    const Simulator second;
    EXPECT_FALSE(second.running());
    EXPECT_NE(second.startError().find("is already taken by pid"), std::string::npos) << second.startError();
    EXPECT_NE(second.startError().find("marketsim"), std::string::npos) << second.startError();
    // The first one is untouched.
    EXPECT_GT(simulatorPid(), 0);
}

int main(int argc, char** argv) {
    self = argv[0];
    if (argc > 1 && std::string(argv[1]) == "--hold-simulator") {
        const Simulator sim;
        if (!sim.running())
            return 1;
        pause();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
