#pragma once
// The application's model base over the service model: per data identifier the parsed items
// of the list, a persistent copy of each list in the key-value cache (so that a list shows at
// once on the next start), the refresh and get-more rules, and local edits of a list (add,
// insert at the front, remove) that change items, raw data and the kept copy together.
//
// Invariant: for one data identifier, item i of the parsed list is made from element i of the
// raw "list" array; every change touches both at the same positions.
//
// Also RequestStatus (the outcome of one request) and VXRNotImplemented (the programming
// error raised by abstract naming operations).
//
// Thread-safety: replies are stored on the engine's parse thread, reads and local edits run on
// the main thread, and the persistent copies are made and written on a queue of their own; the
// parsed lists and the data live under the model's own recursive lock (dataLock()), so an edit
// made while a reply is stored (favourite keeping) may take it again.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/Namespace.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"
#include "sdk/service/KSVServiceModel.h"
#include "store/items/BaseItem.h"

namespace orv::store {

// A naming operation that a subclass must supply was not supplied: name "NotImplemented:",
// reason e.g. "[ListFooModel]requestApi:".
class VXRNotImplemented : public std::logic_error {
public:
    explicit VXRNotImplemented(const std::string& reason) : std::logic_error(reason) {}
    static const char* name() { return "NotImplemented:"; }
};

class RequestStatus : public orv::Object {
    ORV_CLASS(RequestStatus, orv::Object)

public:
    RequestStatus() = default;
    static std::shared_ptr<RequestStatus> initRequestStatusWithRequestId(std::string requestId,
                                                                         orv::ErrorPtr error);
    const std::string& requestId() const { return requestId_; }
    void setRequestId(std::string requestId) { requestId_ = std::move(requestId); }
    [[nodiscard]] const orv::ErrorPtr& error() const { return error_; }
    void setError(orv::ErrorPtr error) { error_ = std::move(error); }
    bool success() const { return !error_; }
    // "requestId:<id>[succeeded]\n" or "requestId:<id>[failed]\n[<error>]\n"
    std::string description() const;

private:
    std::string requestId_;
    orv::ErrorPtr error_;
};

class VXRBaseModel : public KSVServiceModel {
    KSV_DATA_MODEL_CLASS(VXRBaseModel, KSVServiceModel)

public:
    // (item, position, stop flag) -> whether the item is to be removed.
    using ItemTest = std::function<bool(const std::shared_ptr<BaseItem>& item, size_t index,
                                        bool& stop)>;

    VXRBaseModel();
    ~VXRBaseModel() override;

    // One item of the registered class per element, in order (none skipped); without a class,
    // a copy of the array: each element as it is in a plain BaseItem. Nothing when the JSON is
    // not an array.
    static std::optional<ItemArray> parseModelItemArrayFromJsonArray(
        const std::shared_ptr<KSVJson>& json, const std::string& itamClass);

    // Nothing here; the list model supplies them. `params` is a JSON object or null.
    virtual std::shared_ptr<KSVHttpTask> requestRefresh(const orv::Json& params);
    virtual std::shared_ptr<KSVHttpTask> requestGetMore(const orv::Json& params);
    // The registered item class of the identifier's items ("BaseItem").
    virtual std::string classOfModelItemForDataId(const std::string& dataId);
    // The key of the identifier's persistent copy; nothing here.
    virtual std::optional<std::string> keyOfPersistentCacheForDataId(const std::string& dataId);

    // The kept parsed list itself (loaded from the persistent copy when empty); made when
    // missing. Callers hold dataLock() while they use it.
    std::shared_ptr<ItemArray> _listModelItemForDataId(const std::string& dataId);
    // A copy of the kept list: a page stored meanwhile never changes what a screen shows.
    virtual ItemArray listModelItemForDataId(const std::string& dataId);

