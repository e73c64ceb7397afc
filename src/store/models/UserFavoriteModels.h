#pragma once
// Favourite models: send the add and remove requests of "/nb/orvianta/favorite.php" and, once
// the service accepted one, change the matching favourite list of the list model at once, so
// that every screen sees the change without a refresh. BaseUserFavoriteModel holds the logic;
// each subclass names its type code and its list model. UserPoiModel also groups the
// favourite places by destination and place type.
//
// The favourite lists of the list models are the one record of the signed-in user's
// favourites (the wish list among them): every screen reads them there and hears of each
// change through kNotification_UserFavorite_Changed. followSignIn() (once, at launch) empties
// them at sign-out and fetches them from the service at sign-in and at a launch signed in.
//
// The parameters go out as they are (no URL escaping, unlike list models); the request is
// signed like every other, with the signed-in user's token when there is one.
//
// Thread-safety: main thread only; completions run on the main thread, where they edit the
// favourite list under its model's lock.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/Namespace.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/WeakReference.h"
#include "store/items/BaseItem.h"

namespace orv::sdk { class KSVHttpRequest; }
namespace orv::store { class MddItem; }
namespace orv::store { class PoiItem; }
namespace orv::store { class VXRBaseModel; }

namespace orv::store {

// Posted on the main thread, no object, user info {"model": the favourite model's class name,
// e.g. "UserMddModel"}, when a favourite list has changed: an add or a removal the service
// took, a list from the service that differs from the one held (a refresh, or the favourite
// marks of another list), or the lists emptied at sign-out. The first two are told once
// followSignIn() has run; adds and removals always.
inline constexpr const char* kNotification_UserFavorite_Changed = "kNotification_UserFavorite_Changed";

// The error of a favourite change that this device could not keep (the favourite list's kept
// copy could not be written): the change was not sent. Its user info's "message" says why, and
// it carries the disk's fault when that was the cause (orv::storageFaultOf).
inline constexpr const char* kUserFavoriteErrorDomain = "UserFavorite";
inline constexpr int64_t kUserFavoriteNotKept = 1;
// The error of a favourite change the request engine would not take (none was sent).
inline constexpr int64_t kUserFavoriteNotSent = 2;
// Whether the error is that of a change this device could not keep (above).
bool VXRIsFavoriteNotKeptError(const orv::ErrorPtr& error);

class BaseUserFavoriteModel : public orv::Object {
    ORV_CLASS(BaseUserFavoriteModel, orv::Object)

public:
    // Main thread: (success, error or null).
    using Completion = std::function<void(bool success, const orv::ErrorPtr& error)>;

    // The one instance of the named class, made on first use and kept for the process.
    static std::shared_ptr<BaseUserFavoriteModel> defaultModelOfClass(const std::string& className);

    // The naming operations; each throws VXRNotImplemented unless a subclass supplies it.
    virtual std::string requestApi();
    virtual orv::Json argParamsOfAddIds(const std::vector<std::string>& ids);
    virtual orv::Json argParamsOfRemoveIds(const std::vector<std::string>& ids);
    virtual std::shared_ptr<VXRBaseModel> modelOfUserFavorite();
    virtual std::string dataIdOfUserFavorite();

    // No item: the completion gets (false, "参数为空" error) at once, nothing is sent and the
    // answer is null. Otherwise the answer is the request, which goes to the engine once the
    // favourite list's kept copy has been written anew, off the main thread (a request
    // cancelled meanwhile never goes): when it cannot be (a full disk), nothing is sent and
    // the completion gets (false, a kUserFavoriteNotKept error). On success the item goes to
    // the front of the favourite list unless it is already there.
    std::shared_ptr<KSVHttpRequest> requestAdd(const std::shared_ptr<BaseItemWithId>& item,
                                               Completion completion);
    // The same; on success every favourite with the item's id is removed.
    std::shared_ptr<KSVHttpRequest> requestRemove(const std::shared_ptr<BaseItemWithId>& item,
                                                  Completion completion);
    // Whether the favourite list holds the id. Before the list itself is read, the ids of its
    // kept copy answer, every one of them, read off the main thread after the launch
    // (followSignIn); asked before they are in (before followSignIn too), it reads them at once
    // and waits for them. It never parses the kept list on the main thread.
    bool isFavorite(const std::string& itemId);
    // The favourite list, read from its kept copy when not held yet.
    ItemArray listItem();

