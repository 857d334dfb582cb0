// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a process tree as if nothing else ran on the machine, for bench/memory.sh.
//
//   treepss ROOT          prints one line: TREE OWN TREE_PSS OWN_PSS KIND=KB...  (all in KiB)
//   treepss --list ROOT   prints each process of the tree as PID KIND
//
// The kernel's PSS splits every page among all the processes that map it, anywhere on the
// machine: a second engine program started by anybody (a test, another build) lowers the PSS of
// our libraries' pages by half. TREE and OWN split each resident page only among the processes of
// ROOT's tree that map it, from their page frames (/proc/PID/pagemap, which gives frames to root
// only): TREE is the number of distinct pages the tree holds, OWN ROOT's part of them, KIND= the
// part of each kind of engine process (--type=), "other" for the rest. TREE_PSS and OWN_PSS are
// the kernel's figures. Without the frames (not root), TREE and OWN are the kernel's figures too.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

struct Process {
    int pid = 0;
    std::string kind;
    double pssKb = 0;
    std::vector<std::uint64_t> frames; // distinct within the process
    double shareKb = 0;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int parentOf(int pid) {
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int parent = -1;
    rest >> state >> parent;
    return parent;
}

std::vector<int> treeOf(int root) {
    std::map<int, int> parents;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (*end == '\0' && pid > 0)
                parents[static_cast<int>(pid)] = parentOf(static_cast<int>(pid));
        }
        ::closedir(proc);
    }
    std::vector<int> tree;
    for (const auto& [pid, parent] : parents) {
        int at = pid;
        for (int steps = 0; at > 0 && at != root && steps < 64; ++steps) {
            const auto up = parents.find(at);
            at = up == parents.end() ? -1 : up->second;
        }
        if (at == root)
            tree.push_back(pid);
    }
    return tree;
}

std::string kindOf(int pid, int root) {
    if (pid == root)
        return "own";
    const std::string line = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string key = "--type=";
    const auto at = line.find(key);
    if (at == std::string::npos)
        return "other";
    const auto end = line.find_first_of(std::string(" \0", 2), at);
    return line.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

// Reads the kernel's PSS and, where allowed, the page frame of every resident page.
bool readProcess(Process& p, long pageSize, bool* framesGiven) {
    const std::string base = "/proc/" + std::to_string(p.pid);
    std::istringstream smaps(readFile(base + "/smaps"));
    const int pagemap = ::open((base + "/pagemap").c_str(), O_RDONLY);
    if (pagemap < 0)
        return false;
    std::string line;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::vector<std::uint64_t> entries;
    std::unordered_set<std::uint64_t> seen;
    while (std::getline(smaps, line)) {
        unsigned long long a = 0;
        unsigned long long b = 0;
        char dash = 0;
        if (std::sscanf(line.c_str(), "%llx%c%llx", &a, &dash, &b) == 3 && dash == '-') {
            from = a;
            to = b;
            continue;
        }
        if (line.rfind("Pss:", 0) == 0) {
            p.pssKb += std::stod(line.substr(4));
            continue;
        }
        if (line.rfind("Rss:", 0) != 0 || std::stod(line.substr(4)) == 0)
            continue;
        // Only mappings with resident pages: the engine reserves far more address space than it uses.
        const std::uint64_t pages = (to - from) / static_cast<std::uint64_t>(pageSize);
        entries.resize(pages);
        const auto bytes = static_cast<ssize_t>(pages * sizeof(std::uint64_t));
        if (::pread(pagemap, entries.data(), static_cast<size_t>(bytes),
                    static_cast<off_t>(from / static_cast<std::uint64_t>(pageSize) *
                                       sizeof(std::uint64_t))) != bytes)
            continue;
        for (const std::uint64_t entry : entries) {
            if ((entry >> 63) == 0)
                continue; // not present
            const std::uint64_t frame = entry & ((std::uint64_t{1} << 55) - 1);
            if (frame == 0)
                continue; // frames hidden from us
            *framesGiven = true;
            if (seen.insert(frame).second)
                p.frames.push_back(frame);
        }
    }
    ::close(pagemap);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool list = argc == 3 && std::string(argv[1]) == "--list";
    if (argc != 2 && !list) {
        std::fputs("usage: treepss [--list] ROOT-PID\n", stderr);
        return 2;
    }
    const int root = std::atoi(argv[argc - 1]);
    if (list) {
        for (const int pid : treeOf(root))
            std::printf("%d %s\n", pid, kindOf(pid, root).c_str());
        return 0;
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::vector<Process> tree;
    bool framesGiven = false;
    for (const int pid : treeOf(root)) {
        Process p;
        p.pid = pid;
        p.kind = kindOf(pid, root);
        if (readProcess(p, pageSize, &framesGiven))
            tree.push_back(std::move(p));
    }
    if (tree.empty())
        return 1;
    std::unordered_map<std::uint64_t, int> mappers;
    for (const Process& p : tree)
        for (const std::uint64_t frame : p.frames)
            ++mappers[frame];
    const double pageKb = static_cast<double>(pageSize) / 1024.0;
    double treeKb = 0;
    double ownKb = 0;
    double treePss = 0;
    double ownPss = 0;
    std::map<std::string, double> byKind;
    for (Process& p : tree) {
        for (const std::uint64_t frame : p.frames)
            p.shareKb += pageKb / mappers[frame];
        const double share = framesGiven ? p.shareKb : p.pssKb;
        treeKb += share;
        treePss += p.pssKb;
        if (p.kind == "own") {
            ownKb += share;
            ownPss += p.pssKb;
        } else {
            byKind[p.kind] += share;
        }
    }
    std::printf("%.0f %.0f %.0f %.0f", treeKb, ownKb, treePss, ownPss);
    for (const auto& [kind, kb] : byKind)
        std::printf(" %s=%.0f", kind.c_str(), kb);
    std::printf("\n");
    return 0;
}
