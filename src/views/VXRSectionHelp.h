#pragma once
// VXRSectionHelp: between one running number over all rows of a sectioned table (the flat
// index) and the table's (section, row) index paths. A screen that keeps its items in one
// list but shows them in sections adds the sections' row counts in order, then converts both
// ways.
//
// Thread-safety: one thread at a time (a plain object).
#include <cstdint>
#include <optional>
#include <vector>

#include "views/Namespace.h"
#include "platform/ui/NSIndexPath.h"

namespace orv::views {

class VXRSectionHelp {
public:
    VXRSectionHelp() = default;

    // Appends a section of n rows (0 appends an empty section; a negative n counts as 0).
    void addSectionCount(int64_t n);
    void clearAllSection();
    // The path of a flat index; nothing beyond the rows added (or below 0).
    std::optional<orv::NSIndexPath> pathForIndex(int64_t index) const;
    // The flat index of a path; -1 for no path, and for a path outside the sections and rows
    // added (which a caller should not ask, but which must not read past the lists).
    int64_t indexForPath(const std::optional<orv::NSIndexPath>& path) const;

    // Rows of all sections so far.
    uint32_t count() const { return count_; }

private:
    uint32_t count_ = 0;
    std::vector<orv::NSIndexPath> indexArr_;
    std::vector<std::vector<int64_t>> pathArr_;
};

}  // namespace orv::views
