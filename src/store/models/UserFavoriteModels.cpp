#include "store/models/UserFavoriteModels.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StorageFault.h"
#include "platform/foundation/ThreadCheck.h"
#include "sdk/engine/KSVDataObserver.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/engine/KSVTask.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/service/KSVServiceUtils.h"
#include "sdk/utils/KSVJsonUtils.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/models/ListModels.h"

namespace orv::store {

namespace {
std::string favoriteIdOf(const std::shared_ptr<BaseItem>& item) {
    return item ? item->stringForKey("id").value_or("") : std::string();
}

std::vector<std::string> favoriteIdsOf(BaseUserFavoriteModel& model) {
    std::vector<std::string> ids;
    for (const auto& item : model.listItem()) ids.push_back(favoriteIdOf(item));
    return ids;
}

// ---- the kept ids ----------------------------------------------------------------------------
//
// The launch parses no kept favourite list. Once it has settled, each kind's ids are read from
// its kept copy on the queue of the persistent copies (the ids alone, as the parser walks the
// text, never the list's tree) and taken in by the main thread on a later turn; a kind whose
// list the model holds by then (the service's list came, as it does at a launch online) reads
// nothing. The ids answer isFavorite() while the list model does not hold the list itself; once
// it does (a screen read the list, a reply or a change came), the list answers and the ids are
// dropped. A question asked before the ids are in starts their read at once and waits for it,
// also one asked before the launch follows the sign-in (the page of a link the launch opened).
// Every entry's id is read, however long the kept list (maxCountOfKeptListData).

// After the launch's first frames and replies (the usage events' fold waits as long).
constexpr double kKeptIdsReadAfterSeconds = 1.0;

// A read on the queue, until the main thread takes it in.
struct KeptIdsReading {
    std::mutex mutex;
    std::vector<std::string> ids;
    std::unordered_set<std::string> lookup;  // made there too: tens of thousands of ids
};

// Main thread.
struct KeptIds {
    std::weak_ptr<VXRBaseModel> list;  // the list model the ids are read for
    std::string dataId;
    bool waiting = false;  // the read is yet to start
    std::shared_ptr<KeptIdsReading> reading;  // from its start until taken in
    bool in = false;  // taken in, and still answering
    std::vector<std::string> ids;  // in the list's order
    std::unordered_set<std::string> lookup;
};

std::map<std::string, KeptIds>& keptIdsOfKinds() {
    static auto* kinds = new std::map<std::string, KeptIds>();
    return *kinds;
}

void keptIdsTaken(const std::string& kind, const std::vector<std::string>& ids);

void dropKeptIds(const std::string& kind) {
    auto& kinds = keptIdsOfKinds();
    if (auto found = kinds.find(kind); found != kinds.end()) found->second = KeptIds{};
}

void takeKeptIds(const std::string& kind, std::shared_ptr<KeptIdsReading> reading) {
    auto& kinds = keptIdsOfKinds();
    auto found = kinds.find(kind);
    if (found == kinds.end() || !reading || found->second.reading != reading) return;  // taken in, or dropped
    KeptIds& kept = found->second;
    kept.reading.reset();
    {
        std::lock_guard lock(reading->mutex);
        kept.ids = std::move(reading->ids);
        kept.lookup = std::move(reading->lookup);
    }
    kept.in = true;
    keptIdsTaken(kind, kept.ids);
}

// Posts the read of the kind's kept ids, unless its list model holds the list by now.
void startKeptIdsRead(const std::string& kind) {
    auto& kinds = keptIdsOfKinds();
    auto found = kinds.find(kind);
    if (found == kinds.end() || !found->second.waiting) return;
    KeptIds& kept = found->second;
    kept.waiting = false;
    auto list = kept.list.lock();
    if (!list || list->holdsDataForDataId(kept.dataId)) {
        dropKeptIds(kind);
        return;
    }
    auto reading = std::make_shared<KeptIdsReading>();
    kept.reading = reading;
    // As the list reads its copy.
    list->readPersistentCopyText(kept.dataId, [reading, kind, listKey = list->keyOfListData(),
                                               bound = list->maxCountOfKeptListData(kept.dataId)](std::optional<std::string_view> text) {
        // A copy that does not read is an empty list, as it is to the list model.
        auto ids = text ? sdk::KSVJsonUtils::listEntryIdsOfJsonText(*text, listKey, BaseItemWithId::idKey(), bound)
                        : std::nullopt;
        {
            std::lock_guard lock(reading->mutex);
            reading->ids = std::move(ids).value_or(std::vector<std::string>{});
            reading->lookup = std::unordered_set<std::string>(reading->ids.begin(), reading->ids.end());
        }
        orv::dispatchMain([kind, reading] { takeKeptIds(kind, reading); });
    });
}

// The kind's kept ids for the list, made anew (their read yet to start) when there are none for it.
KeptIds& keptIdsFor(const std::string& kind, const std::shared_ptr<VXRBaseModel>& list, const std::string& dataId) {
    KeptIds& kept = keptIdsOfKinds()[kind];
    if (kept.list.lock() != list || kept.dataId != dataId) {
        kept = KeptIds{};
        kept.list = list;
        kept.dataId = dataId;
        kept.waiting = true;
    }
    return kept;
}

// Reads the kind's kept ids once the launch has settled; nothing when its list model holds the
// list already. Ids a star asked for before (a page the launch's link opened) are kept.
void readKeptIds(BaseUserFavoriteModel& model) {
    auto list = model.modelOfUserFavorite();
    const std::string dataId = model.dataIdOfUserFavorite();
    if (!list || list->holdsDataForDataId(dataId)) return;
    const std::string kind = model.className();
    const KeptIds& kept = keptIdsFor(kind, list, dataId);
    if (kept.in)
        keptIdsTaken(kind, kept.ids);
    else if (kept.waiting)
        orv::RunLoop::main().postDelayed(kKeptIdsReadAfterSeconds, [kind] { startKeptIdsRead(kind); });
}

// The kind's kept ids while they answer for its list (its list model does not hold the list);
// null when they do not. Reads them at once when they are not in yet, also before the launch
// has asked for them: the list's tree is never parsed on the main thread to answer a star.
const KeptIds* answeringKeptIds(BaseUserFavoriteModel& model, const std::shared_ptr<VXRBaseModel>& list,
                                const std::string& dataId) {
    const std::string kind = model.className();
    if (!list || list->holdsDataForDataId(dataId)) {
        dropKeptIds(kind);
        return nullptr;
    }
    KeptIds& kept = keptIdsFor(kind, list, dataId);
    startKeptIdsRead(kind);
    if (kept.reading) {
        // The read is the queue's, behind the writes posted before it.
        VXRBaseModel::waitForPersistentWrites();
        takeKeptIds(kind, kept.reading);
    }
    return kept.in ? &kept : nullptr;
}

void postFavoriteChanged(const BaseUserFavoriteModel& model) {
    orv::NotificationCenter::defaultCenter().post(kNotification_UserFavorite_Changed, nullptr,
                                                  orv::Json{{"model", model.className()}});
}

// Follows the sign-in for the favourite lists and tells of the changes that replies bring:
// after each request of a list model that succeeded, the favourite ids of the kinds kept in
// that list model are compared with those last seen (a reply changes no other list).
class FavoriteSignInFollower : public sdk::KSVDataObserver {
public:
    void start(const std::shared_ptr<FavoriteSignInFollower>& self) {
        for (const auto& model : BaseUserFavoriteModel::allModels()) {
            auto list = model ? model->modelOfUserFavorite() : nullptr;
            if (!list) continue;
            // A list held already is read as it is; a kept one is not parsed here: its ids come
            // on a later turn (keptIdsTaken).
            if (list->holdsDataForDataId(model->dataIdOfUserFavorite()))
                seen_[model->className()] = favoriteIdsOf(*model);
            else
                readKeptIds(*model);
            sdk::KSVDataModel::addDataObserverForCategory(self, list->className());
        }
        auto& center = orv::NotificationCenter::defaultCenter();
        std::weak_ptr<FavoriteSignInFollower> weak = self;
        center.addObserver(orv::WeakReference(self), sdk::kSDK_Notify_UserDidLogout, [weak](const orv::Notification&) {
            if (auto me = weak.lock()) me->signedOut();
        });
        // A sign-in fetches the user's favourites of every kind: each page's star shows what
        // the service holds from then on, and offline what was last known (the lists keep
        // their persistent copies), so that a tap on a favourite never tries to add it again.
        center.addObserver(orv::WeakReference(self), sdk::kSDK_Notify_UserDidLogin,
                           [](const orv::Notification&) { refreshFavoritesFromService(); });
        // So does a launch signed in: a change the service took whose kept copy could not be
        // written (a full disk) is read again, and the stars show what the taps said.
        if (sdk::KSVSdkEnvironment::sharedInstance()->hasLogin()) refreshFavoritesFromService();
    }

