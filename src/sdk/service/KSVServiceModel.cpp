/*
 * Keeps one JSON document and one status for each data id and merges the pages of a list into that
 * document. A successful reply is checked, bounded, stored or appended, and then reflected in the
 * status and the persistent copy; a failed one changes just the status. Reads fall back from
 * memory to the persistent copy and then to an empty document. Methods take dataLock() and call
 * each other while holding it, so it must be a lock that its owning thread can take again.
 */
#include "sdk/service/KSVServiceModel.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "sdk/engine/KSVDataStatus.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/utils/KSVJson.h"

namespace orv::sdk {

namespace {
constexpr const char* kServiceTag = "KSVSDK";
}

// Answers the same object when nothing has to be cut, which includes null and values that are not
// arrays. Otherwise a new document is built and the source stays whole: 5 entries with a bound of
// 3 give a new list of entries 0 to 2.
std::shared_ptr<KSVJson> boundedListJson(const std::shared_ptr<KSVJson>& list, size_t bound,
                                         const std::string& what) {
    const orv::Json* array = list ? list->jsonObj() : nullptr;
    if (!array || !array->is_array() || array->size() <= bound) return list;
    orv::logWarning(kServiceTag, what + ": a list of " + std::to_string(array->size()) + " entries; the first " +
                                     std::to_string(bound) + " are read");
    orv::Json kept = orv::Json::array();
    kept.get_ref<orv::Json::array_t&>().reserve(bound);
    for (size_t i = 0; i < bound; ++i) kept.push_back((*array)[i]);
    return KSVJson::jsonWithObject(std::move(kept));
}

KSVServiceModel::KSVServiceModel() { dataStatusDic_.reserve(7); }
KSVServiceModel::~KSVServiceModel() = default;

std::shared_ptr<KSVJson> KSVServiceModel::jsonDataForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock());
    auto kept = keptJson(dataId);
    // An empty document does not count as held, so the persistent copy is tried again on each call
    // until something is there.
    if (kept && kept->count() > 0) return kept;
    if (bSupportPersistentCache()) {
        std::optional<orv::Date> cacheDate;
        // The cached copy gets the same bound as a fresh reply, so a long stored list cannot
        // bypass the limit.
        auto cached = boundedListData(_loadCacheDataForDataId(dataId, cacheDate), maxCountOfKeptListData(dataId));
        if (cached && processCacheData(cached, dataId)) {
            auto status = std::make_shared<KSVDataStatus>();
            status->setStatusType(KSVDataStatusLoadedFromCache);
            status->setRefreshDate(cacheDate);
            // Must follow setStatusType() above, or a failure noted earlier would be overwritten
            // by the cache status. The refresh date of the cached copy is kept either way.
            takeFailureBeforeStatus(dataId, *status);
            dataStatusDic_[dataId] = status;
            return cached;
        }
    }
    // Callers such as listJsonForDataId() use the result without a null check, so a document has
    // to come back even when nothing was found.
    return keepEmptyJson(dataId);
}

// Looks at memory alone and never loads the persistent copy, so false does not mean that no stored
// copy exists.
bool KSVServiceModel::holdsDataForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock());
    auto kept = keptJson(dataId);
    return kept && kept->count() > 0;
}

std::shared_ptr<KSVJson> KSVServiceModel::listJsonForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock());
    auto data = jsonDataForDataId(dataId);
    if (!data->isMutable() && data->jsonObj()) {
        // Kept data that cannot change (a read-only cached copy) becomes a copy of our own.
        data = KSVJson::jsonWithObject(orv::Json(*data->jsonObj()));
        keepJson(dataId, data);
    }
    const std::string key = keyOfListData();
    orv::Json* container = data->mutableJsonObj();
    // A document without the list gets an empty one, so that a first item can be added to it.
    if (container && container->is_object() && !container->contains(key))
        (*container)[key] = orv::Json::array();
    // addListItem() and the paging code change the kept data through this object, so it has to
    // refer into the kept document and not to a copy.
    auto list = data->jsonForKey(key);
    if (!list || !list->jsonObj() || !list->jsonObj()->is_array()) {
        // The service sent something else under the list key: a fault of the reply, not of
        // this program, so it is logged and never fatal.
        orv::logError(kServiceTag, "listJson NOT JSON ARRAY ->" + data->description());
        // A missing list is replaced by an empty object, so callers need no null check; they still
        // have to test for an array before changing it.
        return list ? list : std::make_shared<KSVJson>();
    }
    return list;
}

std::shared_ptr<KSVDataStatus> KSVServiceModel::_loadDataSatusWithCacheDataForDataId(
    const std::string& dataId) {
    std::lock_guard lock(dataLock());
    // Called for its side effect: loading the persistent copy records a status. Data already in
    // memory or no usable copy adds none, and the answer may then be null.
    jsonDataForDataId(dataId);
    auto found = dataStatusDic_.find(dataId);
    return found == dataStatusDic_.end() ? nullptr : found->second;
}

