/*
 * Keeps two lists that mirror each other: indexArr_ maps a flat index to its path, pathArr_ maps
 * section and row back to the flat index. addSectionCount extends both together with count_, which
 * makes each lookup a bounds check and an array access.
 */
#include "views/VXRSectionHelp.h"

namespace orv::views {

void VXRSectionHelp::addSectionCount(int64_t n) {
    // Taken before the push below, so it is the new section's own number. Adding 2, 0 and 3 rows
    // puts flat index 3 at section 2, row 1; the empty section still uses up number 1.
    const int64_t section = static_cast<int64_t>(pathArr_.size());
    std::vector<int64_t> rows;
    for (int64_t r = 0; r < n; ++r) {
        rows.push_back(count_ + r);
        indexArr_.push_back(orv::NSIndexPath{section, r});
    }
    pathArr_.push_back(std::move(rows));
    count_ += static_cast<uint32_t>(n > 0 ? n : 0);
}

void VXRSectionHelp::clearAllSection() {
    indexArr_.clear();
    pathArr_.clear();
    count_ = 0;
}

std::optional<orv::NSIndexPath> VXRSectionHelp::pathForIndex(int64_t index) const {
    if (index < 0 || index >= static_cast<int64_t>(indexArr_.size())) return std::nullopt;
    return indexArr_[static_cast<size_t>(index)];
}

int64_t VXRSectionHelp::indexForPath(const std::optional<orv::NSIndexPath>& path) const {
    if (!path) return -1;
    if (path->section < 0 || path->section >= static_cast<int64_t>(pathArr_.size())) return -1;
    const auto& rows = pathArr_[static_cast<size_t>(path->section)];
    if (path->row < 0 || path->row >= static_cast<int64_t>(rows.size())) return -1;
    return rows[static_cast<size_t>(path->row)];
}

}  // namespace orv::views