    void requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task, bool success,
                                const orv::ErrorPtr&) override {
        if (!success || !task || !task->dataIdentifier()) return;
        const std::string& category = task->dataIdentifier()->dataCategoryName();
        for (const auto& model : BaseUserFavoriteModel::allModels()) {
            auto list = model ? model->modelOfUserFavorite() : nullptr;
            if (!list || list->className() != category) continue;
            // A reply that changes the favourite list leaves it held (it is read to be changed):
            // one not held is as it was, and is not read here.
            if (!list->holdsDataForDataId(model->dataIdOfUserFavorite())) continue;
            auto ids = favoriteIdsOf(*model);
            // Before the kept ids are in, the list's change is not known: it is told.
            auto seen = seen_.find(model->className());
            if (seen != seen_.end() && ids == seen->second) continue;
            seen_[model->className()] = std::move(ids);
            dropKeptIds(model->className());
            postFavoriteChanged(*model);
        }
    }
    bool respondsToRequestFinishedWithModel() const override { return false; }

    void clearedOrChanged(BaseUserFavoriteModel& model) { seen_[model.className()] = favoriteIdsOf(model); }
    // The kept ids of a kind are the list as the follower first sees it, unless a reply came first.
    void keptIdsTaken(const std::string& kind, const std::vector<std::string>& ids) { seen_.try_emplace(kind, ids); }

private:
    static void refreshFavoritesFromService() {
        if (auto model = ListMddModel::managedModelInstance()) model->requestRefresh(model->argParamsOfUserFavorite());
        if (auto model = ListPoiModel::managedModelInstance()) model->requestRefresh(model->argParamsOfUserFavorite());
        if (auto model = ListTravelNoteModel::managedModelInstance())
            model->requestRefresh(model->argParamsOfUserFavorite());
        if (auto model = ListSaleModel::managedModelInstance()) model->requestRefresh(model->argParamsOfUserFavorite());
    }

