#pragma once
// An offline guide book and a group of guide books.
//
// Thread-safety: as BaseItem; chapters() any thread (the held manager is made once per item
// under the item's association lock).
#include <functional>

#include "store/Namespace.h"
#include "store/items/BaseItem.h"

namespace orv::store {

class BookItem : public BaseItemWithId {
    ORV_CLASS(BookItem, BaseItemWithId)

public:
    static std::vector<ItemField> itemFields() { return {{"num_skip_version"}}; }
    // How many versions the downloaded copy may lag behind the catalog copy before an update
    // is due (compared by the guide download list).
    std::string num_skip_version() const { return text("num_skip_version"); }

    // Written by the class.
    std::string title() const { return str("title"); }
    std::string subtitle() const { return str("subtitle"); }
    std::string file() const { return str("file"); }
    std::string ver() const { return str("ver"); }
    std::string size() const { return str("size"); }
    std::string cover() const { return str("cover"); }
    std::string img() const { return str("img"); }
    std::string is_latest() const { return str("is_latest"); }
    std::string utime() const { return str("utime"); }
    std::string type_region() const { return str("type_region"); }
    std::string num_visit() const { return str("num_visit"); }
    std::string mddid() const { return str("mddid"); }
    std::string mddname() const { return str("mddname"); }
    std::string data_type() const { return str("data_type"); }
    std::string srb_type() const { return str("srb_type"); }
    std::string is_transfer() const { return str("is_transfer"); }
    std::string has_toplist() const { return str("has_toplist"); }
    std::shared_ptr<KSVJson> geo() const { return jsonForKey("geo"); }
    std::shared_ptr<KSVJson> unique() const { return jsonForKey("unique"); }
    std::shared_ptr<KSVJson> catalog_online() const { return jsonForKey("catalog_online"); }

    // True when the record carries an online catalog (a dictionary or list).
    bool isComplete() const;
    // The guide download list's answer for this book (bookDownloadNeedUpdate:).
    bool needUpdate() const;
    // The book's chapter catalog, made once per item by the guide layer's factory and held
    // with the item; null when the record has no online catalog (nothing is held then) or no
    // factory is set.
    std::shared_ptr<orv::Object> chapters();

    // The chapter-catalog maker: a new manager loaded with loadBookID: for the given book.
    // Set once at launch by the guide layer, which the store cannot link.
    using ChapterManagerFactory = std::function<std::shared_ptr<orv::Object>(const std::string&)>;
    static void setChapterManagerFactory(ChapterManagerFactory factory);

private:
    std::string str(std::string_view key) const { return stringForKey(key).value_or(""); }
};

class BookGroupItem : public BaseItemWithId {
    ORV_CLASS(BookGroupItem, BaseItemWithId)

public:
    std::string type() const { return stringForKey("type").value_or(""); }
    std::string name() const { return stringForKey("name").value_or(""); }
    std::string icon() const { return stringForKey("icon").value_or(""); }
    std::string num_book() const { return stringForKey("num_book").value_or(""); }
    std::string subtitle() const { return stringForKey("subtitle").value_or(""); }

    // Built from the record's "books" list at the first read and held; null while the record
    // has no list and nothing was set. Main thread only.
    std::shared_ptr<std::vector<std::shared_ptr<BookItem>>> books();
    void setBooks(std::shared_ptr<std::vector<std::shared_ptr<BookItem>>> books);

private:
    std::shared_ptr<std::vector<std::shared_ptr<BookItem>>> books_;
};

}  // namespace orv::store
