#include "views/VXRCategoryIcons.h"

#include <map>

namespace orv::views {

std::string categoryIconName(const std::string& title) {
    // The traffic rows are crossed on purpose: the pictures were drawn under each other's name.
    static const std::map<std::string, std::string> kIcons = {
        {"概况", "icon_overview"},     {"地图", "icon_map"},           {"亮点", "icon_lightspot"},
        {"景点", "icon_view"},         {"住宿", "icon_hotel"},         {"美食", "icon_food"},
        {"购物", "icon_shopping"},     {"娱乐", "icon_play"},          {"行程推荐", "icon_plan"},
        {"节庆", "icon_jieri"},        {"实用信息", "icon_information"}, {"外部交通", "icon_traffic_neibu"},
        {"内部交通", "icon_traffic_waibu"}, {"旅行路上", "icon_travel"}, {"游记", "icon_youji"},
    };
    auto found = kIcons.find(title);
    return found == kIcons.end() ? "icon_default" : found->second;
}

}  // namespace orv::views