    void signedOut() {
        for (const auto& model : BaseUserFavoriteModel::allModels())
            if (model) model->clearUserFavorites();
    }

    std::map<std::string, std::vector<std::string>> seen_;
};

std::shared_ptr<FavoriteSignInFollower>& favoriteFollower() {
    static auto* follower = new std::shared_ptr<FavoriteSignInFollower>();
    return *follower;
}

void favoriteListChanged(BaseUserFavoriteModel& model) {
    dropKeptIds(model.className());
    if (auto& follower = favoriteFollower()) follower->clearedOrChanged(model);
    postFavoriteChanged(model);
}

void keptIdsTaken(const std::string& kind, const std::vector<std::string>& ids) {
    if (auto& follower = favoriteFollower()) follower->keptIdsTaken(kind, ids);
}
}  // namespace

bool VXRIsFavoriteNotKeptError(const orv::ErrorPtr& error) {
    return error && error->domain == kUserFavoriteErrorDomain && error->code == kUserFavoriteNotKept;
}

std::shared_ptr<BaseUserFavoriteModel> BaseUserFavoriteModel::defaultModelOfClass(
    const std::string& className) {
    static std::once_flag once;
    static std::map<std::string, std::shared_ptr<BaseUserFavoriteModel>>* models = nullptr;
    static std::mutex* mutex = nullptr;
    std::call_once(once, [] {
        models = new std::map<std::string, std::shared_ptr<BaseUserFavoriteModel>>();
        mutex = new std::mutex();
    });
    std::lock_guard lock(*mutex);
    auto& model = (*models)[className];
    if (!model) model = orv::ClassRegistry::create<BaseUserFavoriteModel>(className);
    return model;
}

