/*
 * Draws a button tile with a border picture, an icon and a centred title under it. setItem stores
 * the chapter item and hands its title and image URL to setTitle, which creates the icon and label
 * on first use and refills them on later calls.
 */
#include "destinations/VXRCityLeadBtnView.h"

#include <map>

#include "destinations/DestinationViewSupport.h"
#include "guides/reader/VXRChapterItem.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "views/UIImageViewURLWithAnimation.h"

namespace orv::destinations {

// The border goes in first, so the icon and title added later lie above it, and its mask keeps it
// as large as the button.
VXRCityLeadBtnView::VXRCityLeadBtnView(const orv::Rect& frame) : orv::UIButton(frame) {
    background_ = std::make_shared<orv::UIImageView>(bounds());
    background_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    background_->setImage(orv::UIImage::imageNamed("home_icon_border"));
    addSubview(background_);
}

// The title must match a key exactly: "景点" gives "icon_view", while a title outside the table, the
// empty one included, gives "icon_default".
std::string VXRCityLeadBtnView::iconNameForTitle(const std::string& title) {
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

// A null item clears the tile to an empty title with the default icon. An item without a title is
// shown with an empty one.
void VXRCityLeadBtnView::setItem(const std::shared_ptr<orv::guides::VXRChapterItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = item;
    setTitle(item ? item->title.value_or("") : std::string(), item ? item->imageUrl : std::string());
}

void VXRCityLeadBtnView::setTitle(const std::string& title, const std::string& iconUrl) {
    ORV_DCHECK_MAIN_THREAD();
    const double w = bounds().size.width;
    if (!chapterIcon_) {
        chapterIcon_ = std::make_shared<orv::UIImageView>();
        addSubview(chapterIcon_);
    }
    // Centres the 24-point icon: a width of 80 puts it at x = 28. It ends at y = 38, 7 points
    // above the title.
    chapterIcon_->setFrame(orv::makeRect((w - 24) / 2, 13, 24, 25));
    if (!iconUrl.empty())
        orv::views::setImageWithURL(*chapterIcon_, iconUrl);
    else
        chapterIcon_->setImage(orv::UIImage::imageNamed(iconNameForTitle(title)));
    if (!chapterTitle_) {
        chapterTitle_ = clearLabel(12, 0x6D6D6D);
        chapterTitle_->setTextAlignment(orv::NSTextAlignment::Center);
        addSubview(chapterTitle_);
    }
    chapterTitle_->setFrame(orv::makeRect(0, 45, w, 16));
    chapterTitle_->setText(title);
}

void VXRCityLeadBtnView::setHighlighted(bool highlighted) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIButton::setHighlighted(highlighted);
    // The alpha applies to the whole button, so border, icon and title fade together.
    setAlpha(highlighted ? 0.5 : 1.0);
}

}  // namespace orv::destinations
