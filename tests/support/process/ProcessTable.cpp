#include "support/process/ProcessTable.h"

#include <unistd.h>

namespace orv::test {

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
