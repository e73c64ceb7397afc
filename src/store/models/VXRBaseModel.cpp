#include "store/models/VXRBaseModel.h"

#include <cerrno>
#include <cmath>
#include <unordered_set>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/RunLoop.h"
#include "sdk/engine/KSVDataStatus.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CacheDB.h"
#include "store/models/VXRLaunchDateStamp.h"

namespace orv::store {

// ---- RequestStatus ------------------------------------------------------------------------

std::shared_ptr<RequestStatus> RequestStatus::initRequestStatusWithRequestId(std::string requestId,
                                                                             orv::ErrorPtr error) {
    auto status = std::make_shared<RequestStatus>();
    status->requestId_ = std::move(requestId);
    status->error_ = std::move(error);
    return status;
}

std::string RequestStatus::description() const {
    std::string out = "requestId:" + requestId_;
    if (success()) return out + "[succeeded]\n";
    return out + "[failed]\n[" + error_->description() + "]\n";
}

// ---- VXRBaseModel ---------------------------------------------------------------------------

VXRBaseModel::VXRBaseModel() { parsedModelItemDataDic_.reserve(7); }
VXRBaseModel::~VXRBaseModel() = default;

std::optional<ItemArray> VXRBaseModel::parseModelItemArrayFromJsonArray(
    const std::shared_ptr<KSVJson>& json, const std::string& itamClass) {
    if (!json || !json->jsonObj() || !json->jsonObj()->is_array()) return std::nullopt;
    // Without an item class the answer is the array's elements as they are, each in a plain
    // item of its own, none skipped.
    const std::string& itemClass = itamClass.empty() ? BaseItem::staticClassName() : itamClass;
    // Items read their fields by position in the tree they wrap; the raw list they came from
    // is edited locally later (insert at the front, removals), so each page is frozen first.
    auto frozen = json->copy();
    const size_t count = frozen->count();
    ItemArray items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i)
        items.push_back(BaseItem::itemWithJson(itemClass, frozen->jsonAtIndex(i)));
    return items;
}

std::shared_ptr<KSVHttpTask> VXRBaseModel::requestRefresh(const orv::Json&) { return nullptr; }
std::shared_ptr<KSVHttpTask> VXRBaseModel::requestGetMore(const orv::Json&) { return nullptr; }

std::string VXRBaseModel::classOfModelItemForDataId(const std::string&) {
    return BaseItem::staticClassName();
}

std::optional<std::string> VXRBaseModel::keyOfPersistentCacheForDataId(const std::string&) {
    return std::nullopt;
}

std::shared_ptr<ItemArray> VXRBaseModel::_listModelItemForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock());
    auto found = parsedModelItemDataDic_.find(dataId);
    if ((found == parsedModelItemDataDic_.end() || found->second->empty()) &&
        bSupportPersistentCache()) {
        // With no data held this reads the persistent copy, which fills the parsed list
        // through processCacheData().
        jsonDataForDataId(dataId);
        found = parsedModelItemDataDic_.find(dataId);
    }
    if (found != parsedModelItemDataDic_.end() && !found->second->empty()) return found->second;
    auto empty = std::make_shared<ItemArray>();
    parsedModelItemDataDic_[dataId] = empty;
    return empty;
}

ItemArray VXRBaseModel::listModelItemForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock());
    return *_listModelItemForDataId(dataId);
}

bool VXRBaseModel::appendModelItem(const std::shared_ptr<BaseItem>& item,
                                   const std::string& dataId) {
    if (!item || !item->originDict()) return false;
    std::lock_guard lock(dataLock());
    auto list = _listModelItemForDataId(dataId);
    // The raw list first: when it refuses the item, the parsed list stays in step with it.
    if (!appendListItem(*item->originDict(), dataId)) return false;
    list->push_back(item);
    persistentCurrentDataToCacheForTaskId(dataId);
    return true;
}

bool VXRBaseModel::insertAheadModelItem(const std::shared_ptr<BaseItem>& item,
                                        const std::string& dataId) {
    if (!item || !item->originDict()) return false;
    std::lock_guard lock(dataLock());
    auto list = _listModelItemForDataId(dataId);
    if (!insertAheadListOriginItem(*item->originDict(), dataId)) return false;
    list->insert(list->begin(), item);
    persistentCurrentDataToCacheForTaskId(dataId);
    return true;
}