std::string BaseUserFavoriteModel::requestApi() {
    ORV_DCHECK_MAIN_THREAD();
    throw VXRNotImplemented("[" + className() + "]requestApi:");
}
orv::Json BaseUserFavoriteModel::argParamsOfAddIds(const std::vector<std::string>&) {
    ORV_DCHECK_MAIN_THREAD();
    throw VXRNotImplemented("[" + className() + "]argParamsOfAddIds:");
}
orv::Json BaseUserFavoriteModel::argParamsOfRemoveIds(const std::vector<std::string>&) {
    ORV_DCHECK_MAIN_THREAD();
    throw VXRNotImplemented("[" + className() + "]argParamsOfRemoveIds:");
}
std::shared_ptr<VXRBaseModel> BaseUserFavoriteModel::modelOfUserFavorite() {
    ORV_DCHECK_MAIN_THREAD();
    throw VXRNotImplemented("[" + className() + "]modelOfUserFavorite:");
}
std::string BaseUserFavoriteModel::dataIdOfUserFavorite() {
    ORV_DCHECK_MAIN_THREAD();
    throw VXRNotImplemented("[" + className() + "]dataIdOfUserFavorite:");
}

orv::Json BaseUserFavoriteModel::favoriteParams(const char* type, const char* act,
                                                const std::vector<std::string>& ids) {
    return orv::Json{{"type", type}, {"act", act}, {"ids", VXRJoinIds(ids)}};
}

std::shared_ptr<KSVHttpRequest> BaseUserFavoriteModel::requestAdd(
    const std::shared_ptr<BaseItemWithId>& item, Completion completion) {
    ORV_DCHECK_MAIN_THREAD();
    return sendFavorite(item, true, std::move(completion));
}

std::shared_ptr<KSVHttpRequest> BaseUserFavoriteModel::requestRemove(
    const std::shared_ptr<BaseItemWithId>& item, Completion completion) {
    ORV_DCHECK_MAIN_THREAD();
    return sendFavorite(item, false, std::move(completion));
}

