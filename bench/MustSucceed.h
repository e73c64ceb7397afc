#pragma once
// A benchmark's own preparation must not fail quietly (it would measure something else): a
// failed step ends the run, saying where and why.
#include <cstdio>
#include <cstdlib>
#include <source_location>

#include "platform/foundation/Error.h"

namespace orv::bench {

inline void mustSucceed(const ErrorPtr& error, std::source_location where = std::source_location::current()) {
    if (!error) return;
    std::fprintf(stderr, "%s:%u: preparation failed: %s\n", where.file_name(), static_cast<unsigned>(where.line()),
                 reasonOf(error).c_str());
    std::abort();
}

inline void mustSucceed(bool ok, std::source_location where = std::source_location::current()) {
    if (ok) return;
    std::fprintf(stderr, "%s:%u: preparation failed\n", where.file_name(), static_cast<unsigned>(where.line()));
    std::abort();
}

}  // namespace orv::bench
