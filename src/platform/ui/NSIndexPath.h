#pragma once
// A row's place in a table (an item's in a grid): its section and its row (item) within the
// section. Ordered by section, then row.
// Thread-safety: any thread (a plain value).
#include <compare>
#include <cstdint>
#include <ostream>

namespace orv {

struct NSIndexPath {
    int64_t section = 0;
    int64_t row = 0;
    static NSIndexPath indexPathForRow(int64_t row, int64_t section) { return NSIndexPath{section, row}; }
    // Grids call the second index the item.
    int64_t item() const { return row; }
    static NSIndexPath indexPathForItem(int64_t item, int64_t section) { return NSIndexPath{section, item}; }
    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const NSIndexPath& p) {
    return os << "[" << p.section << ", " << p.row << "]";
}

}  // namespace orv
