#pragma once
// The machine's process table as /proc shows it: who is whose parent, and each one's name.
// The web engine ends the sandboxes it left half made; the test main ends the processes a test
// left below it.
//
// Thread-safety: any thread.
#include <map>
#include <string>

namespace orv {

struct ProcessEntry {
    int parent = 0;
    std::string name;  // as the kernel keeps it: at most 15 characters
};

// Every process of the machine that this one may read, by id.
std::map<int, ProcessEntry> processTable();

}  // namespace orv
