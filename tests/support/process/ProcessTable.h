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

}  // namespace orv::test
