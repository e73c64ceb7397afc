#pragma once
// The list model catalogue: one VXRListModel subclass per list the service serves, each with
// its service path, item class and variants (a parameter operation argParamsOf...() and the
// matching data identifier dataIdOf...(), which is dataIdOfParams() of exactly those
// parameters). Type codes are sent as decimal texts.
//
// Beyond the list model: four models keep the user's favourite list (variant "type" 0) in
// step with the "favorite_status" flag their replies carry; four write what they receive
// into the main catalog database; six fetch items by identifiers in a one-shot request.
//
// Thread-safety: as VXRListModel. Pages are stored, and their favourite keeping and catalog
// writes run, on the engine's parse thread under the model's lock; items-by-ids completions
// and their side effects run on the main thread.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "store/Namespace.h"
#include "store/models/VXRListModel.h"

namespace orv::store { class MddItem; }

namespace orv::store {

using VXROptionalId = std::optional<std::string>;
using VXROptionalIds = std::optional<std::vector<std::string>>;

// Favourite keeping shared by the models with favourites. A non-empty "favorite_status" is a
// truth value (boolValue); an empty one says nothing. Adds run before removals. Nothing is
// kept while nobody is signed in. Flags that the kept favourite list already says (its ids, read
// without parsing it, while the model does not hold it) leave the list unread.
class VXRFavoriteKeeping {
public:
    static void cacheUserFavoriteItemsIfNeeded(VXRBaseModel& model, const std::string& favoriteDataId,
                                               const ItemArray& items);
    // Each item whose id the favourite list lacks goes to its front (so several new ones end
    // up in reverse order of the reply).
    static void cacheAddItems(VXRBaseModel& model, const std::string& favoriteDataId,
                              const ItemArray& items);
    // Removes every favourite whose id is the id of one of the items.
    static void cacheDeleteItems(VXRBaseModel& model, const std::string& favoriteDataId,
                                 const ItemArray& items);
};

// The user's favourite list of such a model is read whole from its kept copy: pages, taps and
// the favourite flags of other lists grow it past what one reply lists, and it is the one record
// of the user's favourites (a copy cut there would lose the rest when written back).
#define VXR_FAVORITE_KEEPING_OPERATIONS                                                       \
    size_t maxCountOfKeptListData(const std::string& dataId) override {                       \
        return dataId == dataIdOfUserFavorite() ? std::numeric_limits<size_t>::max()         \
                                                : maxCountOfListData();                       \
    }                                                                                         \
    void cacheUserFavoriteItemsIfNeeded(const ItemArray& items) {                             \
        VXRFavoriteKeeping::cacheUserFavoriteItemsIfNeeded(*this, dataIdOfUserFavorite(), items); \
    }                                                                                         \
    void cacheAddItems(const ItemArray& items) {                                              \
        VXRFavoriteKeeping::cacheAddItems(*this, dataIdOfUserFavorite(), items);              \
    }                                                                                         \
    void cacheDeleteItems(const ItemArray& items) {                                           \
        VXRFavoriteKeeping::cacheDeleteItems(*this, dataIdOfUserFavorite(), items);           \
    }

class ListSaleModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListSaleModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/orvianta/sale.php"
    std::string classOfItem() override;  // SaleItem
    std::string dataIdOfRecommend();
    std::string dataIdOfUserFavorite();
    orv::Json argParamsOfRecommend();     // {type: "1"}
    orv::Json argParamsOfUserFavorite();  // {type: "0"}
    // Type "2"; SaleItem results, favourite keeping.
    std::shared_ptr<KSVHttpRequest> requestListByIds(const std::vector<std::string>& ids,
                                                     ListCompletion completion);
    VXR_FAVORITE_KEEPING_OPERATIONS
};

class ListTravelNoteModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListTravelNoteModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/orvianta/travelnote.php"
    std::string classOfItem() override;  // TravelNoteItem
    // Every page also runs the favourite keeping.
    bool processServiceSuccRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& data,
                                   const std::shared_ptr<KSVHttpTask>& task) override;
    std::string dataIdOfUserFavorite();
    std::string dataIdOfMddid(const VXROptionalId& mddid);
    std::string dataIdOfIds(const VXROptionalIds& ids);
    std::string dataIdOfSearch(const VXROptionalId& keyword);
    std::string dataIdOfRecommend();
    orv::Json argParamsOfUserFavorite();                    // {type: "0"}
    orv::Json argParamsOfMddid(const VXROptionalId& mddid);  // {type: "1", mddid}; null without id
    orv::Json argParamsOfIds(const VXROptionalIds& ids);     // {type: "2", ids}; type alone without
    orv::Json argParamsOfSearch(const VXROptionalId& keyword);  // {type: "3", keyword}
    orv::Json argParamsOfRecommend();                       // {type: "4"}
    // Type "2"; the items and the favourite keeping also with an error.
    std::shared_ptr<KSVHttpRequest> requestListByIds(const std::vector<std::string>& ids,
                                                     ListCompletion completion);
    VXR_FAVORITE_KEEPING_OPERATIONS
};

class ListMddModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListMddModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/orvianta/mdd.php"
    std::string classOfItem() override;  // MddItem
    // Every page also goes into the catalog (destinations).
    bool processServiceSuccRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& data,
                                   const std::shared_ptr<KSVHttpTask>& task) override;
    std::string dataIdOfInland();
    std::string dataIdOfInternational();
    orv::Json argParamsOfInland();         // {type: "1"}
    orv::Json argParamsOfInternational();  // {type: "2"}
    std::string dataIdOfUserFavorite();
    std::string dataIdOfSearch(const VXROptionalId& keyword);
    std::string dataIdOfMddTab();
    std::string dataIdOfSubMdd(const VXROptionalId& mddid);
    std::string dataIdOfHot();
    orv::Json argParamsOfUserFavorite();                       // {type: "0"}
    orv::Json argParamsOfSearch(const VXROptionalId& keyword);  // {type: "3", keyword}
    orv::Json argParamsOfMddTab();                             // {type: "5"}
    orv::Json argParamsOfSubMdd(const VXROptionalId& mddid);    // {type: "6", mddid}; no key without id
    orv::Json argParamsOfHot();                                // {type: "8"}
    ItemArray listOfUserFavorite() { return listModelItemForDataId(dataIdOfUserFavorite()); }
    ItemArray listOfSearch(const VXROptionalId& keyword) { return listModelItemForDataId(dataIdOfSearch(keyword)); }
    ItemArray listOfMddTab() { return listModelItemForDataId(dataIdOfMddTab()); }
    ItemArray listOfSubMdd(const VXROptionalId& mddid) { return listModelItemForDataId(dataIdOfSubMdd(mddid)); }
    // Type "7"; into the catalog too; favourite keeping.
    std::shared_ptr<KSVHttpRequest> requestListByIds(const std::vector<std::string>& ids,
                                                     ListCompletion completion);
    VXR_FAVORITE_KEEPING_OPERATIONS
};

// The guide catalog's scale: the guides a reply may list and the catalog keeps, twice what the
// search of the downloaded guides is built for (10,000 titles).
inline constexpr size_t kMaxGuideCount = 20000;

class ListBookGroupModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListBookGroupModel, VXRListModel)

public:
    // Each group holds at least one guide of the catalog.
    size_t maxCountOfListData() override { return kMaxGuideCount; }
    std::string requestApi() override;  // "/nb/orvianta/book_group.php"
    std::string classOfItem() override;  // BookGroupItem
    // The books of every group of every page go into the catalog.
    bool processServiceSuccRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& data,
                                   const std::shared_ptr<KSVHttpTask>& task) override;
    std::string dataIdOfAll();
    std::string dataIdOfIds(const VXROptionalIds& ids);
    orv::Json argParamsOfAll();                          // {type: "0"}
    orv::Json argParamsOfIds(const VXROptionalIds& ids);  // {type: "1", ids ("" without)}
};

class ListThemeModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListThemeModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/orvianta/theme.php"
    std::string classOfItem() override;  // ThemeItem
    std::string dataId();
    orv::Json argParams();  // {type: "1"}
    // Type "2"; the items also with an error.
    std::shared_ptr<KSVHttpRequest> requestListByIds(const std::vector<std::string>& ids,
                                                     ListCompletion completion);
};

class ListBookModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListBookModel, VXRListModel)

public:
    size_t maxCountOfListData() override { return kMaxGuideCount; }
    std::string requestApi() override;  // "/nb/orvianta/book.php"
    std::string classOfItem() override;  // BookItem
    // Every page also goes into the catalog (books).
    bool processServiceSuccRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& data,
                                   const std::shared_ptr<KSVHttpTask>& task) override;
    std::string dataIdOfMddid(const VXROptionalId& mddid);
    std::string dataIdOfIds(const VXROptionalIds& ids);
    std::string dataIdOfGroupId(const VXROptionalId& groupId);
    std::string dataIdOfSearch(const VXROptionalId& keyword);
    orv::Json argParamsOfMddid(const VXROptionalId& mddid);      // {type: "3", mddid}
    orv::Json argParamsOfIds(const VXROptionalIds& ids);         // {type: "1", ids ("" without)}
    orv::Json argParamsOfGroupId(const VXROptionalId& groupId);  // {type: "2", book_group_id}
    orv::Json argParamsOfSearch(const VXROptionalId& keyword);   // {type: "4", keyword}
    // Type "1"; into the catalog, and requested books missing from the reply removed from it.
    // `stored`, when given, is told before `completion` whether a reply came and all of it
    // reached the catalog.
    std::shared_ptr<KSVHttpRequest> requestListByIds(const std::vector<std::string>& ids,
                                                     ListCompletion completion,
                                                     std::function<void(bool stored)> stored = {});
};

class ListPoiImagesModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListPoiImagesModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/orvianta/poi_image.php"
    std::string classOfItem() override;  // PoiImageItem
    std::string dataIdOfPoiId(const VXROptionalId& poiId);
    orv::Json argParamsOfPoiId(const VXROptionalId& poiId);  // {poi_id}
};

class ListPoiCommentsModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListPoiCommentsModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/orvianta/poi_comment.php"
    std::string classOfItem() override;  // PoiCommentItem
    std::string dataIdOfPoiId(const VXROptionalId& poiId);
    orv::Json argParamsOfPoiId(const VXROptionalId& poiId);  // {poi_id}
};

class ListAdvertiseModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListAdvertiseModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/public/ads.php"
    std::string classOfItem() override;  // AdsItem
    std::string dataId();
    orv::Json argParams();  // {size_type: "1", width: "608", height: "242"}
};

class ListAppWallModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListAppWallModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/public/appwall.php"
    std::string classOfItem() override;  // AppWallItem
    std::string dataId();  // "0"
    orv::Json argParams();
};

class ListRecommendGroupModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListRecommendGroupModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/orvianta/recommend_group.php"
    std::string classOfItem() override;  // RecommendGroupItem
    std::string dataId();  // "0"
    orv::Json argParams();
};

class ListPoiModel : public VXRListModel {
    KSV_DATA_MODEL_CLASS(ListPoiModel, VXRListModel)

public:
    std::string requestApi() override;  // "/nb/orvianta/poi.php"
    std::string classOfItem() override;  // PoiItem
    // Every page also runs the favourite keeping.
    bool processServiceSuccRawData(const std::string& rawData, const std::shared_ptr<KSVJson>& data,
                                   const std::shared_ptr<KSVHttpTask>& task) override;
    std::string dataIdOfUserFavorite();
    std::string dataIdOfMddid(const VXROptionalId& mddid, const VXROptionalId& poiType);
    orv::Json argParamsOfUserFavorite();  // {type: "0"}
    // {type: "2", mddid, type_id} ("" for each one not given)
    orv::Json argParamsOfMddid(const VXROptionalId& mddid, const VXROptionalId& poiType);
    // Type "1"; into the catalog (places); favourite keeping.
    std::shared_ptr<KSVHttpRequest> requestListByIds(const std::vector<std::string>& ids,
                                                     ListCompletion completion);
    VXR_FAVORITE_KEEPING_OPERATIONS
};

}  // namespace orv::store