std::shared_ptr<KSVHttpRequest> BaseUserFavoriteModel::sendFavorite(
    const std::shared_ptr<BaseItemWithId>& item, bool add, Completion completion) {
    if (!item) {
        if (completion) completion(false, VXRArgumentError("参数为空"));
        return nullptr;
    }
    const std::string id = item->id();
    auto request = KSVHttpRequest::dataRequest();
    request->setHttpMethod(KSVHttpMethodPost);
    request->setRequestApi(requestApi());
    orv::Json params = add ? argParamsOfAddIds({id}) : argParamsOfRemoveIds({id});
    for (auto it = params.begin(); it != params.end(); ++it)
        request->requestParams()[it.key()] = it.value();
    auto self = std::static_pointer_cast<BaseUserFavoriteModel>(shared_from_this());
    request->setRequestCompleteCallback([self, item, id, add, completion](const std::string&, const std::shared_ptr<KSVJson>& json,
                                                                        const orv::ErrorPtr& transport) {
        orv::ErrorPtr error = transport ? transport : KSVServiceUtils::parseKSVServiceError(json);
        if (error) {
            if (completion) completion(false, error);
            return;
        }
        auto model = self->modelOfUserFavorite();
        const std::string dataId = self->dataIdOfUserFavorite();
        if (model) {
            if (add) {
                if (!self->isFavorite(id)) model->insertAheadModelItem(item, dataId);
            } else {
                model->deleteItemForDataId(dataId, [&](const std::shared_ptr<BaseItem>& favorite,
                                                       size_t, bool&) {
                    return favoriteIdOf(favorite) == id;
                });
            }
        }
        favoriteListChanged(*self);
        if (completion) completion(true, nullptr);
    });
    // A change the service takes is kept on the device too, and a relaunch without the
    // service shows the kept copy: a change this device cannot keep (a full disk, a home that
    // takes no writes) would come back as it was before. So the kept copy is written first,
    // and when it cannot be, the change fails and the service is not asked. One whose copy
    // fails later (the disk filled meanwhile) is held in memory and written again.
    keepUserFavorites([request, completion = std::move(completion)](const orv::ErrorPtr& failure) {
        if (request->isCancelled()) return;
        if (failure) {
            if (!completion) return;
            const orv::Json info{{"message", "the favourites cannot be kept on this device: " + orv::reasonOf(failure)}};
            completion(false, orv::withStorageCause(orv::makeError(kUserFavoriteErrorDomain, kUserFavoriteNotKept, info),
                                                    failure));
            return;
        }
        if (!KSVHttpEngine::sharedInstance()->addRequest(request) && completion)
            completion(false, orv::makeError(kUserFavoriteErrorDomain, kUserFavoriteNotSent,
                                             orv::Json{{"message", "the request engine did not take the favourite"}}));
    });
    return request;
}

void BaseUserFavoriteModel::keepUserFavorites(std::function<void(orv::ErrorPtr failure)> done) {
    ORV_DCHECK_MAIN_THREAD();
    auto model = modelOfUserFavorite();
    if (!model) {
        if (done) orv::dispatchMain([done] { done(nullptr); });
        return;
    }
    const std::string dataId = dataIdOfUserFavorite();
    model->holdPersistentCopyUntilWritten(dataId);
    model->persistentCurrentDataToCache(dataId, std::move(done));
}

bool BaseUserFavoriteModel::isFavorite(const std::string& itemId) {
    ORV_DCHECK_MAIN_THREAD();
    const std::string dataId = dataIdOfUserFavorite();
    if (const KeptIds* kept = answeringKeptIds(*this, modelOfUserFavorite(), dataId)) return kept->lookup.count(itemId) > 0;
    for (const auto& item : listItem())
        if (favoriteIdOf(item) == itemId) return true;
    return false;
}

ItemArray BaseUserFavoriteModel::listItem() {
    ORV_DCHECK_MAIN_THREAD();
    auto model = modelOfUserFavorite();
    return model ? model->listModelItemForDataId(dataIdOfUserFavorite()) : ItemArray{};
}

std::vector<std::shared_ptr<BaseUserFavoriteModel>> BaseUserFavoriteModel::allModels() {
    return {UserPoiModel::defaultModel(), UserTravelNoteModel::defaultModel(), UserSaleModel::defaultModel(),
            UserMddModel::defaultModel()};
}

void BaseUserFavoriteModel::followSignIn() {
    auto& follower = favoriteFollower();
    if (follower) return;
    // A favourite list's kept copy that fails to be written (a full disk) is held in memory
    // and written again until it is.
    for (const auto& model : allModels())
        if (auto list = model ? model->modelOfUserFavorite() : nullptr)
            list->holdPersistentCopyUntilWritten(model->dataIdOfUserFavorite());
    follower = std::make_shared<FavoriteSignInFollower>();
    follower->start(follower);
}

void BaseUserFavoriteModel::clearUserFavorites() {
    ORV_DCHECK_MAIN_THREAD();
    auto model = modelOfUserFavorite();
    if (!model) return;
    model->deleteItemForDataId(dataIdOfUserFavorite(), [](const std::shared_ptr<BaseItem>&, size_t, bool&) { return true; });
    favoriteListChanged(*this);
}

