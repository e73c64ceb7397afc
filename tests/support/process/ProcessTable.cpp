#include "support/process/ProcessTable.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace orv::test {

std::map<int, ProcessEntry> processTable() {
    std::map<int, ProcessEntry> table;
    DIR* proc = opendir("/proc");
    if (!proc) return table;
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) continue;
        table[pid] = {std::atoi(line.c_str() + close + 4), line.substr(open + 1, close - open - 1)};  // ") S ppid"
    }
    closedir(proc);
    return table;
}

std::set<int> processTreeOfSelf(const std::map<int, ProcessEntry>& table) {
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

}  // namespace orv::test
