// The catalogue's frame: the page-name table, the place-type names, the guide lookup and the
// trigger path. The event operations are in VXRClickEvents.cpp.
#include "app/click/VXRClickHelper.h"

#include <map>

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickTrigger.h"
#include "sdk/click/KSVClick.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DownloadBookModelInterface.h"
#include "store/items/BookItem.h"

namespace orv::app {

namespace {

// Null means not built yet, and pageNameOfViewController() relies on that to build the table on
// demand. The test and the build are not locked, which is why the main-thread rule matters here.
std::unique_ptr<std::map<std::string, std::string>> gPageNames;

// Copies the top level of from over into, so a later merge wins: {"k":"1","m":"2"} followed by
// {"k":"9"} gives {"k":"9","m":"2"}. A nested object would be replaced whole, not joined.
void mergeInto(orv::Json& into, const orv::Json& from) {
    // A block may return null for no attributes, and that leaves into as it was. Arrays and
    // scalars are passed over too, since they have no keys to copy.
    if (!from.is_object()) return;
    for (auto it = from.begin(); it != from.end(); ++it) into[it.key()] = *it;
}

}  // namespace

// The new map is complete before it replaces the old one, which is then freed, so no reference
// into the table may be kept across this call. Page names need not be unique: two login classes
// share one text, so the table cannot be read backwards.
void VXRClickHelper::loadConfigDic() {
    gPageNames = std::make_unique<std::map<std::string, std::string>>(
        std::map<std::string, std::string>{
            {"VXRMyProfileViewController", "我的"},
            {"VXRDiscoveryViewController", "首页"},
            {"VXRSearchViewController", "查找"},
            {"VXRSettingViewController", "更多"},
            {"VXRSubMddListViewController", "子目的地列表"},
            {"VXRTravelNoteDailyController", "每日游记"},
            {"VXRSaleRecommendController", "特价推荐"},
            {"VXRTopicListViewController", "专题列表"},
            {"VXRBannerBrowserController", "Banner详情"},
            {"VXRDiscoveryDetailController", "推荐列表"},
            {"VXRTopicDetailViewController", "专题详情"},
            {"VXRSaleBrowserController", "特价详情"},
            {"VXRTravelNoteBrowserController", "游记详情"},
            {"VXRDestinationNotesViewController", "目的地游记列表"},
            {"VXRTravelNoteCommentController", "游记评论详情"},
            {"VXRDestinationHotPoiViewController", "POI列表"},
            {"VXRPOIDetailViewController", "POI详情"},
            {"VXRCommentViewController", "POI评论列表"},
            {"VXRPOIImageViewController", "POI图片"},
            {"VXRAppWallViewController", "更多应用推荐"},
            {"VXRPoiMapViewController", "POI地图"},
            {"VXRBrowserController", "通用浏览器"},
            {"VXRCityChapterViewController", "攻略详情"},
            {"VXRBookListForMDDViewController", "目的地攻略列表"},
            {"VXRDestinationViewController", "目的地详情"},
            {"VXRErrorCorrectViewController", "攻略纠错"},
            {"VXRErrorMarkViewController", "攻略纠错画圈圈"},
            {"VXRMyDownloadViewController", "我的攻略"},
            {"VXRMessageCenterViewController", "消息中心"},
            {"VXRUserPoiGroupController", "地点收藏目的地分组"},
            {"VXRUserPoiController", "地点收藏"},
            {"VXRUserTravelNoteController", "游记收藏"},
            {"VXRUserSaleController", "特价收藏"},
            {"VXRFavoriteMddListViewController", "我的想去"},
            {"VXRLoginRegisterViewController", "登录"},
            {"VXRLoginViewController", "登录"},
            {"VXRRegisterViewController", "注册"},
            {"VXRAuthViewController", "第三方授权"},
            {"VXRAboutViewController", "关于"},
            {"VXRFeedbackViewController", "意见反馈"},
        });
}

// The match is exact, case included. The text is returned as a copy, so it stays valid when
// loadConfigDic() replaces the table.
std::optional<std::string> VXRClickHelper::pageNameOfViewController(const Text& className) {
    if (!className || className->empty()) return std::nullopt;
    if (!gPageNames) loadConfigDic();
    auto it = gPageNames->find(*className);
    if (it == gPageNames->end()) return std::nullopt;
    return it->second;
}

std::string VXRClickHelper::getPoiTypeName(const Text& typeId) {
    const std::string code = typeId.value_or("");
    if (code.empty()) return "未知";
    static const std::map<std::string, std::string> names = {
        {"1", "美食"}, {"2", "住宿"}, {"3", "景点"}, {"4", "购物"}, {"5", "娱乐"}};
    // Codes are compared as text, not as numbers: "3" finds its name, while "03" and "9" give
    // "未知03" and "未知9", which keeps the unknown code visible.
    auto it = names.find(code);
    return it != names.end() ? it->second : "未知" + code;
}

std::shared_ptr<BookItem> VXRClickHelper::getBookItem(const std::string& bookId) {
    // When both sources know the guide, the object from the download list wins, and the catalogue
    // is not asked.
    if (auto listed = DownloadBookModelInterface::defaultModel()->getBookItem(bookId)) return listed;
    return CacheCenter::getBookItem(bookId);
}

// The two lambdas refer to this call's arguments, so they must run before event() returns. A null
// trigger or an empty block adds no keys, and the event is still handed over.
void VXRClickHelper::event(const std::string& eventCode, const Trigger& trigger,
                           const AttributesBlock& publicAttributesBlock,
                           const AttributesBlock& privateAttributesBlock) {
    // The wrappers are evaluated inside the collector's call: the objects and the trigger are
    // read then, and the trigger's keys replace the caller's keys of the same name.
    KSVClick::event(
        eventCode,
        [&] {
            // Starting from an object rather than null gives the collector {} when neither source
            // has attributes.
            orv::Json attributes = orv::Json::object();
            if (publicAttributesBlock) mergeInto(attributes, publicAttributesBlock());
            // Must stay after the caller's merge, because the last writer of a key wins.
            if (trigger) mergeInto(attributes, trigger->eventDictPublic());
            return attributes;
        },
        [&] {
            orv::Json attributes = orv::Json::object();
            if (privateAttributesBlock) mergeInto(attributes, privateAttributesBlock());
            // The private set is built apart from the public one, so a key present in both is not
            // reconciled here.
            if (trigger) mergeInto(attributes, trigger->eventDictPrivate());
            return attributes;
        });
}

}  // namespace orv::app
