// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator.h"
#include "headernames.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quelbrin::test {

namespace {

using Json = nlohmann::json;

std::string text(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

template <typename T> T number(const Json& j, const char* key, T fallback = {}) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<T>() : fallback;
}

bool flag(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::vector<std::pair<std::string, std::string>> pairs(const Json& j, const char* key) {
    std::vector<std::pair<std::string, std::string>> out;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array())
        return out;
    for (const auto& p : *it)
        if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string())
            out.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
    return out;
}

std::optional<Json> parse(const std::string& body) {
    Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

bool portTaken(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return taken;
}

// "pid N (command line)" of the process listening on port, from /proc; empty when not found.
std::string portHolder(int port) {
    std::string inode;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (inode.empty() && std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, node;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                node;
            const auto colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::stoi(local.substr(colon + 1), nullptr, 16) == port)
                inode = node;
        }
    }
    if (inode.empty())
        return {};
    const std::string wanted = "socket:[" + inode + "]";
    DIR* proc = opendir("/proc");
    std::string found;
    for (dirent* entry = proc ? readdir(proc) : nullptr; entry && found.empty(); entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string fds = "/proc/" + pid + "/fd";
        DIR* dir = opendir(fds.c_str());
        for (dirent* fd = dir ? readdir(dir) : nullptr; fd && found.empty(); fd = readdir(dir)) {
            char target[128] = {};
            const std::string link = fds + "/" + fd->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 && wanted == target) {
                std::ifstream cmd("/proc/" + pid + "/cmdline");
                std::string commandLine((std::istreambuf_iterator<char>(cmd)),
                                        std::istreambuf_iterator<char>());
                std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
                found = "pid " + pid + " (" + commandLine + ")";
            }
        }
        if (dir)
            closedir(dir);
    }
    if (proc)
        closedir(proc);
    return found;
}

std::vector<std::pair<std::string, std::string>> scenarioParams(const Scenario& s) {
    return {{"seed", std::to_string(s.seed)},
            {"bothUnrated", std::to_string(s.bothUnrated)},
            {"buyerRated", std::to_string(s.buyerRated)},
            {"sellerRated", std::to_string(s.sellerRated)},
            {"noDealTime", std::to_string(s.noDealTime)},
            {"severalItems", std::to_string(s.severalItems)}};
}

Credentials credentialsOf(const Json& j) {
    return {text(j, "login"), text(j, "password"), text(j, "sellerNick"), text(j, "sellerId")};
}

// "?seller=id" for a control call about that account; nothing for the first account.
std::string sellerQuery(const std::string& sellerId) {
    return sellerId.empty() ? std::string() : "?seller=" + sellerId;
}

std::vector<std::pair<std::string, std::string>>
withSeller(std::vector<std::pair<std::string, std::string>> params, const std::string& sellerId) {
    if (!sellerId.empty())
        params.emplace_back("seller", sellerId);
    return params;
}

} // namespace

const char* faultKindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::delay:
        return "delay";
    case FaultKind::stall:
        return "stall";
    case FaultKind::reset:
        return "reset";
    case FaultKind::status:
        return "status";
    case FaultKind::empty:
        return "empty";
    case FaultKind::brokenUtf8:
        return "brokenUtf8";
    case FaultKind::huge:
        return "huge";
    case FaultKind::expire:
        return "expire";
    case FaultKind::verify:
        return "verify";
    case FaultKind::httpRedirect:
        return "httpRedirect";
    case FaultKind::unfamiliarForm:
        return "unfamiliarForm";
    case FaultKind::lateAnswer:
        return "lateAnswer";
    case FaultKind::renewSession:
        return "renewSession";
    }
    return "";
}

std::optional<std::string> LoggedRequest::header(std::string_view name) const {
    return firstHeader(headers, name);
}

std::optional<std::string> LoggedRequest::cookie(std::string_view name) const {
    for (const auto& [k, v] : cookies)
        if (k == name)
            return v;
    return std::nullopt;
}

int Simulator::httpPort() {
    return QUELBRIN_SIM_HTTP_PORT;
}
int Simulator::httpsPort() {
    return QUELBRIN_SIM_HTTPS_PORT;
}
int Simulator::controlPort() {
    return QUELBRIN_SIM_CONTROL_PORT;
}
std::string Simulator::executable() {
    return QUELBRIN_MARKETSIM_PATH;
}
std::string Simulator::certDir() {
    return QUELBRIN_TESTCA_DIR;
}
std::string Simulator::caFile() {
    return certDir() + "/ca.pem";
}

