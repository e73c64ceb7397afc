/*
 * Builds a snapshot of parents and names from the stat file of each numbered directory in /proc;
 * processes that end during the walk are left out.
 */
#include "platform/foundation/ProcessTable.h"

#include <dirent.h>

#include <cstdlib>

#include "platform/foundation/FileUtils.h"

namespace orv {

std::map<int, ProcessEntry> processTable() {
    std::map<int, ProcessEntry> table;
    DIR* proc = opendir("/proc");
    if (!proc) return table;
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        auto stat = readFile("/proc/" + std::to_string(pid) + "/stat", nullptr, 4096, false);
        if (!stat) continue;  // ended meanwhile
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t open = stat->find('('), close = stat->rfind(')');
        // In "42 (a) b) S 7" close is 8, so the parent is read from 12 and the name is "a) b".
        if (open == std::string::npos || close == std::string::npos || close < open || close + 4 > stat->size())
            continue;
        table[pid] = {std::atoi(stat->c_str() + close + 4), stat->substr(open + 1, close - open - 1)};  // ") S ppid"
    }
    closedir(proc);
    return table;
}

}  // namespace orv
