/*
 * Wraps a book record: it reads whether the catalog is online, asks the default download model
 * about updates, and builds the chapter catalog on demand. chapters() tries the held object first,
 * then the record's online catalog, then the factory, so setChapterManagerFactory must run before
 * the first catalog can be built.
 */
#include "store/items/BookItem.h"

#include <mutex>

#include "sdk/utils/KSVJson.h"
#include "store/db/DownloadBookModelInterface.h"

namespace orv::store {

namespace {
// The address of this constant is the association key of the held chapter catalog.
const char kChaptersKey = 0;

// The mutex and the factory are never destroyed, so calls made during static destruction still
// find them.
std::mutex& factoryLock() {
    static std::mutex* m = new std::mutex();
    return *m;
}
BookItem::ChapterManagerFactory& chapterFactory() {
    static BookItem::ChapterManagerFactory* f = new BookItem::ChapterManagerFactory();
    return *f;
}
}  // namespace

bool BookItem::isComplete() const { return catalog_online() != nullptr; }

// Without a default model the answer is false.
bool BookItem::needUpdate() const {
    auto model = DownloadBookModelInterface::defaultModel();
    return model && model->bookDownloadNeedUpdate(id());
}

void BookItem::setChapterManagerFactory(ChapterManagerFactory factory) {
    std::lock_guard lock(factoryLock());
    chapterFactory() = std::move(factory);
}

std::shared_ptr<orv::Object> BookItem::chapters() {
    if (auto held = getAssociativeValue<orv::Object>(&kChaptersKey)) return held;
    if (!catalog_online()) return nullptr;
    ChapterManagerFactory factory;
    {
        // Only the copy is made under the lock; the factory runs after it is released, so it may
        // take time or set a factory itself without deadlock.
        std::lock_guard lock(factoryLock());
        factory = chapterFactory();
    }
    if (!factory) return nullptr;
    auto manager = factory(id());
    // A null result is not held, so the next call asks the factory again.
    if (manager) setRetainNonatomicProperty(manager, &kChaptersKey);
    return manager;
}

}  // namespace orv::store
