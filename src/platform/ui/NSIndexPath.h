#pragma once
// A row's place in a table: its section and its row within the section. Ordered by section,
// then row.
// Thread-safety: any thread (a plain value).
#include <compare>
#include <cstdint>
#include <ostream>

namespace orv {

struct NSIndexPath {
    int64_t section = 0;
    int64_t row = 0;
    static NSIndexPath indexPathForRow(int64_t row, int64_t section) { return NSIndexPath{section, row}; }
    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const NSIndexPath& p) {
    return os << "[" << p.section << ", " << p.row << "]";
}

}  // namespace orv
