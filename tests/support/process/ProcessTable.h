#pragma once
// The machine's process table as /proc shows it: who is whose parent. The test main ends the
// processes a test left below it; tests and benchmarks find the web engine's page processes.
// Any thread.
#include <map>
#include <set>
#include <string>

namespace orv::test {

struct ProcessEntry {
    int parent = 0;
    std::string name;  // as the kernel keeps it: at most 15 characters
};

// Every process of the machine that this one may read.
std::map<int, ProcessEntry> processTable();

// This process and every process below it.
std::set<int> processTreeOfSelf(const std::map<int, ProcessEntry>& table = processTable());

}  // namespace orv::test