// Looks for a recorded status, then for one made by loading the persistent copy, and finally makes
// a new one, because callers use the result without a null check.
std::shared_ptr<KSVDataStatus> KSVServiceModel::dataStatusForDataId(const std::string& dataId) {
    std::lock_guard lock(dataLock());
    if (auto found = dataStatusDic_.find(dataId); found != dataStatusDic_.end())
        return found->second;
    if (bSupportPersistentCache())
        if (auto cached = _loadDataSatusWithCacheDataForDataId(dataId)) return cached;
    auto status = std::make_shared<KSVDataStatus>();
    takeFailureBeforeStatus(dataId, *status);
    dataStatusDic_[dataId] = status;
    return status;
}

// Applies a noted failure once and then forgets it, so it cannot spoil a status made later. Just
// the type changes; the refresh date is untouched.
void KSVServiceModel::takeFailureBeforeStatus(const std::string& dataId, KSVDataStatus& status) {
    auto failed = failedBeforeStatus_.find(dataId);
    if (failed == failedBeforeStatus_.end()) return;
    status.setStatusType(failed->second);
    failedBeforeStatus_.erase(failed);
}

// With an empty list key the whole data is the list; otherwise the list is looked up under its
// key. Data with no list there, or one within the bound, is answered as the same object.
std::shared_ptr<KSVJson> KSVServiceModel::boundedListData(const std::shared_ptr<KSVJson>& data, size_t bound) {
    const orv::Json* object = data ? data->jsonObj() : nullptr;
    const std::string key = keyOfListData();
    if (!object) return data;
    if (key.empty()) return boundedListJson(data, bound, className());
    if (!object->is_object()) return data;
    auto list = object->find(key);
    if (list == object->end() || !list->is_array() || list->size() <= bound) return data;
    // Only the fields beside the list are copied whole.
    orv::Json kept = orv::Json::object();
    for (auto it = object->begin(); it != object->end(); ++it)
        if (it.key() != key) kept[it.key()] = it.value();
    auto cut = boundedListJson(data->jsonForKey(key), bound, className());
    orv::Json* cutList = cut ? cut->mutableJsonObj() : nullptr;
    // The size check above means that boundedListJson() has built a new list, so moving out of it
    // does not empty the reply's own.
    kept[key] = cutList ? std::move(*cutList) : orv::Json::array();
    return KSVJson::jsonWithObject(std::move(kept));
}

bool KSVServiceModel::addListItem(const orv::Json& item, const std::string& dataId, bool atFront) {
    // List entries are containers; a plain text, number or null is refused before the list is
    // touched.
    if (!item.is_object() && !item.is_array()) return false;
    std::lock_guard lock(dataLock());
    auto list = listJsonForDataId(dataId);
    orv::Json* array = list->mutableJsonObj();
    if (!array || !array->is_array()) {
        orv::logError(kServiceTag, "Attempt to add an object to a unmutable collection!");
        return false;
    }
    if (atFront)
        array->insert(array->begin(), item);
    else
        array->push_back(item);
    return true;
}

bool KSVServiceModel::appendListItem(const orv::Json& item, const std::string& dataId) {
    return addListItem(item, dataId, false);
}

bool KSVServiceModel::insertAheadListOriginItem(const orv::Json& item, const std::string& dataId) {
    return addListItem(item, dataId, true);
}

void KSVServiceModel::removeListItemAntIndexSet(const std::set<size_t>& indexes,
                                                const std::string& dataId) {
    if (indexes.empty() || dataId.empty()) return;
    std::lock_guard lock(dataLock());
    auto list = listJsonForDataId(dataId);
    orv::Json* array = list->mutableJsonObj();
    if (!array || !array->is_array()) {
        orv::logError(kServiceTag, "Attempt to delete objects from a unmutable collection!");
        return;
    }
    // Erases from the highest index down, so the lower ones stay valid. Indexes 1 and 3 of
    // [a,b,c,d] remove d and then b, leaving [a,c]; going upwards, index 3 would be past the end
    // after b had gone. Indexes out of range are skipped.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it < array->size()) array->erase(array->begin() + static_cast<std::ptrdiff_t>(*it));
}

