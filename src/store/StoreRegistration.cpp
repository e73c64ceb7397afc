#include "store/StoreRegistration.h"

#include <mutex>

#include "platform/foundation/ClassRegistry.h"
#include "store/items/BookItem.h"
#include "store/items/ContentItems.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/items/TravelNoteItem.h"
#include "store/items/UserItem.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "store/models/VXRBaseModel.h"

namespace orv::store {

namespace {
template <class T>
void registerItem() {
    orv::registerClass<T>();
    BaseItem::installGetters<T>();
}

template <class... T>
void registerItems() {
    (registerItem<T>(), ...);
}
template <class... T>
void registerModels() {
    (orv::registerClass<T>(), ...);
}
}  // namespace

void orv_store_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv::registerClass<BaseItem>();
        // Nested and element classes first is not required (lookups happen at read time),
        // but every class is registered before any getter runs.
        registerItems<BaseItemWithId, MddItem, MddModuleItem, BookItem, BookGroupItem, PoiItem,
                      PoiCommentItem, PoiImageItem, UserItem, PoiListItem, PoiProductItem,
                      PoiProductSupplierItem, HotelPriceItem, HotelFacilitieItem, PhoneItem,
                      TagItem, PoiBadgeItem, WeatherItem, ThemeItem, AdsItem, AppWallItem,
                      RecommendGroupItem, RecommendItem, TopListItem, TopListChildItem,
                      TravelNoteItem, SaleItem, RandomItem>();
        // Models: the data center makes list models by class name, the favourite models are
        // kept per class name.
        orv::registerClass<RequestStatus>();
        registerModels<VXRBaseModel, VXRListModel, ListSaleModel, ListTravelNoteModel,
                       ListMddModel, ListBookGroupModel, ListThemeModel, ListBookModel,
                       ListPoiImagesModel, ListPoiCommentsModel, ListAdvertiseModel,
                       ListAppWallModel, ListRecommendGroupModel, ListPoiModel,
                       BaseUserFavoriteModel, UserPoiModel, UserTravelNoteModel, UserSaleModel,
                       UserMddModel>();
    });
}

}  // namespace orv::store
