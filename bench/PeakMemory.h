#pragma once
// The process's resident memory from /proc/self/status, and the reset of its peak, for the
// benchmarks that report memory: peak above start = VmHWM after resetPeak() minus VmRSS before.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// A kB figure of /proc/self/status ("VmRSS:", "VmHWM:"); 0 when missing.
inline uint64_t statusKB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::strtoull(line.c_str() + n + 1, nullptr, 10);
    return 0;
}

// Sets VmHWM back to the present resident size.
inline void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

}  // namespace bench