bool KSVServiceModel::processSuccRawData(const std::string& rawData,
                                         const std::shared_ptr<KSVJson>& parsedJson,
                                         const std::shared_ptr<KSVHttpTask>& task) {
    if (!parsedJson || !task || !task->dataIdentifier()) return false;
    // A reply without "rc" counts as successful. Any other code than 0 answers false before data
    // or status has changed.
    if (parsedJson->longlongValueForKey("rc", 0) != 0) return false;
    // A reply is bounded as the list it fills is kept: a list that is the one record of what
    // the user holds (the favourites) is not cut where its reply lists more.
    auto data = boundedListData(parsedJson->jsonForKey("data"),
                                maxCountOfKeptListData(task->dataIdentifier()->dataId()));
    std::lock_guard lock(dataLock());
    if (!processServiceSuccRawData(rawData, data, task)) return false;

    // Asked for after the reply is stored: with entries already in memory, making the status does
    // not load the persistent copy over them. A failure noted earlier is taken up here and
    // replaced by the type set below.
    auto status = dataStatusForDataId(task->dataIdentifier()->dataId());
    if (task->dataRequestType() != KSVDataRequestRefresh) {
        status->setStatusType(KSVDataStatusGotMore);
        const std::string key = keyOfListData();
        if (!key.empty()) {
            auto list = data ? data->jsonForKey(key) : nullptr;
            // A page that lacks the list or has 0 entries marks the end; a page of 5 stays at "got
            // more". Without a list key the end cannot be told, so the type is left alone.
            if (!list || list->count() == 0) status->setStatusType(KSVDataStatusNoMoreItems);
        }
    } else {
        status->setRefreshDate(orv::Clock::now());
        status->setStatusType(KSVDataStatusRefreshed);
    }
    // rawData is still the full reply text, while data has already been bounded.
    if (bSupportPersistentCache()) _processPersistentCacheRawData(rawData, data, task);
    return true;
}

void KSVServiceModel::processFailRawData(const std::string& rawData,
                                         const std::shared_ptr<KSVJson>& parsedJson,
                                         const std::shared_ptr<KSVHttpTask>& task) {
    if (!task || !task->dataIdentifier()) return;
    std::lock_guard lock(dataLock());
    const std::string& dataId = task->dataIdentifier()->dataId();
    const int32_t type =
        task->dataRequestType() == KSVDataRequestRefresh ? KSVDataStatusRefreshFailed : KSVDataStatusGetMoreFailed;
    // Making the status would read the persistent copy (a kept list of thousands, parsed for
    // nothing but its date): the failure waits for the status to be made by whoever asks.
    if (bSupportPersistentCache() && !dataStatusDic_.count(dataId)) {
        // A later failure replaces an earlier one, so the newest is what takeFailureBeforeStatus()
        // applies. The kept data is not touched.
        failedBeforeStatus_[dataId] = type;
        return;
    }
    dataStatusForDataId(dataId)->setStatusType(type);
}

bool KSVServiceModel::processServiceSuccRawData(const std::string& rawData,
                                                const std::shared_ptr<KSVJson>& data,
                                                const std::shared_ptr<KSVHttpTask>& task) {
    if (!task || !task->dataIdentifier()) return true;
    const std::string& dataId = task->dataIdentifier()->dataId();
    const std::string key = keyOfListData();
    std::lock_guard lock(dataLock());
    // Without a list key there are no pages to join, so each reply replaces the whole document,
    // whatever the request type.
    if (key.empty()) {
        keepJson(dataId, data);
        return true;
    }
    // A reply without the list leaves the kept data as it was, yet counts as handled, so the
    // caller still updates the status.
    if (!data || !data->hasValueForKey(key)) return true;
    if (task->dataRequestType() == KSVDataRequestRefresh) {
        keepJson(dataId, data);
    } else if (task->dataRequestType() == KSVDataRequestGetMore) {
        // This comes before the other fields are merged, because it turns a read-only cached
        // document into one that can be changed, and both steps then work on that document.
        auto keptList = listJsonForDataId(dataId);
        orv::Json* target = keptList->mutableJsonObj();
        const orv::Json* page = data->valueForKey(key);
        if (target && target->is_array() && page && page->is_array())
            for (const auto& element : *page) target->push_back(element);
        // Fields beside the list ("has_more" ...) follow the latest page.
        orv::Json* keptData = jsonDataForDataId(dataId)->mutableJsonObj();
        const orv::Json* newData = data->jsonObj();
        if (keptData && keptData->is_object() && newData && newData->is_object())
            for (auto it = newData->begin(); it != newData->end(); ++it)
                if (it.key() != key) (*keptData)[it.key()] = it.value();
    }
    return true;
}

// Stores the copy as it is, even if it is read-only; listJsonForDataId() makes a changeable copy
// when the list is needed. A false answer makes jsonDataForDataId() fall back to an empty
// document.
bool KSVServiceModel::processCacheData(const std::shared_ptr<KSVJson>& cachedJson,
                                       const std::string& dataId) {
    if (!cachedJson || dataId.empty()) return false;
    std::lock_guard lock(dataLock());
    keepJson(dataId, cachedJson);
    return true;
}

}  // namespace orv::sdk