    // Writes the favourite list's kept copy again, off the main thread, then tells `done` on
    // the main thread null when it could be written, else the failed write's error.
    void keepUserFavorites(std::function<void(orv::ErrorPtr failure)> done);

    // The four kinds (places, travel notes, sales, destinations).
    static std::vector<std::shared_ptr<BaseUserFavoriteModel>> allModels();
    // Once per process (later calls do nothing): at every sign-out each favourite list is
    // emptied (with its kept copy), at every sign-in, and now when signed in already, the
    // favourite lists of the four kinds are fetched again (the service's record is the one
    // that counts: a kept copy whose write failed is mended so), and every change of a
    // favourite list that a reply brings is told (above); the kept copies are held in memory
    // when their writes fail, until one succeeds (CacheDB::holdUntilWritten). No kept list is
    // parsed here: once the launch has settled, the ids of each kind whose list is not held by
    // then are read from its kept copy on the queue of the persistent copies and taken in on a
    // later turn, for isFavorite(). Main thread.
    static void followSignIn();
    // Empties this kind's favourite list and its kept copy, and tells of it.
    void clearUserFavorites();
    // Calls `changed` each time this kind's favourite list has changed (the notice above),
    // while `owner` lives: a screen that shows an item of the kind follows it so.
    void observeChanges(const orv::WeakReference& owner, std::function<void()> changed);

protected:
    // {type, act, ids}
    static orv::Json favoriteParams(const char* type, const char* act,
                                    const std::vector<std::string>& ids);

private:
    std::shared_ptr<KSVHttpRequest> sendFavorite(const std::shared_ptr<BaseItemWithId>& item,
                                                 bool add, Completion completion);
};

#define VXR_FAVORITE_MODEL(Type)                                                             \
    ORV_CLASS(Type, BaseUserFavoriteModel)                                                   \
public:                                                                                      \
    static std::shared_ptr<Type> defaultModel() {                                            \
        return std::dynamic_pointer_cast<Type>(defaultModelOfClass(staticClassName()));      \
    }                                                                                        \
    std::string requestApi() override;                                                       \
    orv::Json argParamsOfAddIds(const std::vector<std::string>& ids) override;               \
    orv::Json argParamsOfRemoveIds(const std::vector<std::string>& ids) override;            \
    std::shared_ptr<VXRBaseModel> modelOfUserFavorite() override;                            \
    std::string dataIdOfUserFavorite() override;

// Favourite places: type 3, ListPoiModel.
class UserPoiModel : public BaseUserFavoriteModel {
    VXR_FAVORITE_MODEL(UserPoiModel)

public:
    // The favourite places of the destination, in list order; nothing without an id.
    std::optional<std::vector<std::shared_ptr<PoiItem>>> listPoiItemByMddid(
        const std::optional<std::string>& mddid);
    // One MddItem {id, name} per distinct "mddid", in order of first appearance, named after
    // the "mddname" of its first place.
    std::vector<std::shared_ptr<MddItem>> listMddItem();
    // The distinct "type_id" texts of the destination's places, in order of first appearance.
    std::vector<std::string> listTypeByMddid(const std::optional<std::string>& mddid);
    std::vector<std::shared_ptr<PoiItem>> listPoiItemByMddid(const std::optional<std::string>& mddid,
                                                            const std::string& type);
};

// Favourite travel notes: type 7, ListTravelNoteModel.
class UserTravelNoteModel : public BaseUserFavoriteModel {
    VXR_FAVORITE_MODEL(UserTravelNoteModel)
};

// Favourite sales: type 9, ListSaleModel.
class UserSaleModel : public BaseUserFavoriteModel {
    VXR_FAVORITE_MODEL(UserSaleModel)
};

// Want-to-go destinations: type 10, ListMddModel.
class UserMddModel : public BaseUserFavoriteModel {
    VXR_FAVORITE_MODEL(UserMddModel)
};

}  // namespace orv::store