    // Local edits; each also writes the identifier's whole data as its persistent copy, off
    // the main thread (below).
    bool appendModelItem(const std::shared_ptr<BaseItem>& item, const std::string& dataId);
    bool insertAheadModelItem(const std::shared_ptr<BaseItem>& item, const std::string& dataId);
    void removeListItemAntIndexSet(const std::set<size_t>& indexes, const std::string& dataId);
    // Removes the items that pass the test; answers how many.
    uint32_t deleteItemForDataId(const std::string& dataId, const ItemTest& test);
    // Posts the write of the identifier's whole current data (all pages) to the queue of the
    // persistent copies: there the data is copied under the model's lock, turned into text
    // and stored, so that a list of thousands costs the main thread nothing. The writes of
    // all models keep the order in which they were posted.
    void persistentCurrentDataToCacheForTaskId(const std::string& dataId);
    // The same write, then `done` on the main thread with null when the copy was written and
    // the cache takes writes (CacheDB::takesWrites(): a copy stored as it stands is no write),
    // else the failed write's error (CacheDB::lastWriteFailure); null when the model keeps no
    // copy of it. With no data held nothing is written, and CacheDB::takesWrites() alone
    // answers. Main thread.
    void persistentCurrentDataToCache(const std::string& dataId, std::function<void(orv::ErrorPtr failure)> done);
    // Waits until every persistent copy posted so far is written (the end of the process, for
    // the held values after them; tests), and every read posted so far has run (below). Never
    // from the queue of the copies.
    static void waitForPersistentWrites();
    // Reads the identifier's persistent copy as it is stored, on the queue of the persistent
    // copies behind every write posted before, and hands its text to `read` there, valid
    // during the call (nothing when none is stored or the model keeps no copy of it); the text
    // is not copied, and no data of the model changes.
    void readPersistentCopyText(const std::string& dataId,
                                std::function<void(std::optional<std::string_view> text)> read);
    // The identifier's persistent copy is one whose failed writes are held and written again
    // (CacheDB::holdUntilWritten). Nothing when the model keeps no copy of it.
    void holdPersistentCopyUntilWritten(const std::string& dataId);
    uint32_t countOfReceivedListDataForDataId(const std::string& dataId);
    // Where the next page begins in the service's paging: the items held, and the entries of
    // this load's pages that were dropped as repeats of entries already held.
    uint32_t pagingOffsetForDataId(const std::string& dataId);

    bool processServiceSuccRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& data,
                                   const std::shared_ptr<KSVHttpTask>& task) override;
    std::optional<ItemArray> parseModelItemArrayFromJsonArray(const std::shared_ptr<KSVJson>& json);
    // Never loaded: yes; loaded from a copy at least one whole second older than the launch
    // stamp: yes; otherwise yes exactly when no item is held.
    virtual bool needRefreshForDataId(const std::string& dataId);
    virtual std::string optHasMoreKeyForDataId(const std::string& dataId);
    // The data's "has_more" when present (== 1); else by status: refreshed, get-more failed
    // or got more.
    bool canGetMoreForDataId(const std::string& dataId) override;

    void _processPersistentCacheRawData(const std::string& rawData,
                                        const std::shared_ptr<KSVJson>& data,
                                        const std::shared_ptr<KSVHttpTask>& task) override;
    std::shared_ptr<KSVJson> _loadCacheDataForDataId(const std::string& dataId,
                                                     std::optional<orv::Date>& cacehDate) override;
    bool processCacheData(const std::shared_ptr<KSVJson>& cachedJson,
                          const std::string& dataId) override;

protected:
    // Posts CacheDB::setValue(text, key) to the queue of the persistent copies (writes of one
    // key keep their order).
    static void postCacheWrite(std::optional<std::string> text, const std::string& key);

private:
    // On the queue of the persistent copies: the identifier's current data as text, copied
    // under the lock and written out of it; nothing when no data is held (`whenEmpty`: an
    // empty object's text then, as the local edits keep it).
    std::optional<std::string> currentDataText(const std::string& dataId, bool whenEmpty);

    // The reply with the entries of its list whose id the kept list (or the page before them)
    // already holds left out; those are counted in repeatsDropped_. The reply itself when none.
    std::shared_ptr<KSVJson> withoutRepeats(const std::shared_ptr<KSVJson>& data, const std::string& key,
                                            const std::string& dataId);

    std::unordered_map<std::string, std::shared_ptr<ItemArray>> parsedModelItemDataDic_;
    // Per dataId: entries the pages since its first page sent that were dropped as repeats.
    std::unordered_map<std::string, uint32_t> repeatsDropped_;
};

// Items of a list cast to their class (entries of another class become null).
template <class T>
std::vector<std::shared_ptr<T>> itemsOfClass(const ItemArray& items) {
    std::vector<std::shared_ptr<T>> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(std::dynamic_pointer_cast<T>(item));
    return out;
}

}  // namespace orv::store