void VXRBaseModel::removeListItemAntIndexSet(const std::set<size_t>& indexes,
                                             const std::string& dataId) {
    std::lock_guard lock(dataLock());
    auto found = parsedModelItemDataDic_.find(dataId);
    if (found == parsedModelItemDataDic_.end()) return;
    ItemArray& list = *found->second;
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
    KSVServiceModel::removeListItemAntIndexSet(indexes, dataId);
    persistentCurrentDataToCacheForTaskId(dataId);
}

uint32_t VXRBaseModel::deleteItemForDataId(const std::string& dataId, const ItemTest& test) {
    if (!test) return 0;
    std::lock_guard lock(dataLock());
    auto list = _listModelItemForDataId(dataId);
    std::set<size_t> indexes;
    bool stop = false;
    for (size_t i = 0; i < list->size() && !stop; ++i)
        if (test((*list)[i], i, stop)) indexes.insert(i);
    if (!indexes.empty()) removeListItemAntIndexSet(indexes, dataId);
    return static_cast<uint32_t>(indexes.size());
}

namespace {
// The queue of the persistent copies: their writes leave the main thread, in the order posted.
orv::SerialQueue& persistentWrites() {
    static auto* queue = new orv::SerialQueue("orvianta.models.persistent-copies");
    return *queue;
}
}  // namespace

void VXRBaseModel::postCacheWrite(std::optional<std::string> text, const std::string& key) {
    // A failed write is logged by the statement; the model keeps its data in memory.
    persistentWrites().async([text = std::move(text), key] { (void)CacheDB::setValue(text, key); });
}

void VXRBaseModel::waitForPersistentWrites() { persistentWrites().sync([] {}); }

void VXRBaseModel::readPersistentCopyText(const std::string& dataId,
                                          std::function<void(std::optional<std::string_view> text)> read) {
    if (!read) return;
    auto key = bSupportPersistentCache() ? keyOfPersistentCacheForDataId(dataId) : std::nullopt;
    persistentWrites().async([key = std::move(key), read = std::move(read)] {
        if (key)
            CacheDB::readValueForKey(*key, read);
        else
            read(std::nullopt);
    });
}

std::optional<std::string> VXRBaseModel::currentDataText(const std::string& dataId, bool whenEmpty) {
    std::optional<orv::Json> copy;
    {
        std::lock_guard lock(dataLock());
        auto data = jsonDataForDataId(dataId);
        if (data && data->jsonObj() && (whenEmpty || data->count() > 0)) copy = *data->jsonObj();
    }
    if (!copy) return std::nullopt;
    return KSVJson(std::move(*copy)).stringJson();
}

void VXRBaseModel::persistentCurrentDataToCacheForTaskId(const std::string& dataId) {
    if (!bSupportPersistentCache()) return;
    auto key = keyOfPersistentCacheForDataId(dataId);
    if (!key) return;
    auto self = std::static_pointer_cast<VXRBaseModel>(shared_from_this());
    persistentWrites().async([self, dataId, key = *key] {
        if (auto text = self->currentDataText(dataId, true)) (void)CacheDB::setValue(text, key);
    });
}

void VXRBaseModel::persistentCurrentDataToCache(const std::string& dataId,
                                               std::function<void(orv::ErrorPtr failure)> done) {
    auto answer = [done = std::move(done)](bool written) {
        // Read on the thread of the write, which set it.
        orv::ErrorPtr failure = written ? nullptr : CacheDB::lastWriteFailure();
        if (!written && !failure)
            failure = orv::makeError(orv::kFileErrorDomain, EIO, orv::Json{{"message", "the cache took no write"}});
        if (done) orv::dispatchMain([done, failure] { done(failure); });
    };
    auto key = bSupportPersistentCache() ? keyOfPersistentCacheForDataId(dataId) : std::nullopt;
    if (!key) {
        answer(true);
        return;
    }
    auto self = std::static_pointer_cast<VXRBaseModel>(shared_from_this());
    persistentWrites().async([self, dataId, key = *key, answer] {
        // With nothing held there is no copy to write (an empty one would read as a list
        // loaded just now): whether the cache takes a write at all answers. A copy that is
        // already stored as it stands (written again within the second of its stamp) changes
        // no byte, so the store writes nothing and succeeds even on a full disk: the answer
        // then says nothing about the change that follows, and the check row does.
        auto text = self->currentDataText(dataId, false);
        answer(text ? CacheDB::setValue(text, key) && CacheDB::takesWrites() : CacheDB::takesWrites());
    });
}

