/*
 * Keeps ids, items and read flags in three parallel vectors and fills the last two on demand: at()
 * picks a batch and read() fetches it through the reader.
 */
#include "guides/lists/ListedBooks.h"

#include "platform/foundation/ThreadCheck.h"
#include "store/items/BookItem.h"

namespace orv::guides {

ListedBooks::ListedBooks(std::vector<std::string> ids, Reader reader)
    : ids_(std::move(ids)), reader_(std::move(reader)), items_(ids_.size()), read_(ids_.size(), false) {}

std::shared_ptr<store::BookItem> ListedBooks::at(size_t index) const {
    ORV_DCHECK_MAIN_THREAD();
    if (index >= ids_.size()) return nullptr;
    if (!read_[index]) {
        std::vector<size_t> indexes;
        // Indexes already read do not use up the batch: with 5 and 6 read, asking for 4 takes 4,
        // 7, 8 and on.
        for (size_t i = index; i < ids_.size() && indexes.size() < kBatch; ++i)
            if (!read_[i]) indexes.push_back(i);
        read(indexes);
    }
    return items_[index];
}

void ListedBooks::read(const std::vector<size_t>& indexes) const {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<size_t> unread;
    std::vector<std::string> batch;
    for (size_t i : indexes)
        if (i < ids_.size() && !read_[i]) {
            read_[i] = true;  // once, also when an index is given twice
            unread.push_back(i);
            batch.push_back(ids_[i]);
        }
    if (batch.empty()) return;
    readCount_ += batch.size();
    // The flags are set by now, so a short answer or a missing reader leaves null items that are
    // not asked for again.
    auto items = reader_ ? reader_(batch) : std::vector<std::shared_ptr<store::BookItem>>{};
    for (size_t k = 0; k < unread.size(); ++k) items_[unread[k]] = k < items.size() ? std::move(items[k]) : nullptr;
}

void ListedBooks::erase(size_t index) {
    ORV_DCHECK_MAIN_THREAD();
    if (index >= ids_.size()) return;
    const auto at = static_cast<std::ptrdiff_t>(index);
    // All three vectors must lose the same position, or later rows would show another guide's
    // item.
    ids_.erase(ids_.begin() + at);
    items_.erase(items_.begin() + at);
    read_.erase(read_.begin() + at);
}

}  // namespace orv::guides
