#pragma once
// The machine's process table (platform/foundation/ProcessTable.h) as the tests use it: the test
// main ends the processes a test left below it; tests and benchmarks find the web engine's page
// processes. Any thread.
#include <map>
#include <set>

#include "platform/foundation/ProcessTable.h"

namespace orv::test {

using orv::ProcessEntry;
using orv::processTable;

// This process and every process below it.
std::set<int> processTreeOfSelf(const std::map<int, ProcessEntry>& table = processTable());

// The state the kernel shows for a process ('Z': ended, not yet reaped by its parent); 0 for
// none (reaped, or never there).
char processState(int pid);

}  // namespace orv::test