Simulator::Simulator(const Scenario& scenario, const std::string& timeZone) {
    std::vector<std::string> args = {executable(),
                                     "--http",
                                     std::to_string(httpPort()),
                                     "--https",
                                     std::to_string(httpsPort()),
                                     "--control",
                                     std::to_string(controlPort()),
                                     "--cert",
                                     certDir(),
                                     "--seed",
                                     std::to_string(scenario.seed),
                                     "--quiet",
                                     "--exit-with-parent"};
    for (const int port : {httpPort(), httpsPort(), controlPort()}) {
        if (portTaken(port)) {
            const std::string holder = portHolder(port);
            error_ = "simulator port " + std::to_string(port) + " is already taken by " +
                     (holder.empty() ? std::string("another process") : holder);
            std::fprintf(stderr, "%s\n", error_.c_str());
            return;
        }
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Built before the fork: the child only executes.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (timeZone.empty() || std::string_view(*e).rfind("TZ=", 0) != 0)
            environment.emplace_back(*e);
    if (!timeZone.empty())
        environment.push_back("TZ=" + timeZone);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    child_ = fork();
    if (child_ == 0) {
        // Ends with this process however it ends, even by SIGKILL.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (child_ < 0) {
        child_ = -1;
        error_ = "the simulator could not be started";
        return;
    }
    running_ = waitUntilAnswering() && reset(scenario);
    if (!running_ && error_.empty())
        error_ = "the simulator did not answer on its control port " + std::to_string(controlPort());
}

Simulator::~Simulator() {
    stop();
}

bool Simulator::waitUntilAnswering() {
    httplib::Client control("127.0.0.1", controlPort());
    control.set_connection_timeout(1);
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (child_ > 0 && waitpid(child_, &status, WNOHANG) == child_) {
            child_ = -1; // it exited: most likely a port is taken
            return false;
        }
        // Another simulator left on the ports would answer too: only our child counts.
        if (auto res = control.Get("/health"); res && res->status == 200) {
            auto j = parse(res->body);
            return j && number<long long>(*j, "pid", -1) == child_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void Simulator::stop() {
    if (child_ <= 0)
        return;
    kill(child_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) == child_) {
            child_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
}

std::string Simulator::controlGet(const std::string& path) {
    httplib::Client control("127.0.0.1", controlPort());
    control.set_read_timeout(30);
    auto res = control.Get(path.c_str());
    return res && res->status == 200 ? res->body : std::string();
}

std::string Simulator::controlPost(const std::string& path,
                                   const std::vector<std::pair<std::string, std::string>>& params) {
    httplib::Client control("127.0.0.1", controlPort());
    control.set_read_timeout(30);
    httplib::Params form;
    for (const auto& [k, v] : params)
        form.emplace(k, v);
    auto res = control.Post(path.c_str(), form);
    return res && res->status == 200 ? res->body : std::string();
}

bool Simulator::reset(const Scenario& scenario) {
    return !controlPost("/reset", scenarioParams(scenario)).empty();
}

bool Simulator::resetAccount(const std::string& sellerId, const Scenario& scenario) {
    auto params = scenarioParams(scenario);
    params.emplace_back("seller", sellerId);
    return !sellerId.empty() && !controlPost("/reset", params).empty();
}

int Simulator::addFault(const Fault& f) {
    auto j = parse(controlPost("/faults", {{"route", f.route},
                                           {"kind", faultKindName(f.kind)},
                                           {"ms", std::to_string(f.ms)},
                                           {"status", std::to_string(f.status)},
                                           {"after", std::to_string(f.after)},
                                           {"count", std::to_string(f.count)},
                                           {"bytes", std::to_string(f.bytes)},
                                           {"host", f.host},
                                           {"method", f.method},
                                           {"scheme", f.scheme}}));
    return j ? number<int>(*j, "id", -1) : -1;
}

bool Simulator::clearFaults() {
    return !controlPost("/faults/clear").empty();
}
bool Simulator::clearLog() {
    return !controlPost("/log/clear").empty();
}
bool Simulator::expireSessions() {
    return !controlPost("/expire").empty();
}
bool Simulator::expireSessions(const std::string& sellerId) {
    return !sellerId.empty() && !controlPost("/expire", {{"seller", sellerId}}).empty();
}

bool Simulator::rateOrder(const std::string& number) {
    auto j = parse(controlPost("/rate", {{"order", number}}));
    return j && flag(*j, "ok");
}

bool Simulator::setAvatarFormat(std::string_view format, const std::string& sellerId) {
    return !controlPost("/avatar", withSeller({{"fmt", std::string(format)}}, sellerId)).empty();
}

std::string Simulator::signIn(const std::string& sellerId) {
    auto j = parse(controlPost("/signin", withSeller({}, sellerId)));
    return j ? text(*j, "cookie") : std::string();
}

Credentials Simulator::credentials() {
    auto j = parse(controlGet("/credentials"));
    return j ? credentialsOf(*j) : Credentials{};
}

Credentials Simulator::credentials(int account) {
    auto j = parse(controlGet("/credentials?account=" + std::to_string(account)));
    return j ? credentialsOf(*j) : Credentials{};
}

std::vector<Credentials> Simulator::accounts() {
    std::vector<Credentials> out;
    auto j = parse(controlGet("/accounts"));
    if (j && j->is_array())
        for (const auto& a : *j)
            out.push_back(credentialsOf(a));
    return out;
}

std::string Simulator::addOrderWithHoursLeft(double hours, const std::string& sellerId,
                                             std::string_view kind) {
    auto j = parse(controlPost(
        "/orders/add",
        withSeller({{"hoursLeft", std::to_string(hours)}, {"kind", std::string(kind)}}, sellerId)));
    return j && flag(*j, "ok") ? text(*j, "number") : std::string();
}

bool Simulator::setHoursLeft(const std::string& number, double hours) {
    auto j =
        parse(controlPost("/orders/dealtime", {{"number", number}, {"hoursLeft", std::to_string(hours)}}));
    return j && flag(*j, "ok");
}

std::vector<LoggedRequest> Simulator::requestLog() {
    return requestLog(std::string());
}

std::vector<LoggedRequest> Simulator::requestLog(const std::string& sellerId) {
    std::vector<LoggedRequest> out;
    auto j = parse(controlGet("/log" + sellerQuery(sellerId)));
    if (!j || !j->is_array())
        return out;
    for (const auto& e : *j) {
        LoggedRequest r;
        r.seq = number<int>(e, "seq");
        r.scheme = text(e, "scheme");
        r.method = text(e, "method");
        r.host = text(e, "host");
        r.target = text(e, "target");
        r.path = text(e, "path");
        r.version = text(e, "version");
        r.headers = pairs(e, "headers");
        r.cookies = pairs(e, "cookies");
        r.body = text(e, "body");
        r.status = number<int>(e, "status");
        r.rejected = flag(e, "rejected");
        r.reason = text(e, "reason");
        r.fault = text(e, "fault");
        r.sellerId = text(e, "sellerId");
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<OrderState> Simulator::openOrders(std::string_view kind, const std::string& sellerId) {
    std::vector<OrderState> open;
    for (OrderState& order : orders(sellerId))
        if (order.kind == kind && !order.rated)
            open.push_back(std::move(order));
    return open;
}

std::vector<OrderState> Simulator::orders(const std::string& sellerId) {
    std::vector<OrderState> out;
    auto j = parse(controlGet("/orders" + sellerQuery(sellerId)));
    if (!j || !j->is_array())
        return out;
    for (const auto& e : *j) {
        OrderState o;
        o.number = text(e, "number");
        o.kind = text(e, "kind");
        o.buyerNick = text(e, "buyerNick");
        o.dealTime = text(e, "dealTime");
        o.hasDealTime = flag(e, "hasDealTime");
        o.rated = flag(e, "rated");
        o.expired = flag(e, "expired");
        o.offsetSeconds = number<long long>(e, "offsetSeconds");
        o.ratingResult = text(e, "ratingResult");
        o.ratingComment = text(e, "ratingComment");
        o.ratedAt = text(e, "ratedAt");
        o.ratedThrough = text(e, "ratedThrough");
        if (e.contains("items") && e["items"].is_array())
            for (const auto& item : e["items"])
                o.items.push_back(
                    {text(item, "title"), text(item, "ratingResult"), text(item, "ratingComment")});
        out.push_back(std::move(o));
    }
    return out;
}

std::optional<long long> Simulator::resetEpoch(const std::string& sellerId) {
    auto j = parse(controlGet("/state" + sellerQuery(sellerId)));
    if (!j || !j->contains("resetEpoch") || !(*j)["resetEpoch"].is_number_integer())
        return std::nullopt;
    return (*j)["resetEpoch"].get<long long>();
}

} // namespace quelbrin::test
