#pragma once
// The processes below this one, read from /proc: the web engine's page processes (started under
// the sandbox's own helpers, so not as children) and their resident memory. Tests and
// benchmarks tell by these pids which pages share a process. Any thread.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "support/process/ProcessTable.h"

namespace orv::test {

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
