#pragma once
// ListedBooks: the guides of a list screen by id, in the list's order, whose items are read
// only when a row asks for one: a screen that shows a dozen rows of 20,000 guides reads a
// dozen records, not the whole list. Items are read a batch at a time from the first asked
// for, and kept until the list is set anew.
//
// Thread-safety: main thread only, as the screens that hold it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "guides/Namespace.h"

namespace orv::store { class BookItem; }

namespace orv::guides {

class ListedBooks {
public:
    // Reads the items of the ids, one per id in their order (null for a missing one).
    using Reader = std::function<std::vector<std::shared_ptr<store::BookItem>>(const std::vector<std::string>&)>;
    static constexpr size_t kBatch = 24;

    ListedBooks() = default;
    ListedBooks(std::vector<std::string> ids, Reader reader);

    size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    const std::vector<std::string>& ids() const { return ids_; }
    const std::string& idAt(size_t index) const { return ids_.at(index); }
    // The item at the index, read with the unread ones after it up to a batch; null past the
    // end or for a guide whose record could not be read.
    std::shared_ptr<store::BookItem> at(size_t index) const;
    // Whether the item at the index has been read.
    bool isRead(size_t index) const { return index < read_.size() && read_[index]; }
    // Reads the items at the indexes that are not read yet, in one call of the reader: the
    // rows of a search's results, which lie anywhere in the list.
    void read(const std::vector<size_t>& indexes) const;
    void erase(size_t index);
    // How many records have been read since the list was set.
    size_t readCount() const { return readCount_; }

private:
    std::vector<std::string> ids_;
    Reader reader_;
    mutable std::vector<std::shared_ptr<store::BookItem>> items_;
    mutable std::vector<bool> read_;
    mutable size_t readCount_ = 0;
};

}  // namespace orv::guides
