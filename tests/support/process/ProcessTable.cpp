/*
 * Works out which processes descend from this one by following parent links in a given table, and
 * reads one process's state letter from /proc.
 */
#include "support/process/ProcessTable.h"

#include <unistd.h>

#include <string>

#include "platform/foundation/FileUtils.h"

namespace orv::test {

std::set<int> processTreeOfSelf(const std::map<int, ProcessEntry>& table) {
    const int self = getpid();
    std::set<int> tree;
    for (const auto& [pid, entry] : table) {
        bool below = pid == self;
        // The climb ends at pid 1, at 0 or at a parent the table lacks, so such entries stay out.
        for (int p = entry.parent; !below && p > 1;) {
            below = p == self;
            auto up = table.find(p);
            p = up == table.end() ? 0 : up->second.parent;
        }
        if (below) tree.insert(pid);
    }
    return tree;
}

char processState(int pid) {
    auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return 0;
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const size_t close = stat->rfind(')');
    return close != std::string::npos && close + 2 < stat->size() ? (*stat)[close + 2] : 0;
}

}  // namespace orv::test