void VXRBaseModel::holdPersistentCopyUntilWritten(const std::string& dataId) {
    if (!bSupportPersistentCache()) return;
    if (auto key = keyOfPersistentCacheForDataId(dataId)) CacheDB::holdUntilWritten(*key);
}

uint32_t VXRBaseModel::countOfReceivedListDataForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock());
    auto found = parsedModelItemDataDic_.find(dataId);
    return found == parsedModelItemDataDic_.end() ? 0
                                                  : static_cast<uint32_t>(found->second->size());
}

namespace {
// The identifier of a list entry as text ("" for none: such an entry is never taken as a repeat).
std::string entryId(const orv::Json& entry) {
    if (!entry.is_object()) return {};
    auto it = entry.find(BaseItemWithId::idKey());
    if (it == entry.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    return {};
}
}  // namespace

std::shared_ptr<KSVJson> VXRBaseModel::withoutRepeats(const std::shared_ptr<KSVJson>& data, const std::string& key,
                                                      const std::string& dataId) {
    const orv::Json* page = data ? data->valueForKey(key) : nullptr;
    if (!page || !page->is_array()) return data;
    std::unordered_set<std::string> shown;
    if (auto held = listJsonForDataId(dataId); held && held->jsonObj() && held->jsonObj()->is_array())
        for (const auto& entry : *held->jsonObj())
            if (std::string id = entryId(entry); !id.empty()) shown.insert(std::move(id));
    orv::Json kept = orv::Json::array();
    uint32_t dropped = 0;
    for (const auto& entry : *page) {
        const std::string id = entryId(entry);
        if (!id.empty() && !shown.insert(id).second) {
            ++dropped;
            continue;
        }
        kept.push_back(entry);
    }
    if (dropped == 0) return data;
    repeatsDropped_[dataId] += dropped;
    orv::Json copy = *data->jsonObj();
    copy[key] = std::move(kept);
    return KSVJson::jsonWithObject(std::move(copy));
}

uint32_t VXRBaseModel::pagingOffsetForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock());
    auto dropped = repeatsDropped_.find(dataId);
    return countOfReceivedListDataForDataId(dataId) + (dropped == repeatsDropped_.end() ? 0 : dropped->second);
}

bool VXRBaseModel::processServiceSuccRawData(const std::string& rawData,
                                             const std::shared_ptr<KSVJson>& reply,
                                             const std::shared_ptr<KSVHttpTask>& task) {
    std::lock_guard lock(dataLock());
    const std::string key = keyOfListData();
    // A next page of a list that grew meanwhile begins with entries the pages before ended
    // with: those are dropped here, from the raw list, the items and the page the observers
    // get alike, and counted, so that the next page is still asked where the service's
    // paging stands.
    std::shared_ptr<KSVJson> data = reply;
    if (task && task->dataIdentifier()) {
        const std::string& dataId = task->dataIdentifier()->dataId();
        if (task->dataRequestType() == KSVDataRequestRefresh) repeatsDropped_.erase(dataId);
        else if (task->dataRequestType() == KSVDataRequestGetMore && !key.empty()) data = withoutRepeats(reply, key, dataId);
    }
    KSVServiceModel::processServiceSuccRawData(rawData, data, task);
    if (key.empty() || !data || !data->hasValueForKey(key) || !task || !task->dataIdentifier())
        return true;
    const std::string& dataId = task->dataIdentifier()->dataId();
    auto items = parseModelItemArrayFromJsonArray(data->jsonForKey(key),
                                                  classOfModelItemForDataId(dataId))
                     .value_or(ItemArray{});
    task->setItemArrayData(KSVItemArray(items.begin(), items.end()));
    if (task->dataRequestType() == KSVDataRequestRefresh) {
        parsedModelItemDataDic_[dataId] = std::make_shared<ItemArray>(std::move(items));
    } else if (task->dataRequestType() == KSVDataRequestGetMore) {
        auto& kept = parsedModelItemDataDic_[dataId];
        if (!kept) kept = std::make_shared<ItemArray>();
        kept->insert(kept->end(), items.begin(), items.end());
    }
    return true;
}

