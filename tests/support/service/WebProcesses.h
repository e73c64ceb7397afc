#pragma once
// The processes below this one, read from /proc: the web engine's page processes (started under
// the sandbox's own helpers, so not as children) and their resident memory. Tests and
// benchmarks tell by these pids which pages share a process. Any thread.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace orv::test {

struct ProcessEntry {
    int parent = 0;
    std::string name;  // as the kernel keeps it: at most 15 characters
};

// Every process of the machine that this one may read.
inline std::map<int, ProcessEntry> processTable() {
    std::map<int, ProcessEntry> table;
    DIR* proc = opendir("/proc");
    if (!proc) return table;
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) continue;
        table[pid] = {std::atoi(line.c_str() + close + 4), line.substr(open + 1, close - open - 1)};  // ") S ppid"
    }
    closedir(proc);
    return table;
}

// This process and every process below it.
inline std::set<int> processTreeOfSelf(const std::map<int, ProcessEntry>& table = processTable()) {
    const int self = getpid();
    std::set<int> tree;
    for (const auto& [pid, entry] : table) {
        bool below = pid == self;
        for (int p = entry.parent; !below && p > 1;) {
            below = p == self;
            auto up = table.find(p);
            p = up == table.end() ? 0 : up->second.parent;
        }
        if (below) tree.insert(pid);
    }
    return tree;
}

// The engine's page processes below this process.
inline std::set<int> webPageProcesses() {
    const auto table = processTable();
    std::set<int> pages;
    for (int pid : processTreeOfSelf(table))
        if (table.at(pid).name == "WebKitWebProces") pages.insert(pid);
    return pages;
}

// Resident kB of one process (0 when it is gone).
inline uint64_t residentKB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

}  // namespace orv::test
