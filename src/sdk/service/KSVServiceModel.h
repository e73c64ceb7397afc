#pragma once
// The data model of the service's envelope {"rc", "rm", "data"}: it accepts a reply only when
// "rc" is 0 (a missing "rc" reads as 0), keeps the reply's "data" per data identifier
// (replacing it on a refresh, extending its list on a get-more) and keeps a KSVDataStatus per
// identifier. Subclasses may keep a persistent copy of the data through the cache hooks.
//
// Thread-safety: see KSVDataModel. Statuses and data live under the model's lock; a status
// record's fields may be read on any thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "sdk/engine/KSVDataModel.h"

namespace orv::sdk { class KSVDataStatus; }

namespace orv::sdk {

// The most entries of one list the service sends that are read, for a list whose model gives no
// scale of its own. What a reply costs is bounded by its bytes first (the HTTP client keeps no
// more than its body limit); this bounds what a reply of countless tiny entries would cost
// (each entry read costs its item, its copy in the cache and its row), far above every list a
// screen shows or a store keeps. A model whose lists are larger (the guide catalog) says so.
inline constexpr size_t kMaxListDataCount = 10000;

// The list when it is no array or holds at most `bound` entries; else a new array of its first
// `bound`, said in one line of the log that names `what` (the entries past it are dropped).
std::shared_ptr<KSVJson> boundedListJson(const std::shared_ptr<KSVJson>& list, size_t bound,
                                         const std::string& what);

class KSVServiceHandler {
public:
    virtual ~KSVServiceHandler() = default;
    // `data` is the envelope's "data" (null unless an object or an array); true when taken.
    virtual bool processServiceSuccRawData(const std::string& rawData,
                                           const std::shared_ptr<KSVJson>& data,
                                           const std::shared_ptr<KSVHttpTask>& task) = 0;
};

class DataModelInterface {
public:
    virtual ~DataModelInterface() = default;
    virtual bool canGetMoreForDataId(const std::string& dataId) = 0;
};

class KSVServiceModel : public KSVDataModel, public KSVServiceHandler, public DataModelInterface {
    KSV_DATA_MODEL_CLASS(KSVServiceModel, KSVDataModel)

public:
    KSVServiceModel();
    ~KSVServiceModel() override;

    // Hook: true to get the persistent cache steps.
    virtual bool bSupportPersistentCache() { return false; }
    // The kept data when it is not empty; else the persistent copy (status 1, its date) when
    // the model keeps one and it is accepted; else a new empty object.
    std::shared_ptr<KSVJson> jsonDataForDataId(const std::string& dataId) override;
    // Whether data of the identifier is held (a reply, a local edit, its persistent copy once
    // read), so that jsonDataForDataId() reads no persistent copy; nothing is read to answer.
    bool holdsDataForDataId(const std::string& dataId);
    // Hook: the key of the list inside the data ("list").
    virtual std::string keyOfListData() { return "list"; }
    // Hook: the most entries of a list read from a reply or a persistent copy, the scale of the
    // model's lists (kMaxListDataCount unless the model says more); the first ones are kept,
    // the rest dropped with one line in the log.
    virtual size_t maxCountOfListData() { return kMaxListDataCount; }
    // Hook: the most entries of the identifier's list read from its persistent copy or from a
    // reply for it (maxCountOfListData() unless the model says otherwise), cut as above.
    virtual size_t maxCountOfKeptListData(const std::string& dataId) { return maxCountOfListData(); }
    // The list inside the data, made a mutable array when missing. A value that is not an
    // array is logged ("listJson NOT JSON ARRAY ->...") and handed out as it is.
    std::shared_ptr<KSVJson> listJsonForDataId(const std::string& dataId);
    std::shared_ptr<KSVJson> listJson() { return listJsonForDataId("0"); }
    std::shared_ptr<KSVDataStatus> _loadDataSatusWithCacheDataForDataId(const std::string& dataId);
    // The identifier's record, made on first use (status 0, or 1 from the persistent copy).
    std::shared_ptr<KSVDataStatus> dataStatusForDataId(const std::string& dataId);

    // Local list edits; false for anything but an object or an array, and for a list that
    // cannot be changed.
    bool appendListItem(const orv::Json& item, const std::string& dataId);
    bool insertAheadListOriginItem(const orv::Json& item, const std::string& dataId);
    void removeListItemAntIndexSet(const std::set<size_t>& indexes, const std::string& dataId);

    bool processSuccRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& parsedJson,
                            const std::shared_ptr<KSVHttpTask>& task) override;
    // Status 3 for a refresh, 6 for any other request type. A failure reads no persistent
    // copy: before the identifier's status is made, the status takes that type when it is.
    void processFailRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& parsedJson,
                            const std::shared_ptr<KSVHttpTask>& task) override;
    // Hook: stores the data (refresh replaces, get-more extends the list); true.
    bool processServiceSuccRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& data,
                                   const std::shared_ptr<KSVHttpTask>& task) override;
    // Hook: keeps the cached JSON as the identifier's data; false when either is missing.
    virtual bool processCacheData(const std::shared_ptr<KSVJson>& cachedJson,
                                  const std::string& dataId);
    bool canGetMoreForDataId(const std::string& dataId) override { return true; }
    // Hook: a subclass writes its persistent copy here (after an accepted reply).
    virtual void _processPersistentCacheRawData(const std::string& rawData,
                                                const std::shared_ptr<KSVJson>& data,
                                                const std::shared_ptr<KSVHttpTask>& task) {}
    // Hook: a subclass reads its persistent copy here and gives the copy's date.
    virtual std::shared_ptr<KSVJson> _loadCacheDataForDataId(const std::string& dataId,
                                                             std::optional<orv::Date>& cacheDate) {
        return nullptr;
    }

private:
    // The data with its list cut to `bound` entries (a new object when cut).
    std::shared_ptr<KSVJson> boundedListData(const std::shared_ptr<KSVJson>& data, size_t bound);
    bool addListItem(const orv::Json& item, const std::string& dataId, bool atFront);

    // A status made now: the type of a failure told before it was (processFailRawData).
    void takeFailureBeforeStatus(const std::string& dataId, KSVDataStatus& status);

    std::unordered_map<std::string, std::shared_ptr<KSVDataStatus>> dataStatusDic_;
    std::unordered_map<std::string, int32_t> failedBeforeStatus_;
};

}  // namespace orv::sdk