std::optional<ItemArray> VXRBaseModel::parseModelItemArrayFromJsonArray(
    const std::shared_ptr<KSVJson>& json) {
    return parseModelItemArrayFromJsonArray(json, classOfModelItemForDataId(""));
}

bool VXRBaseModel::needRefreshForDataId(const std::string& dataId) {
    auto status = dataStatusForDataId(dataId);
    switch (status->statusType()) {
    case KSVDataStatusNeverLoaded:
        return true;
    case KSVDataStatusLoadedFromCache: {
        auto refreshDate = status->refreshDate();
        if (!refreshDate) return true;  // a copy of unknown age is not trusted
        // Stamped later than now: the clock has gone back since (a year, a time zone's slip of
        // hours), and the copy's age is unknown.
        if (*refreshDate > orv::Clock::now()) return true;
        auto stamp = VXRLaunchDateStamp::launchDateStamp();
        if (!stamp) return false;
        return std::trunc(*refreshDate - *stamp) <= -1;
    }
    default:
        return countOfReceivedListDataForDataId(dataId) == 0;
    }
}

std::string VXRBaseModel::optHasMoreKeyForDataId(const std::string&) { return "has_more"; }

bool VXRBaseModel::canGetMoreForDataId(const std::string& dataId) {
    {
        std::lock_guard lock(dataLock());
        auto data = jsonDataForDataId(dataId);
        const std::string key = optHasMoreKeyForDataId(dataId);
        if (data && data->hasValueForKey(key)) return data->intValueForKey(key) == 1;
    }
    int32_t status = dataStatusForDataId(dataId)->statusType();
    return status >= KSVDataStatusRefreshed && status < KSVDataStatusNoMoreItems;
}

void VXRBaseModel::_processPersistentCacheRawData(const std::string&,
                                                  const std::shared_ptr<KSVJson>& data,
                                                  const std::shared_ptr<KSVHttpTask>& task) {
    if (!task || !task->dataIdentifier() || task->dataRequestType() != KSVDataRequestRefresh)
        return;
    auto key = keyOfPersistentCacheForDataId(task->dataIdentifier()->dataId());
    if (!key) return;
    postCacheWrite(data ? data->stringJson() : std::nullopt, *key);
}

std::shared_ptr<KSVJson> VXRBaseModel::_loadCacheDataForDataId(
    const std::string& dataId, std::optional<orv::Date>& cacehDate) {
    auto key = keyOfPersistentCacheForDataId(dataId);
    if (!key) return nullptr;
    auto record = CacheDB::cacheItemForKey(*key);
    if (!record) return nullptr;
    if (record->utime()) cacehDate = record->utime();
    if (!record->value()) return nullptr;
    return KSVJson::jsonWithString(*record->value());
}

bool VXRBaseModel::processCacheData(const std::shared_ptr<KSVJson>& cachedJson,
                                    const std::string& dataId) {
    std::lock_guard lock(dataLock());
    bool accepted = KSVServiceModel::processCacheData(cachedJson, dataId);
    const std::string key = keyOfListData();
    if (accepted) repeatsDropped_.erase(dataId);
    if (accepted && !key.empty()) {
        auto items = parseModelItemArrayFromJsonArray(cachedJson->jsonForKey(key),
                                                      classOfModelItemForDataId(dataId));
        parsedModelItemDataDic_[dataId] =
            std::make_shared<ItemArray>(std::move(items).value_or(ItemArray{}));
    }
    return accepted;
}

}  // namespace orv::store