void BaseUserFavoriteModel::observeChanges(const orv::WeakReference& owner, std::function<void()> changed) {
    ORV_DCHECK_MAIN_THREAD();
    if (!changed) return;
    orv::NotificationCenter::defaultCenter().addObserver(
        owner, kNotification_UserFavorite_Changed,
        [kind = className(), changed = std::move(changed)](const orv::Notification& note) {
            if (note.userInfo().value("model", "") == kind) changed();
        });
}

// ---- the four kinds -------------------------------------------------------------------------

#define VXR_FAVORITE_MODEL_NAMES(Type, Code, ListModel)                                         \
    std::string Type::requestApi() { return "/nb/orvianta/favorite.php"; }                     \
    orv::Json Type::argParamsOfAddIds(const std::vector<std::string>& ids) {                   \
        return favoriteParams(Code, "1", ids);                                                 \
    }                                                                                          \
    orv::Json Type::argParamsOfRemoveIds(const std::vector<std::string>& ids) {                \
        return favoriteParams(Code, "0", ids);                                                 \
    }                                                                                          \
    std::shared_ptr<VXRBaseModel> Type::modelOfUserFavorite() {                                \
        return ListModel::managedModelInstance();                                              \
    }                                                                                          \
    std::string Type::dataIdOfUserFavorite() {                                                 \
        auto model = ListModel::managedModelInstance();                                        \
        return model ? model->dataIdOfUserFavorite() : std::string();                          \
    }

VXR_FAVORITE_MODEL_NAMES(UserPoiModel, "3", ListPoiModel)
VXR_FAVORITE_MODEL_NAMES(UserTravelNoteModel, "7", ListTravelNoteModel)
VXR_FAVORITE_MODEL_NAMES(UserSaleModel, "9", ListSaleModel)
VXR_FAVORITE_MODEL_NAMES(UserMddModel, "10", ListMddModel)

// ---- UserPoiModel groupings -------------------------------------------------------------------

std::optional<std::vector<std::shared_ptr<PoiItem>>> UserPoiModel::listPoiItemByMddid(
    const std::optional<std::string>& mddid) {
    ORV_DCHECK_MAIN_THREAD();
    if (!mddid) return std::nullopt;
    std::vector<std::shared_ptr<PoiItem>> out;
    for (const auto& poi : itemsOfClass<PoiItem>(listItem()))
        if (poi && poi->mddid() == *mddid) out.push_back(poi);
    return out;
}

std::vector<std::shared_ptr<MddItem>> UserPoiModel::listMddItem() {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<MddItem>> out;
    std::vector<std::string> seen;
    for (const auto& poi : itemsOfClass<PoiItem>(listItem())) {
        if (!poi) continue;
        const std::string mddid = poi->mddid();
        if (std::find(seen.begin(), seen.end(), mddid) != seen.end()) continue;
        seen.push_back(mddid);
        out.push_back(BaseItem::withDictionary<MddItem>(
            orv::Json{{"id", mddid}, {"name", poi->mddname()}}));
    }
    return out;
}

std::vector<std::string> UserPoiModel::listTypeByMddid(const std::optional<std::string>& mddid) {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::string> types;
    for (const auto& poi : listPoiItemByMddid(mddid).value_or(std::vector<std::shared_ptr<PoiItem>>{})) {
        const std::string type = poi->type_id();
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
    return types;
}

std::vector<std::shared_ptr<PoiItem>> UserPoiModel::listPoiItemByMddid(
    const std::optional<std::string>& mddid, const std::string& type) {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<PoiItem>> out;
    for (const auto& poi : listPoiItemByMddid(mddid).value_or(std::vector<std::shared_ptr<PoiItem>>{}))
        if (poi->type_id() == type) out.push_back(poi);
    return out;
}

}  // namespace orv::store
